// Sorting names on SQLite with the pinyin collation, against the same sort in binary order.
//
//     bench_collation [names]  (default 20,000)
#include "benchsupport.h"

#include "platform/db/connection.h"
#include "platform/db/sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <functional>

namespace {

double medianMs(const std::function<void()> &run)
{
    std::vector<double> times;
    // Eleven timed runs per measure; bench::median picks the result from them.
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

int sorted(const QSqlDatabase &db, const QString &order)
{
    // The order clause is pasted into the text, so "xm collate pinyin" becomes part of the
    // statement.
    QSqlQuery q = sql::exec(db, QStringLiteral("select xm from names order by %1").arg(order));
    int n = 0;
    // Every row is stepped through, so the whole sort is done and read, not just the first row.
    while (q.next())
        ++n;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-number argument gives toInt's 0; the recursion still yields g = 1, so one name is
    // made.
    const int names = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    // Stops at once if the database cannot open or the pinyin collation cannot be registered,
    // since the second sort needs it.
    if (!db.open() || !connection::registerPinyinCollation(db))
        qFatal("no database");
    sql::exec(db, QStringLiteral("create table names (xm text)"));
    // Name g takes its first character from position 1 + g % 15, the second from (g / 15) % 26 and
    // the third from (g / 390) % 26, then the digit g % 7; 15 × 26 = 390, so the third character
    // changes once every 390 names.
    sql::exec(
        db,
        QStringLiteral(
            "insert into names with recursive n(g) as (select 1 union all select g + 1 from n where g < :names)"
            " select substr('张王李赵刘陈杨黄周吴欧阳司马诸葛', 1 + g % 15, 1)"
            " || substr('伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华', 1 + (g / 15) % 26, 1)"
            " || substr('伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华', 1 + (g / 390) % 26, 1) || (g % 7) from n"),
        {{QStringLiteral(":names"), names}});
    const double binary = medianMs([&] { sorted(db, QStringLiteral("xm")); });
    const double pinyin = medianMs([&] { sorted(db, QStringLiteral("xm collate pinyin")); });
    // The ratio is pinyin time over binary time, e.g. 30 ms against 5 ms prints 6.0.
    QTextStream(stdout) << names << " names: pinyin collation " << QString::number(pinyin, 'f', 1)
                        << " ms; anchor binary order " << QString::number(binary, 'f', 1) << " ms: ratio "
                        << QString::number(pinyin / binary, 'f', 1) << Qt::endl;
    return 0;
}
