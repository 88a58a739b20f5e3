#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "common/docno.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "repaydata.h"
#include "studentfees/feedocs.h"
#include "studentfees/repayments.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace repaydata;

// Two desks work on the same fee documents, action by action in a seeded random order:
// payments (all and ticked), line edits and deletes, header ticks, repayments opened on
// one step and saved on a later one, reversals. Afterwards every header holds the sums of
// its lines and every line's received plus outstanding is its amount after discount.
// EXAMDESK_FEE_SEED and EXAMDESK_FEE_STEPS repeat or lengthen a run.
namespace {

const QStringList documents = {"M1", "M2", "M3", "M4"};

struct OpenRepayment {
    repayments::Entry entry;
    QList<qint64> lines;
};

struct Desk {
    Tdbhouse *data = nullptr;
    std::optional<OpenRepayment> repayment;
    QList<qint64> seenRecords; // the repayment list as this desk last read it
    QList<qint64> seenLines;
};

feedocs::Search searchFor(const QString &djh)
{
    feedocs::Search s;
    s.from = QStringLiteral("2024-03-01");
    s.to = QStringLiteral("2024-03-31");
    s.school = s.grade = s.className = s.term = feedocs::anyEntry();
    s.student = QStringLiteral("S") + djh; // each document has its own student number
    return s;
}

QString money(double v)
{
    return QString::number(v, 'g', 15);
}

void addDocuments(const TestDatabases &db, QRandomGenerator &random)
{
    static const double amounts[] = {100, 50.5, 80, 120, 33.33};
    for (const QString &djh : documents) {
        double total = 0, received = 0;
        QList<std::pair<double, double>> lines;
        for (int i = 0; i < 3; ++i) {
            const double yhhje = amounts[random.bounded(5)];
            const double ysfje = random.bounded(3) == 0 ? std::floor(yhhje / 2) : 0.0;
            lines.append({yhhje, ysfje});
            total += yhhje;
            received += ysfje;
        }
        addDocument(db, djh, QDate(2024, 3, 10), total, received, total - received);
        sql::exec(db.main(), "update s_sfhzb set xsbh= :x where djh= :djh", {{":x", "S" + djh}, {":djh", djh}});
        for (int i = 0; i < lines.size(); ++i)
            addLine(db, djh, QStringLiteral("项目%1").arg(i), lines[i].first, lines[i].second,
                    lines[i].first - lines[i].second);
    }
}

} // namespace

class TestFeeModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void twoDesksKeepEveryDocumentRight()
    {
        bool seeded = false;
        const quint32 seed = qEnvironmentVariableIsSet("EXAMDESK_FEE_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("EXAMDESK_FEE_SEED", &seeded))
                                 : QRandomGenerator::global()->generate();
        const int steps = qEnvironmentVariableIsSet("EXAMDESK_FEE_STEPS")
                              ? qEnvironmentVariableIntValue("EXAMDESK_FEE_STEPS")
                              : 400;
        qInfo("seed %u, %d steps (EXAMDESK_FEE_SEED, EXAMDESK_FEE_STEPS)", seed, steps);
        QRandomGenerator random(seed);

        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        addDocuments(db, random);
        auto second = db.secondDesk();
        Desk desks[2];
        desks[0].data = db.data();
        desks[1].data = second.get();
        for (Desk &d : desks)
            feedocs::prepareLists(*d.data);

        QMap<QString, int> done, refused;
        for (int step = 0; step < steps; ++step) {
            Desk &desk = desks[random.bounded(2)];
            Tdbhouse &data = *desk.data;
            const QString djh = documents[random.bounded(int(documents.size()))];
            // Payments settle whole documents: rarer, so that repayments find something owed.
            static const int weights[] = {0, 1, 2, 2, 2, 3, 3, 4, 4, 4, 6, 6, 6, 7, 7, 8};
            const int action = weights[random.bounded(int(std::size(weights)))];
            QString name;
            bool ok = true;
            try {
                switch (action) {
                case 0: {
                    name = "pay all";
                    feedocs::search(data, searchFor(djh));
                    feedocs::payAll(data, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
                    break;
                }
                case 1: {
                    name = "pay ticked";
                    feedocs::search(data, searchFor(djh));
                    data.qyskhz->setValue(0, "sfxz", true);
                    data.qyskhz->post();
                    for (int row = 0; row < data.qyskcx->count(); ++row) {
                        data.qyskcx->setValue(row, "sfxz", random.bounded(2) == 0);
                        data.qyskcx->post();
                    }
                    feedocs::payTicked(data, {QStringLiteral("赵六"), QStringLiteral("2024-03-16")}, {});
                    break;
                }
                case 2: {
                    name = "line edit";
                    // The dialog was filled from the list this desk read before.
                    if (desk.seenLines.isEmpty()) {
                        feedocs::openLines(data, djh);
                        for (int row = 0; row < data.qyskcx->count(); ++row)
                            desk.seenLines << data.qyskcx->value(row, "iid").toLongLong();
                        name = "line list";
                        break;
                    }
                    const qint64 iid = desk.seenLines[random.bounded(int(desk.seenLines.size()))];
                    const QString owner = sql::toText(
                        sql::scalar(data.main(), "select djh from s_sfmxb where iid= :i", {{":i", iid}}));
                    static const double prices[] = {90, 100, 60.5, 200};
                    const double yhhje = prices[random.bounded(4)];
                    const double ysfje = random.bounded(4) == 0 ? yhhje : std::floor(yhhje / (2 + random.bounded(3)));
                    feedocs::LineChange change;
                    change.xmmc = QStringLiteral("改");
                    change.dj = money(yhhje);
                    change.yhje = QStringLiteral("0");
                    change.yhhje = money(yhhje);
                    change.ysfje = money(ysfje);
                    change.wsfje = money(yhhje - ysfje);
                    feedocs::saveLine(data, iid, owner.isEmpty() ? djh : owner, change);
                    break;
                }
                case 3: {
                    name = "line delete";
                    if (desk.seenLines.isEmpty() || random.bounded(3) != 0) {
                        name = "line list";
                        desk.seenLines.clear();
                        feedocs::openLines(data, djh);
                        for (int row = 0; row < data.qyskcx->count(); ++row)
                            desk.seenLines << data.qyskcx->value(row, "iid").toLongLong();
                        break;
                    }
                    const qint64 iid = desk.seenLines.takeAt(random.bounded(int(desk.seenLines.size())));
                    const QString owner = sql::toText(
                        sql::scalar(data.main(), "select djh from s_sfmxb where iid= :i", {{":i", iid}}));
                    feedocs::deleteLine(data, iid, owner.isEmpty() ? djh : owner, {});
                    break;
                }
                case 4: {
                    name = "repayment opened";
                    repayments::openLinesAndRepayments(data, djh);
                    repayments::tickUnpaidLines(data, djh);
                    repayments::openLinesAndRepayments(data, djh);
                    OpenRepayment r;
                    r.lines = repayments::tickedLineIds(*data.qyskcx);
                    r.entry.djh = djh;
                    r.entry.xsxm = QStringLiteral("李四");
                    r.entry.zddh = NextRepaymentDocNo(data);
                    r.entry.hkje = money(repayments::tickedOutstanding(*data.qyskcx));
                    r.entry.djrq = QStringLiteral("2024-03-17");
                    desk.repayment = r;
                    desk.seenRecords.clear();
                    for (int row = 0; row < data.qhkmxcx->count(); ++row)
                        desk.seenRecords << data.qhkmxcx->value(row, "iid").toLongLong();
                    break;
                }
                case 6: {
                    name = "repayment saved";
                    if (!desk.repayment) {
                        name = "nothing to save";
                        break;
                    }
                    OpenRepayment r = *desk.repayment;
                    desk.repayment.reset();
                    try {
                        repayments::save(data, r.entry, r.lines);
                    } catch (const repayments::Refused &) {
                        ok = false; // the lines changed since the form opened
                    }
                    if (r.entry.renumbered)
                        ++done["renumbered"];
                    // The screen lists the document's repayments again after a save.
                    repayments::openLinesAndRepayments(data, r.entry.djh);
                    desk.seenRecords.clear();
                    for (int row = 0; row < data.qhkmxcx->count(); ++row)
                        desk.seenRecords << data.qhkmxcx->value(row, "iid").toLongLong();
                    break;
                }
                case 7: {
                    name = "reversal";
                    if (desk.seenRecords.isEmpty()) {
                        name = "nothing to reverse";
                        break;
                    }
                    const qint64 record = desk.seenRecords.takeAt(random.bounded(int(desk.seenRecords.size())));
                    try {
                        ok = repayments::reverse(data, record);
                    } catch (const repayments::Refused &) {
                        ok = false; // names a line moved to another document
                    }
                    break;
                }
                case 8: {
                    name = "header tick";
                    feedocs::search(data, searchFor(djh));
                    data.qyskhz->setValue(0, "sfxz", random.bounded(2) == 0);
                    data.qyskhz->post();
                    break;
                }
                }
            } catch (const fieldvalue::InputError &e) {
                QCOMPARE(e.message(), feedocs::lineGoneMessage());
                ok = false;
            }
            ++(ok ? done : refused)[name];
        }
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            qInfo("%s: %d done, %d refused", qPrintable(it.key()), it.value(), refused.value(it.key()));

        for (const QString &djh : documents) {
            const feedocs::LineSums sums = feedocs::lineSums(db.main(), djh);
            QVERIFY2(std::fabs(document(db, djh, "zysfje") - sums.ysfje) < 0.005, qPrintable(djh));
            QVERIFY2(std::fabs(document(db, djh, "zwsfje") - sums.wsfje) < 0.005, qPrintable(djh));
            QVERIFY2(std::fabs(document(db, djh, "zyhhje") - sums.yhhje) < 0.005, qPrintable(djh));
        }
        QSqlQuery lines = sql::exec(db.main(), "select iid, yhhje, ysfje, wsfje from s_sfmxb");
        while (lines.next()) {
            const double yhhje = lines.value(1).toDouble();
            const double sum = lines.value(2).toDouble() + lines.value(3).toDouble();
            QVERIFY2(std::fabs(yhhje - sum) < 1e-9, qPrintable(lines.value(0).toString()));
            QVERIFY2(lines.value(2).toDouble() > -1e-9, qPrintable(lines.value(0).toString()));
        }
        // Each stored repayment kept what it paid, its amount in all, under a number given once.
        QSqlQuery records = sql::exec(db.main(), "select zddh, hkje from x_hkb");
        while (records.next()) {
            const double paid = sql::number(db.main(), "select sum(je) from x_hkmx where zddh= :z",
                                            {{":z", records.value(0)}});
            QVERIFY(std::fabs(paid - records.value(1).toDouble()) < 1e-9);
            QCOMPARE(sql::number(db.main(), "select count(*) from x_hkdh where zddh= :z", {{":z", records.value(0)}}),
                     1.0);
        }
        QCOMPARE(sql::number(db.main(), "select count(*) from x_hkmx where zddh not in (select zddh from x_hkb)"), 0.0);
    }
};

QTEST_MAIN(TestFeeModel)
#include "test_feemodel.moc"
