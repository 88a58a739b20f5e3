// A year of a busy centre in the item and unit finance screens: loads the charged lines into
// the real screens (query, list, grid painted) and sets each against bare fetches of the same
// statement, in paired runs: through QSqlQuery alone and through the engine's own library
// alone (sqlite3 stepping; libpq keeping its whole result), with the peak memory of each.
// Also times sorting by text columns and checks the footer sum against the database's.
//
//     taskset -c 3 bench_lists [lines]   (default 1,000,000; EXAMDESK_PG_HOST/PORT/USER for
//                                        PostgreSQL; one core for the lists and their anchors)
#include "barefetch.h"
#include "benchsupport.h"

#include "business/finance/dwtjgl.h"
#include "business/finance/financescreen.h"
#include "business/finance/sfxmcx.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"
#include "support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Each round builds a new screen and measures it and every anchor once, so all medians are over
// five values.
const int Rounds = 5;
const QString First = QStringLiteral("2025-01-01");
// The range covers the whole year that addLines spreads its lines over.
const QString Last = QStringLiteral("2025-12-31");

// Four lines to a sheet, the sheets spread over 2025 in number order; 200,000 cards, 300
// units, 180 items.
void addLines(TestDatabases &db, int lines)
{
    const QString columns = QStringLiteral(
        "insert into t_xhmxb (djh, drq, tjkh, kbh, xm, lxdh, xb, nl, dwmc, ysxm, xmmc, sl, dj, je, czy, zdjh) ");
    // The given-name characters are spliced by arg() into both %1 places of each statement.
    const QString given = QStringLiteral("'伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华'");
    if (db.engine() == Dialect::Engine::PostgreSQL) {
        sql::exec(db.main(),
                  columns
                      + QStringLiteral(
                            "select 'TJ' || lpad(cast(g / 4 as text), 8, '0'), date '2025-01-01' + (g / 4) * 365 / "
                            "(:rows / 4 + 1),"
                            " '88' || lpad(cast((g / 4) % 200000 as text), 6, '0'), 'K' || lpad(cast((g / 4) % 200000 "
                            "as text), 6, '0'),"
                            " substr('张王李赵刘陈杨黄周吴', 1 + (g / 4) % 10, 1) || substr(%1, 1 + (g / 40) % 26, 1)"
                            "   || substr(%1, 1 + (g / 1040) % 26, 1),"
                            " '139' || lpad(cast(((g / 4) * 7919) % 100000000 as text), 8, '0'),"
                            " case (g / 4) % 2 when 0 then '男' else '女' end, cast(20 + (g / 4) % 50 as text),"
                            " '单位' || cast((g / 4) % 300 as text), '医生' || cast(g % 20 as text), '检查项目' || "
                            "cast(g % 180 as text),"
                            " 1, 10 + (g % 180) * 0.5, 10 + (g % 180) * 0.5, 'admin', ''"
                            " from generate_series(0, :rows - 1) as g")
                            .arg(given),
                  {{QStringLiteral(":rows"), lines}});
        // PostgreSQL gets fresh statistics on the filled table; SQLite's analyze below covers the
        // whole database. Results are not checked.
        QSqlQuery(db.main()).exec(QStringLiteral("analyze t_xhmxb"));
    } else {
        sql::exec(db.main(),
                  columns
                      + QStringLiteral(
                            "with recursive n(g) as (select 0 union all select g + 1 from n where g < :rows - 1)"
                            " select printf('TJ%08d', g / 4), date('2025-01-01', '+' || ((g / 4) * 365 / (:rows / 4 + "
                            "1)) || ' days'),"
                            " printf('88%06d', (g / 4) % 200000), printf('K%06d', (g / 4) % 200000),"
                            " substr('张王李赵刘陈杨黄周吴', 1 + (g / 4) % 10, 1) || substr(%1, 1 + (g / 40) % 26, 1)"
                            "   || substr(%1, 1 + (g / 1040) % 26, 1),"
                            " printf('139%08d', ((g / 4) * 7919) % 100000000),"
                            " case (g / 4) % 2 when 0 then '男' else '女' end, cast(20 + (g / 4) % 50 as text),"
                            " '单位' || ((g / 4) % 300), '医生' || (g % 20), '检查项目' || (g % 180),"
                            " 1, 10 + (g % 180) * 0.5, 10 + (g % 180) * 0.5, 'admin', '' from n")
                            .arg(given),
                  {{QStringLiteral(":rows"), lines}});
        QSqlQuery(db.main()).exec(QStringLiteral("analyze"));
    }
}

