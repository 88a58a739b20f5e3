// The card and item pickers' searches among many cards. Each search as the picker runs it
// (its statement read into the list) is compared, in paired rounds, with the same statement
// run bare (every value of every row through QSqlQuery and, on SQLite, through sqlite3), and
// with the plain LIKE statement that reads the whole table. Each ratio is the median of the
// rounds' own. A broad search ("13", the head of every mobile number: nearly every card) is
// set against its statement through the engine's C library alone (sqlite3 stepping; libpq
// keeping its result, on a session of its own), with the peak memory of each.
//
//     taskset -c 3 bench_pickers [cards]    (default 1,000,000; EXAMDESK_PG_HOST/PORT/USER for
//                                           PostgreSQL; one core for the list and its anchor;
//                                           EXAMDESK_BENCH_BROAD_ONLY=1: the broad search alone)
#include "barefetch.h"
#include "benchsupport.h"

#include "business/examsheet/search.h"
#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <sched.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Paired rounds in compare and the timing runs default to fifteen.
const int Runs = 15;

double msOf(const std::function<void()> &run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e6;
}

// The plain statements pass 3 runs; the rest keep Runs.
double medianMs(const std::function<void()> &run, int runs = Runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(msOf(run));
    return bench::median(times);
}

// Card g, from 1 to cards, gets tjkh '88' and g in seven digits and kbh 'K' and seven digits, so g
// = 54321 gives '880054321' and 'K0054321'; the name's three characters come from g % 10, (g / 10)
// % 26 and (g / 260) % 26, the phone is '139' and (g × 7919) % 100000000 in eight digits, and
// every 50th card has lb '禁用'.
void addCards(TestDatabases &db, int cards)
{
    const QString columns = QStringLiteral(
        "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, dwmc, lb, zczje, zxhje, ye) ");
    const QString given = QStringLiteral("'伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华'");
    if (db.engine() == Dialect::Engine::PostgreSQL) {
        // g is cast to bigint before the product: g × 7919 passes the 32-bit integer limit once g
        // is above 271,181.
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
        // vacuum analyze leaves the freshly filled table with statistics for the planner; the
        // result is not checked.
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
        // SQLite's analyze covers the whole database.
        QSqlQuery(db.main()).exec(QStringLiteral("analyze"));
    }
    // The 2000 items go in one transaction, committed after the loop; item i gets tjmc '检查项目' i
    // '号' and pyzjh 'jcxm' i 'h', e.g. 'jcxm77h' for i = 77.
    sql::Transaction items(db.main());
    for (int i = 0; i < 2000; ++i) {
        sql::exec(db.main(),
                  QStringLiteral("insert into t_jcxmb (tjmc, pyzjh, je, lb) values (:tjmc, :pyzjh, 10, '项目')"),
                  {{QStringLiteral(":tjmc"), QStringLiteral("检查项目%1号").arg(i)},
                   {QStringLiteral(":pyzjh"), QStringLiteral("jcxm%1h").arg(i)}});
    }
    items.commit();
}

