// The card and item pickers' searches among many cards: each search through the pickers
// (trigram indexes) against the plain statement that scans the table, and against a bare
// QSqlQuery fetch of the rows the search finds.
//
//     bench_pickers [cards]    (default 1,000,000; EXAMDESK_PG_HOST/PORT/USER for PostgreSQL)
#include "benchsupport.h"

#include "business/examsheet/dcjcxm.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <functional>

namespace {

const int Runs = 15;

double medianMs(const std::function<void()> &run, int runs = Runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

void addCards(TestDatabases &db, int cards)
{
    const QString columns = QStringLiteral(
        "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, dwmc, lb, zczje, zxhje, ye) ");
    const QString given = QStringLiteral("'伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华'");
    if (db.engine() == Dialect::Engine::PostgreSQL) {
        sql::exec(
            db.main(),
            columns
                + QStringLiteral("select '88' || lpad(cast(g as text), 7, '0'), 'K' || lpad(cast(g as text), 7, '0'),"
                                 " substr('张王李赵刘陈杨黄周吴', 1 + g % 10, 1) || substr(%1, 1 + (g / 10) % 26, 1) "
                                 "|| substr(%1, 1 + (g / 260) % 26, 1),"
                                 " '139' || lpad(cast((cast(g as bigint) * 7919) % 100000000 as text), 8, '0'), '男', "
                                 "'30', '第一中学',"
                                 " case when g % 50 = 0 then '禁用' else '正常' end, 1000, 0, 1000"
                                 " from generate_series(1, :cards) as g")
                      .arg(given),
            {{QStringLiteral(":cards"), cards}});
        QSqlQuery(db.main()).exec(QStringLiteral("vacuum analyze t_fkb"));
    } else {
        sql::exec(
            db.main(),
            columns
                + QStringLiteral("with recursive n(g) as (select 1 union all select g + 1 from n where g < :cards)"
                                 " select printf('88%07d', g), printf('K%07d', g),"
                                 " substr('张王李赵刘陈杨黄周吴', 1 + g % 10, 1) || substr(%1, 1 + (g / 10) % 26, 1) "
                                 "|| substr(%1, 1 + (g / 260) % 26, 1),"
                                 " printf('139%08d', (g * 7919) % 100000000), '男', '30', '第一中学',"
                                 " case when g % 50 = 0 then '禁用' else '正常' end, 1000, 0, 1000 from n")
                      .arg(given),
            {{QStringLiteral(":cards"), cards}});
        QSqlQuery(db.main()).exec(QStringLiteral("analyze"));
    }
    sql::Transaction items(db.main());
    for (int i = 0; i < 2000; ++i) {
        sql::exec(db.main(),
                  QStringLiteral("insert into t_jcxmb (tjmc, pyzjh, je, lb) values (:tjmc, :pyzjh, 10, '项目')"),
                  {{QStringLiteral(":tjmc"), QStringLiteral("检查项目%1号").arg(i)},
                   {QStringLiteral(":pyzjh"), QStringLiteral("jcxm%1h").arg(i)}});
    }
    items.commit();
}

// The plain statement, which reads every card, fetched through QSqlQuery.
int plainCards(TestDatabases &db, const QString &text)
{
    const QString like = db.data()->dialect().like();
    QSqlQuery q = sql::exec(
        db.main(),
        QStringLiteral("select * from t_fkb where (tjkh %1 :tjkh or kbh %1 :kbh or xm %1 :xm or lxdh %1 :lxdh)"
                       " and lb= :lb  order by tjkh ")
            .arg(like),
        {{QStringLiteral(":tjkh"), text + QLatin1Char('%')},
         {QStringLiteral(":kbh"), text + QLatin1Char('%')},
         {QStringLiteral(":xm"), QLatin1Char('%') + text + QLatin1Char('%')},
         {QStringLiteral(":lxdh"), QLatin1Char('%') + text + QLatin1Char('%')},
         {QStringLiteral(":lb"), QStringLiteral("正常")}});
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// The rows a search found, fetched by key through QSqlQuery alone.
void bareFetch(TestDatabases &db, const QVariantList &ids)
{
    QSqlQuery q = sql::query(db.main());
    q.prepare(QStringLiteral("select * from t_fkb where iid= :iid"));
    for (const QVariant &id : ids) {
        q.bindValue(QStringLiteral(":iid"), id);
        sql::run(q);
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                q.value(i);
        }
    }
}

void plannerScans(TestDatabases &db, bool scanOnly)
{
    if (db.engine() != Dialect::Engine::PostgreSQL)
        return;
    const QString value = scanOnly ? QStringLiteral("off") : QStringLiteral("on");
    for (const char *setting : {"enable_bitmapscan", "enable_indexscan"})
        sql::exec(db.main(), QStringLiteral("select set_config(:name, :value, false)"),
                  {{QStringLiteral(":name"), QString::fromLatin1(setting)}, {QStringLiteral(":value"), value}});
}

void run(const char *engine, int cards, QTextStream &out)
{
    qputenv("EXAMDESK_TEST_ENGINE", engine);
    TestDatabases db;
    if (!db.ok()) {
        out << engine << ": " << db.error() << Qt::endl;
        return;
    }
    QElapsedTimer load;
    load.start();
    addCards(db, cards);
    out << engine << ": " << cards << " cards stored in " << load.elapsed() << " ms" << Qt::endl;
    const struct {
        const char *what;
        QString text;
    } searches[] = {{"card number", QStringLiteral("880054321")},
                    {"serial prefix", QStringLiteral("K005432")},
                    {"holder name", QStringLiteral("李敏强")},
                    {"phone digits", QStringLiteral("5432101")},
                    {"two characters", QStringLiteral("敏强")}};
    for (const auto &s : searches) {
        Dataset &found = *db.data()->qdcty;
        const double picker = medianMs([&] { lookups::searchCards(*db.data(), s.text); });
        QVariantList ids;
        for (int r = 0; r < found.count(); ++r)
            ids << found.value(r, QStringLiteral("iid"));
        const double bare = medianMs([&] { bareFetch(db, ids); });
        plannerScans(db, true);
        int plainRows = 0;
        const double plain = medianMs([&] { plainRows = plainCards(db, s.text); }, 3);
        plannerScans(db, false);
        out << engine << ": card picker by " << s.what << " (" << found.count() << " rows"
            << (plainRows == found.count() ? "" : ", PLAIN QUERY DIFFERS") << "): " << QString::number(picker, 'f', 2)
            << " ms; plain scan " << QString::number(plain, 'f', 1) << " ms (ratio "
            << QString::number(picker / plain, 'f', 3) << "); bare fetch of the rows " << QString::number(bare, 'f', 2)
            << " ms (ratio " << QString::number(picker / bare, 'f', 2) << ")" << Qt::endl;
    }
    for (const QString &text : {QStringLiteral("项目123"), QStringLiteral("jcxm77")}) {
        const double picker = medianMs([&] { lookups::searchItems(*db.data(), text); });
        out << engine << ": item picker among 2000 items by \"" << text << "\" (" << db.data()->qdcty->count()
            << " rows): " << QString::number(picker, 'f', 2) << " ms" << Qt::endl;
    }
    db.data()->qdcty->close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cards = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTextStream out(stdout);
    run("sqlite", cards, out);
    if (qEnvironmentVariableIsEmpty("EXAMDESK_PG_HOST"))
        out << "postgresql: skipped (no EXAMDESK_PG_HOST)" << Qt::endl;
    else
        run("postgresql", cards, out);
    return 0;
}