// One entry per round in each vector; entry i of one Measure and entry i of another come from the
// same round, which pairedRatio relies on.
struct Measure {
    std::vector<double> ms;
    std::vector<double> peakMb;
    void add(double t, double peak)
    {
        ms.push_back(t);
        peakMb.push_back(peak);
    }
};

template <class Step>
void measure(Measure &m, Step step)
{
    // The peak is reset before the clock starts, so that the "VmHWM" figure read after the step
    // covers this step.
    bench::resetPeak();
    QElapsedTimer t;
    t.start();
    step();
    m.add(t.nsecsElapsed() / 1e6, bench::memoryMb("VmHWM"));
}

using bench::BarePostgres;
using bench::bareQt;
using bench::bareSqlite;

QVariantMap rangeParams()
{
    // Built afresh for every call; the bare readers bind QDate values as 'YYYY-MM-DD' text.
    return {{QStringLiteral(":rq0"), QDate::fromString(First, Qt::ISODate)},
            {QStringLiteral(":rq1"), QDate::fromString(Last, Qt::ISODate)}};
}

template <class Screen>
void benchScreen(TestDatabases &db, const char *engine, const char *caption, const QStringList &sortFields,
                 QTextStream &out)
{
    Measure screen, qt, raw, open;
    QString statement;
    QString footer;
    int rows = 0;
    // Two slots per sort field: s * 2 holds the first sort and s * 2 + 1 the repeat, printed as
    // reversed; with three fields, field 1's repeat lands in slot 3.
    std::vector<std::vector<double>> sortTimes(size_t(sortFields.size() * 2));
    // Made once and kept across rounds, so only the first round pays for opening the libpq
    // session.
    std::unique_ptr<BarePostgres> bare;
    for (int round = 0; round < Rounds; ++round) {
        auto *form = new Screen(*db.data());
        form->resize(1280, 800);
        form->show(); // runs the query of the last 30 days, which holds no line here
        QApplication::processEvents();
        measure(screen, [&] {
            form->Edit2->setText(First);
            form->Edit3->setText(Last);
            form->BitBtn1Click();
            form->dbgrid1->viewport()->repaint();
            QApplication::processEvents();
        });
        // The statement is read back from the screen's list, so every anchor runs exactly what the
        // screen ran; rows, statement and footer keep the last round's values.
        Dataset *list = form->dbgrid1->dataset();
        rows = list->count();
        statement = list->statement();
        footer = form->dbgrid1->footerText(QStringLiteral("je"));
        for (int s = 0; s < sortFields.size(); ++s) {
            for (int again = 0; again < 2; ++again) {
                QElapsedTimer t;
                t.start();
                // Each field is sorted twice in a row, and each time includes the repaint.
                form->dbgrid1->sortByTitle(list->columnOfField(sortFields.at(s)));
                form->dbgrid1->viewport()->repaint();
                sortTimes[size_t(s * 2 + again)].push_back(t.nsecsElapsed() / 1e6);
            }
        }
        form->close();
        // Delivers pending deferred deletions now, so they fall before the anchors' clocks rather
        // than inside them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        measure(qt, [&] { bareQt(db.main(), statement, rangeParams()); });
        {
            Dataset alone(QStringLiteral("alone"));
            measure(open, [&] { alone.open(db.main(), statement, rangeParams()); });
        }
        if (db.engine() == Dialect::Engine::SQLite)
            measure(raw, [&] { bareSqlite(db.main(), statement, rangeParams()); });
        if (db.engine() == Dialect::Engine::PostgreSQL) {
            if (!bare) {
                // A new session reads the catalog at its first statement: not part of the fetch.
                bare = std::make_unique<BarePostgres>(db.main());
                bare->fetch(statement, rangeParams());
                bare->clear();
            }
            // The result is cleared after the clock stops but is still held when the peak is read,
            // so libpq's memory counts in the peak while the freeing counts in no time.
            measure(raw, [&] { bare->fetch(statement, rangeParams()); });
            bare->clear();
        }
    }
    // The database's own sum over the same year, set against the footer below.
    const double total = sql::number(
        db.main(), QStringLiteral("select sum(je) from t_xhmxb where drq>= :rq0 and drq<= :rq1"),
        {{QStringLiteral(":rq0"), QDate(2025, 1, 1)}, {QStringLiteral(":rq1"), QDate(2025, 12, 31)}});
    const double shown = bench::median(screen.ms);
    const double anchor = bench::median(qt.ms);
    // Each round's screen against the anchors of the same round: the machine's pace drifts.
    auto pairedRatio = [](const Measure &measured, const Measure &anchors) {
        std::vector<double> ratios;
        // Ratios are taken round by round, up to the shorter of the two vectors, and their median
        // is returned.
        for (size_t i = 0; i < measured.ms.size() && i < anchors.ms.size(); ++i)
            ratios.push_back(measured.ms[i] / anchors.ms[i]);
        return bench::median(ratios);
    };
    out << engine << ": " << caption << ", " << rows << " lines: loaded and shown in " << qRound(shown) << " ms, peak "
        << qRound(bench::median(screen.peakMb)) << " MB" << Qt::endl;
    out << engine << ":   anchor QSqlQuery fetch " << qRound(anchor) << " ms (peak " << qRound(bench::median(qt.peakMb))
        << " MB): ratio " << QString::number(pairedRatio(screen, qt), 'f', 2) << Qt::endl;
    // raw stays empty when the engine is neither SQLite nor PostgreSQL, and then its lines are
    // left out.
    if (!raw.ms.empty()) {
        const double rawMs = bench::median(raw.ms);
        out << engine << ":   anchor " << (db.engine() == Dialect::Engine::SQLite ? "sqlite3" : "libpq") << " fetch "
            << qRound(rawMs) << " ms (peak " << qRound(bench::median(raw.peakMb)) << " MB): ratio "
            << QString::number(pairedRatio(screen, raw), 'f', 2) << Qt::endl;
    }
    out << engine << ":   the list alone (Dataset::open) " << qRound(bench::median(open.ms)) << " ms, peak "
        << qRound(bench::median(open.peakMb)) << " MB";
    if (!raw.ms.empty())
        out << ": ratio " << QString::number(pairedRatio(open, raw), 'f', 2) << " to the "
            << (db.engine() == Dialect::Engine::SQLite ? "sqlite3" : "libpq") << " fetch";
    out << Qt::endl;
    for (int s = 0; s < sortFields.size(); ++s) {
        out << engine << ":   sort by " << sortFields.at(s) << ": " << qRound(bench::median(sortTimes[size_t(s * 2)]))
            << " ms, reversed " << qRound(bench::median(sortTimes[size_t(s * 2 + 1)])) << " ms" << Qt::endl;
    }
    // Compares money::text's rendering of the database sum with the footer text, so a difference
    // in rounding or in format shows as DIFFERENT.
    out << engine << ":   footer sum " << footer << ", database sum " << money::text(total)
        << (footer == money::text(total) ? " (equal)" : " (DIFFERENT)") << Qt::endl;
}