// The plain statements, which read the whole table; the rows they find.
int plainCards(TestDatabases &db, const QString &text)
{
    // The LIKE operator comes from the dialect and is spliced in as %1; literalPattern's text is
    // matched with '\' as escape, which the C++ '\\' writes as one backslash.
    const QString like = db.data()->dialect().like();
    const QString pattern = db.data()->dialect().literalPattern(text);
    // tjkh and kbh match from their start, xm and lxdh anywhere; lb = '正常' leaves out every 50th
    // card, and compare sets the count returned here against the picker's.
    QSqlQuery q = sql::exec(
        db.main(),
        QStringLiteral("select * from t_fkb where (tjkh %1 :tjkh escape '\\' or kbh %1 :kbh escape '\\'"
                       " or xm %1 :xm escape '\\' or lxdh %1 :lxdh escape '\\')"
                       " and lb= :lb  order by tjkh ")
            .arg(like),
        {{QStringLiteral(":tjkh"), pattern + QLatin1Char('%')},
         {QStringLiteral(":kbh"), pattern + QLatin1Char('%')},
         {QStringLiteral(":xm"), QLatin1Char('%') + pattern + QLatin1Char('%')},
         {QStringLiteral(":lxdh"), QLatin1Char('%') + pattern + QLatin1Char('%')},
         {QStringLiteral(":lb"), QStringLiteral("正常")}});
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

int plainItems(TestDatabases &db, const QString &text)
{
    const QString like = db.data()->dialect().like();
    const QString pattern = db.data()->dialect().literalPattern(text);
    // Both columns are matched anywhere, and the rows are ordered by the dialect's pinyin order of
    // tjmc.
    QSqlQuery q = sql::exec(
        db.main(),
        QStringLiteral("select * from t_jcxmb where tjmc %1 :tjmc escape '\\' or pyzjh %1 :pyzjh escape '\\'"
                       " order by %2 ")
            .arg(like, db.data()->dialect().orderByPinyin(QStringLiteral("tjmc"))),
        {{QStringLiteral(":tjmc"), QLatin1Char('%') + pattern + QLatin1Char('%')},
         {QStringLiteral(":pyzjh"), QLatin1Char('%') + pattern + QLatin1Char('%')}});
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// On PostgreSQL, scanOnly true turns bitmap and index scans off and false turns them back on;
// set_config with false as third argument keeps the setting for the session, so compare must call
// it again with false or every later search would be planned without indexes.
void plannerScans(TestDatabases &db, bool scanOnly)
{
    if (db.engine() != Dialect::Engine::PostgreSQL)
        return;
    const QString value = scanOnly ? QStringLiteral("off") : QStringLiteral("on");
    for (const char *setting : {"enable_bitmapscan", "enable_indexscan"})
        sql::exec(db.main(), QStringLiteral("select set_config(:name, :value, false)"),
                  {{QStringLiteral(":name"), QString::fromLatin1(setting)}, {QStringLiteral(":value"), value}});
}

QString ms(double value)
{
    // Under 10 ms two decimals, else one: 3.456 prints "3.46 ms", 12.34 prints "12.3 ms".
    return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral(" ms");
}

// One search: through the picker, against its own statement run bare, in paired rounds,
// and against the plain statement (on PostgreSQL planned as a scan, as without the indexes).
void compare(TestDatabases &db, QTextStream &out, const char *engine, const QString &what,
             const std::function<void()> &picker, const lookups::Statement &statement,
             const std::function<int()> &plain)
{
    const bool sqlite = db.engine() == Dialect::Engine::SQLite;
    std::vector<double> pickerMs, qtMs, sqliteMs, qtRatio, sqliteRatio;
    // Each round times the picker and then its bare runs, so each round's ratio uses values taken
    // moments apart.
    for (int round = 0; round < Runs; ++round) {
        pickerMs.push_back(msOf(picker));
        qtMs.push_back(msOf([&] { bench::bareQt(db.main(), statement.text, statement.params); }));
        qtRatio.push_back(pickerMs.back() / qtMs.back());
        if (sqlite) {
            sqliteMs.push_back(msOf([&] { bench::bareSqlite(db.main(), statement.text, statement.params); }));
            sqliteRatio.push_back(pickerMs.back() / sqliteMs.back());
        }
    }
    // Read after the rounds; the bare readers work through their own queries and leave this list
    // as the picker's last search left it.
    const int found = db.data()->qdcty->count();
    plannerScans(db, true);
    int plainRows = 0;
    // Only three runs of the full scan; plainRows keeps the last one's count.
    const double plainMs = medianMs([&] { plainRows = plain(); }, 3);
    plannerScans(db, false);
    const double picked = bench::median(pickerMs);
    // Flags the line when the plain statement finds a different number of rows than the picker.
    out << engine << ": " << what << " (" << found << " rows" << (plainRows == found ? "" : ", PLAIN QUERY DIFFERS")
        << "): " << ms(picked) << "; its statement bare: QSqlQuery " << ms(bench::median(qtMs)) << " (ratio "
        << QString::number(bench::median(qtRatio), 'f', 2) << ")";
    if (sqlite)
        out << ", sqlite3 " << ms(bench::median(sqliteMs)) << " (ratio "
            << QString::number(bench::median(sqliteRatio), 'f', 2) << ")";
    // Four decimals because the picker can take a small fraction of the scan's time.
    out << "; plain LIKE scan " << ms(plainMs) << " (ratio " << QString::number(picked / plainMs, 'f', 4) << ")"
        << Qt::endl;
}

// The machine's load and the cores this process may run on.
QString conditions()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    // The first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages, or "?" when
    // the file cannot be read.
    QString load = loadavg.open(QIODevice::ReadOnly) ? QString::fromLatin1(loadavg.readAll()).section(u' ', 0, 2)
                                                     : QStringLiteral("?");
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the cores in this process's affinity mask: 1 under taskset -c 3, 0 if the call fails.
    const int cores = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    return QStringLiteral("load %1, on %2 core(s)").arg(load).arg(cores);
}

// The card picker's broad search, against its statement through the engine's C library in
// paired rounds; each side's peak memory above what the process held before it.
void broadSearch(TestDatabases &db, QTextStream &out, const char *engine, const QString &text)
{
    const bool sqlite = db.engine() == Dialect::Engine::SQLite;
    const lookups::Statement statement = lookups::cardSearch(db.data()->dialect(), text);
    std::unique_ptr<bench::BarePostgres> bare;
    if (!sqlite) {
        // A new session reads the catalog at its first statement: not part of the fetch.
        bare = std::make_unique<bench::BarePostgres>(db.main());
        bare->fetch(statement.text, statement.params);
        bare->clear();
    }
    Dataset *list = db.data()->qdcty;
    // The count is what the warm-up search in run left, the broad search's own rows: above 500,000
    // it takes 5 rounds, else 11.
    const int rounds = db.data()->qdcty->count() > 500000 ? 5 : 11;
    std::vector<double> pickerMs, bareMs, ratio, pickerMb, bareMb;
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        // Closing the list before reading VmRSS frees the previous rows, so each side's figure is
        // its peak minus what the process held just before.
        list->close();
        bench::resetPeak();
        double before = bench::memoryMb("VmRSS");
        pickerMs.push_back(msOf([&] { lookups::searchCards(*db.data(), text); }));
        pickerMb.push_back(bench::memoryMb("VmHWM") - before);
        // Read before the list is closed again for the bare side.
        found = list->count();
        list->close();
        bench::resetPeak();
        before = bench::memoryMb("VmRSS");
        if (sqlite) {
            bareMs.push_back(msOf([&] { bench::bareSqlite(db.main(), statement.text, statement.params); }));
        } else {
            bareMs.push_back(msOf([&] { bare->fetch(statement.text, statement.params); }));
        }
        bareMb.push_back(bench::memoryMb("VmHWM") - before);
        // Cleared only after the peak is read, so libpq's whole result counts in bareMb.
        if (bare)
            bare->clear();
        // Picker time over bare time in the same round.
        ratio.push_back(pickerMs.back() / bareMs.back());
    }
    out << engine << ": card picker by \"" << text << "\" (" << found << " rows, " << rounds << " paired rounds, "
        << conditions() << "): " << ms(bench::median(pickerMs)) << ", peak +" << qRound(bench::median(pickerMb))
        << " MB; its statement through " << (sqlite ? "sqlite3 stepping " : "libpq keeping its result ")
        << ms(bench::median(bareMs)) << ", peak +" << qRound(bench::median(bareMb)) << " MB; ratio "
        << QString::number(bench::median(ratio), 'f', 2) << " (rounds "
        << QString::number(*std::min_element(ratio.begin(), ratio.end()), 'f', 2) << "–"
        << QString::number(*std::max_element(ratio.begin(), ratio.end()), 'f', 2) << ")" << Qt::endl;
    list->close();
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
    // Also leaves the broad search's rows in the list, whose count sets broadSearch's rounds.
    lookups::searchCards(*db.data(), QStringLiteral("13")); // the first statement of the session reads the catalog
    broadSearch(db, out, engine, QStringLiteral("13"));
    // Any value, even an empty one, stops after the broad search.
    if (qEnvironmentVariableIsSet("EXAMDESK_BENCH_BROAD_ONLY"))
        return;
    const struct {
        const char *what;
        QString text;
    } searches[] = {{"card number", QStringLiteral("880054321")},
                    {"serial prefix", QStringLiteral("K005432")},
                    {"holder name", QStringLiteral("李敏强")},
                    {"phone digits", QStringLiteral("5432101")},
                    {"two characters", QStringLiteral("敏强")}};
    for (const auto &s : searches) {
        // The statement is built once per search before compare runs; the picker and plain lambdas
        // run anew each time they are timed.
        compare(
            db, out, engine, QStringLiteral("card picker by %1").arg(QLatin1String(s.what)),
            [&] { lookups::searchCards(*db.data(), s.text); }, lookups::cardSearch(db.data()->dialect(), s.text),
            [&] { return plainCards(db, s.text); });
    }
    // '项目123' finds item 123 and items 1230 to 1239 in the plain statement, 11 in all; likewise
    // 'jcxm77' finds 'jcxm77h' and 'jcxm770h' to 'jcxm779h'.
    for (const QString &text : {QStringLiteral("项目123"), QStringLiteral("jcxm77")}) {
        compare(
            db, out, engine, QStringLiteral("item picker among 2000 items by \"%1\"").arg(text),
            [&] { lookups::searchItems(*db.data(), text); }, lookups::itemSearch(db.data()->dialect(), text),
            [&] { return plainItems(db, text); });
    }
    db.data()->qdcty->close();
}

} // namespace

int main(int argc, char **argv)
{
    // Only a default, set before QApplication is built; a platform the caller chose is kept.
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
