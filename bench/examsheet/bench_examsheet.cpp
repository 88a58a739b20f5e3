// Times saving a 50-line exam sheet and the card lookup among 100,000 cards, on SQLite and,
// when EXAMDESK_PG_HOST/PORT/USER name a server, on PostgreSQL. Prints one line per measure.
// The SQLite file lies in the temporary folder (TMPDIR), whose device it names.
#include "business/examsheet/dcjcxm.h"
#include "business/examsheet/examsheet.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The statements in addCards spell out 100000 themselves; this constant only feeds the printed
// line, so changing the count means changing both.
const int Cards = 100000;
// Fifteen runs make the median index 15 / 2 = 7, the eighth of the sorted times, a true middle
// value.
const int Runs = 15;

// Median time of run(i); prepare(i) runs before each, untimed.
double medianMs(const std::function<void(int)> &run, const std::function<void(int)> &prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        // prepare runs before the timer starts, so refilling the scratch lines never counts in the
        // save's time.
        if (prepare)
            prepare(i);
        QElapsedTimer t;
        t.start();
        run(i);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Both branches insert the same cards in one statement: card g gets tjkh '88' and g in six digits,
// and kbh 'K' and six digits, so g = 12345 gives '88012345' and 'K012345', the card that sheet()
// names; every 50th card has lb '禁用', the rest '正常'.
void addCards(TestDatabases &db)
{
    const QString columns = QStringLiteral(
        "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, dwmc, lb, zczje, zxhje, ye) ");
    if (db.engine() == Dialect::Engine::PostgreSQL) {
        sql::exec(
            db.main(),
            columns
                + QStringLiteral(
                    "select '88' || lpad(cast(g as text), 6, '0'), 'K' || lpad(cast(g as text), 6, '0'),"
                    " '持卡人' || cast(g as text), '139' || lpad(cast(g as text), 8, '0'), '男', '30', '第一中学',"
                    " case when g % 50 = 0 then '禁用' else '正常' end, 100000, 0, 100000"
                    " from generate_series(1, 100000) as g"));
        // Refreshes the planner's statistics on the freshly filled table before any lookup is
        // timed; the result is not checked.
        QSqlQuery(db.main()).exec(QStringLiteral("analyze t_fkb"));
    } else {
        sql::exec(
            db.main(),
            columns
                + QStringLiteral(
                    "with recursive n(g) as (select 1 union all select g + 1 from n where g < 100000)"
                    " select printf('88%06d', g), printf('K%06d', g), '持卡人' || g, printf('139%08d', g), '男', '30',"
                    " '第一中学', case when g % 50 = 0 then '禁用' else '正常' end, 100000, 0, 100000 from n"));
    }
}

// Puts exactly 50 lines under the sheet number: line i costs 10 + i, so the lines sum to 50 × 10 +
// 1275 = 1775, the total that sheet() carries.
void fillScratch(const QSqlDatabase &local, const QString &number)
{
    sql::Transaction t(local);
    // Clears the previous run's lines first; without it, lines would pile up run after run.
    sql::exec(local, QStringLiteral("delete from t_xhmxb"));
    for (int i = 1; i <= 50; ++i)
        sql::exec(local,
                  QStringLiteral("insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je)"
                                 " values (:d, '', '', '', '', :x, 1, :p, :p)"),
                  {{QStringLiteral(":d"), number},
                   {QStringLiteral(":x"), QStringLiteral("检查项目%1").arg(i)},
                   {QStringLiteral(":p"), 10.0 + i}});
    t.commit();
}

examsheet::Sheet sheet(const QString &number)
{
    examsheet::Sheet s;
    s.date = QStringLiteral("2024-03-15");
    s.number = number;
    s.cardNo = QStringLiteral("88012345");
    s.serial = QStringLiteral("K012345");
    s.name = QStringLiteral("持卡人12345");
    s.total = QStringLiteral("1775");
    s.balance = QStringLiteral("100000");
    s.deduction = QStringLiteral("1775");
    // 98225 = 100000 − 1775, the balance less the deduction.
    s.balanceAfter = QStringLiteral("98225");
    s.cash = QStringLiteral("0");
    s.change = QStringLiteral("0");
    return s;
}

void bench(const char *engine, QTextStream &out)
{
    // Set before TestDatabases is built, so the value is already in the environment while it is
    // constructed.
    qputenv("EXAMDESK_TEST_ENGINE", engine);
    TestDatabases db;
    if (!db.ok()) {
        out << engine << ": " << db.error() << Qt::endl;
        // A failed engine prints its error and is skipped; main goes on with the next one.
        return;
    }
    db.data()->CurrentUserName = QStringLiteral("bench");
    QElapsedTimer load;
    load.start();
    addCards(db);
    out << engine << ": " << Cards << " cards stored in " << load.elapsed() << " ms" << Qt::endl;
    if (db.engine() == Dialect::Engine::SQLite) {
        // A save's time is mostly the flush of the file, which a memory file system skips.
        const QStorageInfo device(db.folder());
        out << engine << ": database file on " << device.device() << " (" << device.fileSystemType()
            << "; TMPDIR chooses)" << Qt::endl;
    }

    // Run i gets a distinct sheet number, the argument padded to two digits: i = 0 gives
    // "TJ240315010001" and i = 14 gives "TJ240315010015".
    auto number = [](int i) { return QStringLiteral("TJ2403150100%1").arg(i + 1, 2, 10, QLatin1Char('0')); };
    auto fill = [&](int i) { fillScratch(db.local(), number(i)); };
    const double newSheet = medianMs([&](int i) { examsheet::save(*db.data(), sheet(number(i)), false); }, fill);
    // The re-save runs reuse the same 15 numbers, so each one has already been saved once by the
    // runs above.
    const double reSave = medianMs([&](int i) { examsheet::save(*db.data(), sheet(number(i)), true); }, fill);
    out << engine << ": save of a 50-line sheet: new " << newSheet << " ms, re-save " << reSave << " ms (median of "
        << Runs << ")" << Qt::endl;

    // Each text points at card 54321: its tjkh '88054321', the head of its kbh 'K054321', its
    // holder name, and digits inside its phone '13900054321'.
    const struct {
        const char *what;
        QString text;
    } searches[] = {{"card number", QStringLiteral("88054321")},
                    {"serial prefix", QStringLiteral("K05432")},
                    {"holder name", QStringLiteral("持卡人54321")},
                    {"phone digits", QStringLiteral("0054321")}};
    for (const auto &s : searches) {
        int found = 0;
        const double ms = medianMs([&](int) {
            lookups::searchCards(*db.data(), s.text);
            // The count is read inside the timed run, so it is part of each lookup's time.
            found = db.data()->qdcty->count();
        });
        out << engine << ": card lookup among " << Cards << " cards by " << s.what << " (" << found << " found): " << ms
            << " ms" << Qt::endl;
    }
    db.data()->qdcty->close();
    db.data()->qxhmxbd->close();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // SQLite is always measured; PostgreSQL only when EXAMDESK_PG_HOST is set and not empty.
    bench("sqlite", out);
    if (qEnvironmentVariableIsEmpty("EXAMDESK_PG_HOST"))
        out << "postgresql: skipped (no EXAMDESK_PG_HOST)" << Qt::endl;
    else
        bench("postgresql", out);
    return 0;
}