void run(const char *engine, int lines, QTextStream &out)
{
    qputenv("EXAMDESK_TEST_ENGINE", engine);
    TestDatabases db;
    if (!db.ok()) {
        out << engine << ": " << db.error() << Qt::endl;
        return;
    }
    QElapsedTimer load;
    load.start();
    addLines(db, lines);
    out << engine << ": " << lines << " lines stored in " << load.elapsed() << " ms" << Qt::endl;
    // The item screen is sorted by one field, the unit screen by three.
    benchScreen<Tformsfxmcx>(db, engine, "项目收费查询", {QStringLiteral("xmmc")}, out);
    benchScreen<TFormdwtjgl>(db, engine, "单位体检查询",
                             {QStringLiteral("xm"), QStringLiteral("dwmc"), QStringLiteral("tjkh")}, out);
}

} // namespace

int main(int argc, char **argv)
{
    // Only a default: a platform the caller chose is kept; it must be set before QApplication is
    // built, which picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-number argument gives toInt's 0.
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTextStream out(stdout);
    run("sqlite", lines, out);
    if (qEnvironmentVariableIsEmpty("EXAMDESK_PG_HOST"))
        out << "postgresql: skipped (no EXAMDESK_PG_HOST)" << Qt::endl;
    else
        run("postgresql", lines, out);
    return 0;
}
