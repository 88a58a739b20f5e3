/*
 * Qt Test class for the repayment and fee-document functions called directly, without forms. It
 * covers document search and totals, ticking lines, saving repayments, numbering with its registry
 * x_hkdh, reversal and how much it gives back, schema upgrades, the local receipt row and summary
 * phrases. entryFor builds an Entry as the arrears screen would fill it. ticked opens a document's
 * lines and returns the ids of those ticked. db.secondDesk(), feefixture hooks and sql::faults
 * make the changes of another desk, the lock conflicts and the failed writes that save and reverse
 * must survive without leaving partial data.
 */
#include "data/dbhouse.h"
#include "data/global.h"
#include "data/schemaupgrade.h"
#include "screens/fieldvalue.h"
#include "common/docno.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "feefixture.h"
#include "repaydata.h"
#include "studentfees/feedocs.h"
#include "studentfees/repayments.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QtTest>

using namespace repaydata;

namespace {

// An entry as the arrears screen fills it for the document and amount given.
repayments::Entry entryFor(const QString &djh, double zysfje, double zwsfje, const QString &hkje)
{
    repayments::Entry e;
    e.djh = djh;
    e.xsxm = QStringLiteral("李四");
    e.zyhhje = QStringLiteral("300");
    e.zysfje = QString::number(zysfje);
    e.zwsfje = QString::number(zwsfje);
    e.lxdh = QStringLiteral("13900000000");
    e.xsbh = QStringLiteral("S01");
    // With FakeDesktop's day and operator this is the first number NextRepaymentDocNo gives, as
    // aReversedNumberIsNeverGivenAgain checks.
    e.zddh = QStringLiteral("HK240315001") + QStringLiteral("00001");
    e.hkje = hkje;
    e.zy = QStringLiteral("补交学费");
    e.djrq = QStringLiteral("2024-03-15");
    e.skr = QStringLiteral("王五");
    return e;
}

QList<qint64> ticked(Tdbhouse &data, const QString &djh)
{
    // The lines must be opened first, because tickedLineIds only reads the qyskcx dataset that
    // this call fills.
    repayments::openLinesAndRepayments(data, djh);
    return repayments::tickedLineIds(*data.qyskcx);
}

} // namespace

class TestRepayments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // D0 is dated before the start in every row. Unpaid: D1 100 + D3 50 = 150 owed, and 100 + 100
    // = 200 after discount. Paid includes D4, which is overpaid by 5, so 0 − 5 = −5. One school:
    // D3 50 + D4 −5 = 45. With no end date, D5, dated after the end used by the other rows, adds 1
    // to both totals.
    void searchFiltersDocumentsAndTotals_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("school");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<double>("afterDiscount");
        const int all = int(feedocs::PayState::All);
        const int paid = int(feedocs::PayState::Paid);
        const int unpaid = int(feedocs::PayState::Unpaid);
        QTest::newRow("unpaid, every school") << "2024-03-15"
                                              << "所有" << unpaid << QStringList{"D1", "D3"} << 150.0 << 200.0;
        QTest::newRow("paid or overpaid") << "2024-03-15"
                                          << "所有" << paid << QStringList{"D2", "D4"} << -5.0 << 200.0;
        QTest::newRow("all of one school") << "2024-03-15"
                                           << "二中" << all << QStringList{"D3", "D4"} << 45.0 << 200.0;
        QTest::newRow("no upper end") << ""
                                      << "所有" << unpaid << QStringList{"D1", "D3", "D5"} << 151.0 << 201.0;
    }

    void searchFiltersDocumentsAndTotals()
    {
        QFETCH(QString, to);
        QFETCH(QString, school);
        QFETCH(int, state);
        QFETCH(QStringList, found);
        QFETCH(double, outstanding);
        QFETCH(double, afterDiscount);
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db, "D3", QDate(2024, 3, 10), 100, 50, 50, "二中", "单个收费");
        addDocument(db, "D1", QDate(2024, 2, 20), 100, 0, 100);
        addDocument(db, "D2", QDate(2024, 3, 1), 100, 100, 0);
        addDocument(db, "D4", QDate(2024, 3, 15), 100, 105, -5, "二中");
        addDocument(db, "D5", QDate(2024, 3, 16), 1, 0, 1);
        addDocument(db, "D0", QDate(2024, 2, 1), 9, 0, 9);

        // Search is filled by position; the empty text field and the three all-choices leave those
        // filters open.
        feedocs::Search search{"2024-02-14", to, school, "所有", "所有", "所有", "", feedocs::PayState(state)};
        const feedocs::Totals totals = repayments::openDocuments(*db.data(), search);
        const Dataset &list = *db.data()->qyskhz;
        QStringList numbers;
        for (int row = 0; row < list.count(); ++row)
            numbers << list.value(row, "djh").toString();
        QCOMPARE(numbers, found);
        QCOMPARE(totals.zwsfje, outstanding);
        QCOMPARE(totals.zyhhje, afterDiscount);
    }

    // The start date names a day its month does not have. Converting it throws InputError before
    // the document list is opened.
    void searchRefusesADateThatDoesNotConvert()
    {
        EXAMDESK_FRESH_DATABASES(db);
        feedocs::Search search{"2024-02-30", "", "所有", "所有", "所有", "所有", "", feedocs::PayState::All};
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, repayments::openDocuments(*db.data(), search));
        QVERIFY(!db.data()->qyskhz->isOpen());
    }

    void tickingMarksOnlyUnpaidLinesOfTheDocument()
    {
        EXAMDESK_FRESH_DATABASES(db);
        const qint64 unpaid = addLine(db, "D1", "学费", 100, 0, 100);
        const qint64 paid = addLine(db, "D1", "书费", 50, 50, 0);
        const qint64 other = addLine(db, "D2", "学费", 10, 0, 10);
        // Only D1's lines that still owe get sfxz 1; D1's paid line and D2's owing line stay 0.
        repayments::tickUnpaidLines(*db.data(), "D1");
        QCOMPARE(line(db, unpaid, "sfxz"), 1.0);
        QCOMPARE(line(db, paid, "sfxz"), 0.0);
        QCOMPARE(line(db, other, "sfxz"), 0.0);
    }

    // The list is ordered by number: A1, B2, B3. The current row is set to B3 before the reopen,
    // so the remembered text, not the old row, decides where the list lands. Matching ignores
    // letter case and accepts the first number that begins with the text. An empty or unlisted
    // text goes to the first row.
    void listReturnsToTheRememberedDocument_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("current");
        QTest::newRow("nothing remembered: first row") << ""
                                                       << "A1";
        QTest::newRow("exact number") << "B2"
                                      << "B2";
        QTest::newRow("letter case aside") << "b2"
                                           << "B2";
        QTest::newRow("first number it begins") << "B"
                                                << "B2";
        QTest::newRow("no longer listed: first row") << "C9"
                                                     << "A1";
    }

    void listReturnsToTheRememberedDocument()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, current);
        EXAMDESK_FRESH_DATABASES(db);
        for (const char *djh : {"B3", "A1", "B2"})
            addDocument(db, djh, QDate(2024, 3, 1), 100, 0, 100);
        feedocs::Search search{"2024-03-01", "", "所有", "所有", "所有", "所有", "", feedocs::PayState::All};
        repayments::openDocuments(*db.data(), search);
        db.data()->qyskhz->setCurrentRow(2);
        repayments::reopenDocumentsAtCurrent(*db.data(), remembered);
        QCOMPARE(db.data()->qyskhz->text("djh"), current);
    }

    void savePaysTickedLinesInFull()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        db.data()->CurrentUserCode = "op7";
        db.data()->CurrentUserName = "操作员七";
        // The document's totals carry fractions of a cent: 300.004 after discount, 149.504
        // received and 150.5 owing.
        addDocument(db, "D1", QDate(2024, 3, 1), 300.004, 149.504, 150.5);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        const qint64 b = addLine(db, "D1", "书费", 100, 49.5, 50.5, true);
        const qint64 c = addLine(db, "D1", "杂费", 100, 100, 0, true);
        const qint64 untouched = addLine(db, "D1", "校服", 0.004, 0, 0.004, false);
        const QList<qint64> ids = ticked(*db.data(), "D1");
        // The ticked lines owe 100 + 50.5 + 0 = 150.5; the unticked 0.004 line is not part of the
        // repayment.
        QCOMPARE(repayments::tickedOutstanding(*db.data()->qyskcx), 150.5);

        repayments::Entry e = entryFor("D1", 149.504, 150.5, "150.5");
        repayments::save(*db.data(), e, ids);

        // Every ticked line ends fully paid, including c, which already was.
        for (qint64 iid : {a, b, c}) {
            QCOMPARE(line(db, iid, "ysfje"), 100.0);
            QCOMPARE(line(db, iid, "wsfje"), 0.0);
        }
        QCOMPARE(line(db, untouched, "wsfje"), 0.004);
        // Only the document's new totals are rounded to cents.
        QCOMPARE(document(db, "D1", "zysfje"), 300.0);
        // The lines now hold 300 received and 0.004 owing. Rounded to cents these give the
        // document 300 and 0, while the line itself keeps 0.004.
        QCOMPARE(document(db, "D1", "zwsfje"), 0.0);
        // The document's payment date becomes the entry's date.
        QCOMPARE(sql::toDate(sql::scalar(db.main(), "select sfrq from s_sfhzb")), QDate(2024, 3, 15));
        QSqlQuery q = sql::exec(db.main(), "select zddh, qkdh, hkje, czy, bz, skr, zy, djrq, sgdh from x_hkb");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), e.zddh);
        QCOMPARE(q.value(1).toString(), QStringLiteral("D1"));
        QCOMPARE(q.value(2).toDouble(), 150.5);
        // czy takes the code of the user logged into Tdbhouse, not the entry's payee.
        QCOMPARE(q.value(3).toString(), QStringLiteral("op7"));
        // The line paid before owed nothing: the repayment did not change it and does not list it.
        QCOMPARE(q.value(4).toString(), QStringLiteral("%1|%2").arg(a).arg(b));
        QCOMPARE(q.value(5).toString(), QStringLiteral("王五"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("补交学费"));
        QCOMPARE(sql::toDate(q.value(7)), QDate(2024, 3, 15));
        // sgdh is filled even though entryFor sets no value for it.
        QCOMPARE(q.value(8).isNull(), false);
        // The summary is remembered as a phrase.
        QCOMPARE(count(db, "x_zyb"), 1);
        // x_hkmx keeps, per line, what this repayment paid: 100 on a and 50.5 on b. c owed nothing
        // and gets no row.
        QSqlQuery paid = sql::exec(db.main(), "select mxid, je from x_hkmx order by iid");
        QList<QPair<qint64, double>> amounts;
        while (paid.next())
            amounts << qMakePair(paid.value(0).toLongLong(), paid.value(1).toDouble());
        QCOMPARE(amounts, (QList<QPair<qint64, double>>{{a, 100.0}, {b, 50.5}}));
    }

    // One phrase is stored beforehand. A summary is added to x_zyb only when it is not empty and
    // not already there.
    void summaryIsRememberedOnce_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("phrases");
        QTest::newRow("new phrase") << "补交学费" << 2;
        QTest::newRow("known phrase") << "旧摘要" << 1;
        QTest::newRow("empty summary") << "" << 1;
    }

    void summaryIsRememberedOnce()
    {
        QFETCH(QString, summary);
        QFETCH(int, phrases);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        sql::exec(db.main(), "insert into x_zyb (zymc) values ('旧摘要')");
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        e.zy = summary;
        repayments::save(*db.data(), e, {a});
        QCOMPARE(count(db, "x_zyb"), phrases);
    }

    // Each row breaks one thing: a required field is emptied, the amount is not above zero, or
    // another desk changes the data after the entry was filled. Refused carries the message and
    // the Entry field to focus, which is empty for changes made elsewhere.
    void saveRefusesWithoutWriting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus"); // the entry's field
        QTest::newRow("no document") << "djh"
                                     << ""
                                     << "欠款单号不能为空！"
                                     << "djh";
        QTest::newRow("no name") << "xsxm"
                                 << ""
                                 << "学生名称单号不能为空！"
                                 << "xsxm";
        QTest::newRow("no amount") << "hkje"
                                   << ""
                                   << "还款金额不能为空！"
                                   << "hkje";
        QTest::newRow("no date") << "djrq"
                                 << ""
                                 << "日期不能为空！"
                                 << "djrq";
        QTest::newRow("zero amount") << "hkje"
                                     << "0"
                                     << "没有还款金额，不能再保存！"
                                     << "hkje";
        QTest::newRow("negative amount") << "hkje"
                                         << "-5"
                                         << "没有还款金额，不能再保存！"
                                         << "hkje";
        QTest::newRow("line paid elsewhere meanwhile") << "paid"
                                                       << "" << repayments::changedMessage() << "";
        QTest::newRow("document deleted meanwhile") << "deleted"
                                                    << "" << repayments::changedMessage() << "";
    }

    void saveRefusesWithoutWriting()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 150, 0, 150);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        const qint64 b = addLine(db, "D1", "书费", 50, 0, 50, true);
        repayments::Entry e = entryFor("D1", 0, 150, "150");
        if (field == "djh")
            e.djh = value;
        else if (field == "xsxm")
            e.xsxm = value;
        else if (field == "hkje")
            e.hkje = value;
        else if (field == "djrq")
            e.djrq = value;
        else if (field == "paid")
            sql::exec(db.secondDesk()->main(), "update s_sfmxb set ysfje=50, wsfje=0 where iid= :iid", {{":iid", b}});
        else if (field == "deleted")
            sql::exec(db.main(), "delete from s_sfhzb");
        // A refused save must leave the repayment number shown in the entry untouched.
        const QString shownNumber = e.zddh;
        try {
            repayments::save(*db.data(), e, {a, b});
            QFAIL("saved");
        } catch (const repayments::Refused &refused) {
            QCOMPARE(refused.message(), message);
            QCOMPARE(refused.field(), focus);
        }
        // Nothing is written, not even the summary phrase. The document cannot be read back once
        // it has been deleted.
        QCOMPARE(e.zddh, shownNumber);
        QCOMPARE(count(db, "x_hkb"), 0);
        QCOMPARE(count(db, "x_zyb"), 0);
        QCOMPARE(line(db, a, "wsfje"), 100.0);
        if (field != "deleted")
            QCOMPARE(document(db, "D1", "zwsfje"), 150.0);
    }

    void saveChecksTheDateBeforeWriting()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        e.djrq = "2024-13-01";
        // Month 13 fails conversion with InputError, and the check comes before any line or
        // document is touched.
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, repayments::save(*db.data(), e, {a}));
        QCOMPARE(line(db, a, "wsfje"), 100.0);
        QCOMPARE(document(db, "D1", "zysfje"), 0.0);
    }

    void documentTotalsAreThoseOfItsLines()
    {
        // Another desk paid the document's other line after the form opened.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 150, 0, 150);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        addLine(db, "D1", "书费", 50, 0, 50, false);
        repayments::Entry e = entryFor("D1", 0, 150, "100");
        sql::exec(db.secondDesk()->main(), "update s_sfmxb set ysfje=50, wsfje=0 where xmmc='书费'");
        // The entry still says 0 received and 150 owing and pays 100. The stored totals come from
        // the lines instead: 100 on a plus the other desk's 50 gives 150 received and 0 owing.
        repayments::save(*db.data(), e, {a});
        QCOMPARE(document(db, "D1", "zysfje"), 150.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 0.0);
    }

    void aTakenNumberIsReplaced()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk; // today 2024-03-15, operator id 001
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        // The entry's number is already used by a record of another document, so save takes the
        // next number, writes it back into the entry and sets renumbered.
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK24031500100001', 'D9', 1, '')");
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        e.zddh = "HK24031500100001";
        repayments::save(*db.data(), e, {a});
        QCOMPARE(e.zddh, QStringLiteral("HK24031500100002"));
        QVERIFY(e.renumbered);
        QCOMPARE(sql::scalar(db.main(), "select qkdh from x_hkb where zddh='HK24031500100002'").toString(),
                 QStringLiteral("D1"));
    }

    void aReversedNumberIsNeverGivenAgain()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk; // today 2024-03-15, operator id 001
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        e.zddh = NextRepaymentDocNo(*db.data());
        QCOMPARE(e.zddh, QStringLiteral("HK24031500100001"));
        // A second desk opens its form on the same number before the first saves.
        repayments::Entry late = e;
        repayments::save(*db.data(), e, {a});
        QVERIFY(!e.renumbered);
        QVERIFY(repayments::reverse(*db.data(), sql::scalar(db.main(), "select iid from x_hkb").toLongLong()));

        // Reversing deleted the x_hkb row but the number stays given, so the next number offered
        // is 00002.
        QCOMPARE(NextRepaymentDocNo(*db.data()), QStringLiteral("HK24031500100002"));
        auto second = db.secondDesk();
        second->CurrentUserCode = "op2";
        // The copy still carries 00001, which is free in x_hkb but registered. The second desk's
        // save moves it to 00002, and renumberedMessage names the new number.
        repayments::save(*second, late, {a});
        QVERIFY(late.renumbered);
        QCOMPARE(late.zddh, QStringLiteral("HK24031500100002"));
        QCOMPARE(repayments::renumberedMessage(late.zddh),
                 QStringLiteral("原自动单号已被其他站点使用，本次补交的单号改为 HK24031500100002。"));
    }

    void aFailedSaveKeepsTheNumberFree()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        e.zddh = QStringLiteral("HK24031500100001");
        // Each of the first six database writes of a save is made to fail in turn. After every
        // failure no row is left in the number registry, the records or the per-line amounts, the
        // line and document are unchanged, and the entry keeps its number.
        for (int write = 1; write <= 6; ++write) {
            sql::faults::failWrite(write);
            QVERIFY_THROWS_EXCEPTION(sql::Error, repayments::save(*db.data(), e, {a}));
            // Fault injection is switched off before the checking queries and the next round.
            sql::faults::failWrite(0);
            QCOMPARE(e.zddh, QStringLiteral("HK24031500100001"));
            QCOMPARE(count(db, "x_hkdh") + count(db, "x_hkb") + count(db, "x_hkmx"), 0);
            QCOMPARE(line(db, a, "wsfje"), 100.0);
            QCOMPARE(document(db, "D1", "zwsfje"), 100.0);
        }
        // With no faults, the same number is taken without renumbering.
        repayments::save(*db.data(), e, {a});
        QCOMPARE(e.zddh, QStringLiteral("HK24031500100001"));
        QVERIFY(!e.renumbered);
    }

    void anOlderDatabaseGetsTheRepaymentTables()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        // DDL cannot be prepared on PostgreSQL: run it directly.
        for (const char *drop : {"drop table x_hkdh", "drop table x_hkmx"}) {
            QSqlQuery q(db.main());
            QVERIFY2(q.exec(QString::fromLatin1(drop)), qPrintable(q.lastError().text()));
        }
        sql::exec(db.main(), "update schema_version set version=1");
        const schemaupgrade::Outcome outcome = schemaupgrade::bringUpToDate(db.main(), db.engine());
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.from, 1);
        QCOMPARE(outcome.to, schemaupgrade::latestVersion(db.engine()));

        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        repayments::save(*db.data(), e, {a});
        QVERIFY(repayments::reverse(*db.data(), sql::scalar(db.main(), "select iid from x_hkb").toLongLong()));
        QCOMPARE(line(db, a, "wsfje"), 100.0);
        // The number stays in the registry after the reversal, as it does on a fresh database.
        QCOMPARE(count(db, "x_hkdh"), 1);
    }

    void upgradeRegistersNumbersStoredBefore()
    {
        // Two repayments stored before the registry of given numbers existed; one number is
        // registered already.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk; // today 2024-03-15, operator id 001
        addDocument(db, "D1", QDate(2024, 3, 1), 200, 200, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        const qint64 b = addLine(db, "D1", "书费", 100, 100, 0);
        for (const auto &[zddh, iid] : {std::pair{"HK24031500100001", a}, std::pair{"HK24031500100002", b}})
            sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz, djrq) values (:z, 'D1', 100, :bz, :d)",
                      {{":z", QString::fromLatin1(zddh)}, {":bz", QString::number(iid)}, {":d", QDate(2024, 3, 15)}});
        // Only the first number is registered; the upgrade from version 4 adds the second, making
        // 2.
        sql::exec(db.main(), "insert into x_hkdh (zddh) values ('HK24031500100001')");
        sql::exec(db.main(), "update schema_version set version=4");
        const schemaupgrade::Outcome outcome = schemaupgrade::bringUpToDate(db.main(), db.engine());
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.from, 4);
        QCOMPARE(outcome.to, schemaupgrade::latestVersion(db.engine()));
        QCOMPARE(count(db, "x_hkdh"), 2);

        QVERIFY(repayments::reverse(
            *db.data(), sql::scalar(db.main(), "select iid from x_hkb where zddh='HK24031500100002'").toLongLong()));
        // After the 00002 record is reversed its number stays registered, so the next one is
        // 00003.
        QCOMPARE(NextRepaymentDocNo(*db.data()), QStringLiteral("HK24031500100003"));
        QCOMPARE(line(db, b, "wsfje"), 100.0);
    }

    void reversalGivesBackWhatItsRepaymentChanged_data()
    {
        // Each list is indexed by line: price after discount, amount already received, and the
        // line indexes ticked for each repayment.
        QTest::addColumn<QList<double>>("yhhje");
        QTest::addColumn<QList<double>>("ysfje");
        QTest::addColumn<QList<int>>("firstTicks");  // lines of an earlier repayment (empty: none)
        QTest::addColumn<QList<int>>("secondTicks"); // lines of the repayment reversed
        QTest::addColumn<QList<double>>("received"); // per line after the reversal
        // Line A 100 repaid, later line B 50 with A still ticked: the reversal of the second
        // leaves A paid.
        QTest::newRow("earlier repayment stays") << QList<double>{100, 50} << QList<double>{0, 0} << QList<int>{0}
                                                 << QList<int>{0, 1} << QList<double>{100, 0};
        // 140 received before (40 on a partly paid line, 100 on a paid one), 160 repaid.
        QTest::newRow("partly paid line") << QList<double>{100, 100, 100} << QList<double>{40, 0, 100} << QList<int>{}
                                          << QList<int>{0, 1, 2} << QList<double>{40, 0, 100};
    }

    // First row: the earlier repayment pays A's 100. The second owes 0 + 50 and so pays 50, and
    // its reversal takes back only B's 50. Second row: the repayment pays 60 + 100 + 0 = 160, and
    // its reversal restores 40, 0 and 100.
    void reversalGivesBackWhatItsRepaymentChanged()
    {
        QFETCH(QList<double>, yhhje);
        QFETCH(QList<double>, ysfje);
        QFETCH(QList<int>, firstTicks);
        QFETCH(QList<int>, secondTicks);
        QFETCH(QList<double>, received);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        double total = 0, paid = 0;
        for (int i = 0; i < yhhje.size(); ++i) {
            total += yhhje[i];
            paid += ysfje[i];
        }
        addDocument(db, "D1", QDate(2024, 3, 1), total, paid, total - paid);
        QList<qint64> ids;
        for (int i = 0; i < yhhje.size(); ++i)
            ids << addLine(db, "D1", QStringLiteral("项目%1").arg(i), yhhje[i], ysfje[i], yhhje[i] - ysfje[i]);
        // Ticks the given lines and uses what they owe at that moment as the amount, then saves
        // under the given number. The entry's document totals are passed as 0.
        const auto repay = [&](const QList<int> &ticks, const QString &zddh) {
            QList<qint64> lines;
            double owed = 0;
            for (int i : ticks) {
                lines << ids[i];
                owed += line(db, ids[i], "wsfje");
            }
            repayments::Entry e = entryFor("D1", 0, 0, QString::number(owed));
            e.zddh = zddh;
            repayments::save(*db.data(), e, lines);
        };
        if (!firstTicks.isEmpty())
            repay(firstTicks, "HK1");
        repay(secondTicks, "HK2");
        // Both repayments together leave D1 owing nothing.
        QCOMPARE(document(db, "D1", "zwsfje"), 0.0);

        QVERIFY(repayments::reverse(*db.data(),
                                    sql::scalar(db.main(), "select iid from x_hkb where zddh='HK2'").toLongLong()));
        double stillReceived = 0;
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(line(db, ids[i], "ysfje"), received[i]);
            QCOMPARE(line(db, ids[i], "wsfje"), yhhje[i] - received[i]);
            stillReceived += received[i];
        }
        QCOMPARE(document(db, "D1", "zysfje"), stillReceived);
        QCOMPARE(document(db, "D1", "zwsfje"), total - stillReceived);
        // The reversed record is deleted; only the earlier repayment's record can remain.
        QCOMPARE(count(db, "x_hkb"), firstTicks.isEmpty() ? 0 : 1);

        // The other desk's list still shows the record: its reversal changes nothing.
        const qint64 gone = 999999;
        // An id with no record is reported as not done, and nothing changes.
        QVERIFY(!repayments::reverse(*db.secondDesk(), gone));
        QCOMPARE(document(db, "D1", "zysfje"), stillReceived);
    }

    void aRecordReversedTwiceGivesBackOnce()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        repayments::save(*db.data(), e, {a});
        const qint64 record = sql::scalar(db.main(), "select iid from x_hkb").toLongLong();
        QVERIFY(repayments::reverse(*db.data(), record));
        // The second desk finds no record, so the line and document are given back only once.
        QVERIFY(!repayments::reverse(*db.secondDesk(), record));
        QCOMPARE(line(db, a, "wsfje"), 100.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 100.0);
    }

    void aReversalWhileAnotherDeskReversesTheSameRecord()
    {
        // Both desks list the record; this desk's reversal is held before its commit.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        repayments::Entry e = entryFor("D1", 0, 100, "100");
        repayments::save(*db.data(), e, {a});
        const qint64 record = sql::scalar(db.main(), "select iid from x_hkb").toLongLong();
        auto other = db.secondDesk();
        // Both connections give up on locks instead of waiting, so the nested reversal fails
        // rather than blocking the held one.
        QVERIFY(feefixture::giveUpOnLocks(*db.data()));
        QVERIFY(feefixture::giveUpOnLocks(*other));
        QString inside;
        repayments::Reversal first;
        {
            // BeforeCommit runs the callback just before this desk's reversal commits. The other
            // desk's attempt made there throws sql::Error and is recorded as failed.
            feefixture::BeforeCommit hook([&] {
                try {
                    inside = repayments::reverse(*other, record).done ? "done" : "not done";
                } catch (const sql::Error &) {
                    inside = "failed";
                }
            });
            first = repayments::reverse(*db.data(), record);
            QCOMPARE(hook.runs(), 1);
        }
        QVERIFY(first.done);
        QCOMPARE(inside, QStringLiteral("failed"));
        // Tried again, the other desk finds the record gone and changes nothing.
        QVERIFY(!repayments::reverse(*other, record).done);
        QCOMPARE(repayments::reversedElsewhereMessage(),
                 QStringLiteral("这条补交记录已被其他站点删除，本次什么也没有改。"));
        QCOMPARE(line(db, a, "wsfje"), 100.0);
        QCOMPARE(line(db, a, "ysfje"), 0.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 100.0);
    }

    void anOlderRecordGivesBackAtMostItsAmount()
    {
        // Stored before the amounts per line were kept: the ids of a line paid before and of
        // the line it paid, 50 in all.
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db, "D1", QDate(2024, 3, 1), 150, 150, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        const qint64 b = addLine(db, "D1", "书费", 50, 50, 0);
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 50, :bz)",
                  {{":bz", QStringLiteral("%1|%2").arg(a).arg(b)}});
        // With no x_hkmx rows, reverse works from the ids in bz and is capped at the record's 50.
        // The document goes from 150 to 100 received, and each line keeps received plus owing
        // equal to its price.
        QVERIFY(repayments::reverse(*db.data(), sql::scalar(db.main(), "select iid from x_hkb").toLongLong()));
        QCOMPARE(document(db, "D1", "zysfje"), 100.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 50.0);
        QCOMPARE(line(db, a, "ysfje") + line(db, b, "ysfje"), 100.0);
        QCOMPARE(line(db, a, "ysfje") + line(db, a, "wsfje"), 100.0);
        QCOMPARE(line(db, b, "ysfje") + line(db, b, "wsfje"), 50.0);
    }

    void anOlderRecordGivesBackFirstWhereItPaid_data()
    {
        // The dates are written to the lines' sfrq; an invalid QDate is written as a NULL date.
        QTest::addColumn<QDate>("paidA"); // payment dates of the two lines it names, A first
        QTest::addColumn<QDate>("paidB");
        QTest::addColumn<double>("receivedA"); // after the reversal
        QTest::addColumn<double>("receivedB");
        const QDate counter(2024, 3, 1), repaid(2024, 3, 15);
        // A was paid at the counter before; the record repaid B on its own date.
        QTest::newRow("line paid at the counter named first") << counter << repaid << 100.0 << 0.0;
        QTest::newRow("both paid on its date: as named") << repaid << repaid << 50.0 << 50.0;
        QTest::newRow("neither: as named") << counter << QDate() << 50.0 << 50.0;
    }

    // With only ids in bz, the 50 is first taken from a line whose sfrq equals the record's date.
    // When both lines match or neither does, lines are taken in the order bz names them, so A
    // gives back the whole 50.
    void anOlderRecordGivesBackFirstWhereItPaid()
    {
        QFETCH(QDate, paidA);
        QFETCH(QDate, paidB);
        QFETCH(double, receivedA);
        QFETCH(double, receivedB);
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db, "D1", QDate(2024, 3, 1), 150, 150, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        const qint64 b = addLine(db, "D1", "书费", 50, 50, 0);
        for (const auto &[iid, date] : {std::pair{a, paidA}, std::pair{b, paidB}})
            sql::exec(db.main(), "update s_sfmxb set sfrq= :d where iid= :i",
                      {{":d", date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate))}, {":i", iid}});
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, djrq, bz) values ('HK1', 'D1', 50, :d, :bz)",
                  {{":d", QDate(2024, 3, 15)}, {":bz", QStringLiteral("%1|%2").arg(a).arg(b)}});
        const repayments::Reversal r = repayments::reverse(
            *db.data(), sql::scalar(db.main(), "select iid from x_hkb").toLongLong());
        QVERIFY(r.done);
        QCOMPARE(r.givenBack, 50.0);
        // gaveBackLess is false because the whole 50 was given back.
        QVERIFY(!r.gaveBackLess());
        QCOMPARE(line(db, a, "ysfje"), receivedA);
        QCOMPARE(line(db, a, "wsfje"), 100 - receivedA);
        QCOMPARE(line(db, b, "ysfje"), receivedB);
        QCOMPARE(line(db, b, "wsfje"), 50 - receivedB);
        QCOMPARE(document(db, "D1", "zysfje"), 100.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 50.0);
    }

    void aReversalLeavesWhatLaterRepaymentsPaid_data()
    {
        QTest::addColumn<bool>("olderVersion"); // the first repayment was stored without amounts per line
        QTest::addColumn<QString>("price");     // the line corrected by hand after the first repayment
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("newerFirst");
        QTest::addColumn<double>("firstBack"); // what the first and the second reversal give back
        QTest::addColumn<double>("secondBack");
        // 100 repaid; corrected to 50 received; the second repayment pays the other 50.
        QTest::newRow("older first after a lowering") << false << "100"
                                                      << "50" << false << 50.0 << 50.0;
        QTest::newRow("newer first after a lowering") << false << "100"
                                                      << "50" << true << 50.0 << 50.0;
        QTest::newRow("older version's record first") << true << "100"
                                                      << "50" << false << 50.0 << 50.0;
        // Price raised to 150 with the 100 received kept: each gives back its own.
        QTest::newRow("older first after a raised price") << false << "150"
                                                          << "100" << false << 100.0 << 50.0;
        QTest::newRow("newer first after a raised price") << false << "150"
                                                          << "100" << true << 50.0 << 100.0;
    }

    // A single 100 line is repaid in full by HK1, corrected by hand, then repaid by HK2 for what
    // the correction left owing. Lowered to 50 received, HK2 pays 50 and each reversal gives back
    // 50, so HK1 gives back less than its 100. Raised to 150 with 100 kept, HK2 pays 50; HK1 gives
    // back 100 and HK2 50, in either order.
    void aReversalLeavesWhatLaterRepaymentsPaid()
    {
        QFETCH(bool, olderVersion);
        QFETCH(QString, price);
        QFETCH(QString, received);
        QFETCH(bool, newerFirst);
        QFETCH(double, firstBack);
        QFETCH(double, secondBack);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 l = addLine(db, "D1", "学费", 100, 0, 100, true);
        if (olderVersion) {
            // Stores the first repayment as an older record would be stored: amounts set directly,
            // a dated x_hkb row, and no x_hkmx rows.
            sql::exec(db.main(), "update s_sfmxb set ysfje=100, wsfje=0, sfrq= :d", {{":d", QDate(2024, 3, 10)}});
            sql::exec(db.main(), "update s_sfhzb set zysfje=100, zwsfje=0");
            sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, djrq, bz) values ('HK1', 'D1', 100, :d, :bz)",
                      {{":d", QDate(2024, 3, 10)}, {":bz", QString::number(l)}});
        } else {
            repayments::Entry e = entryFor("D1", 0, 100, "100");
            e.zddh = "HK1";
            repayments::save(*db.data(), e, {l});
        }
        // The correction by hand, from the line dialog.
        repayments::openLinesAndRepayments(*db.data(), "D1");
        feedocs::LineChange c;
        c.xmmc = QStringLiteral("学费");
        c.dj = c.yhhje = price;
        c.yhje = QStringLiteral("0");
        c.ysfje = received;
        c.wsfje = QString::number(price.toDouble() - received.toDouble());
        c.sfrq = QStringLiteral("2024-03-10");
        c.shown = feedocs::shownLine(*db.data()->qyskcx, 0);
        feedocs::saveLine(*db.data(), l, "D1", c);
        repayments::Entry e = entryFor("D1", received.toDouble(), c.wsfje.toDouble(), c.wsfje);
        e.zddh = "HK2";
        repayments::save(*db.data(), e, {l});
        QCOMPARE(line(db, l, "ysfje"), price.toDouble());

        const auto record = [&](const char *zddh) {
            return sql::scalar(db.main(), "select iid from x_hkb where zddh= :z", {{":z", QString::fromLatin1(zddh)}})
                .toLongLong();
        };
        const qint64 older = record("HK1"), newer = record("HK2");
        const repayments::Reversal first = repayments::reverse(*db.data(), newerFirst ? newer : older);
        QCOMPARE(first.givenBack, firstBack);
        // gaveBackLess is true exactly when less than the record's amount came back.
        QCOMPARE(first.gaveBackLess(), firstBack < first.amount);
        QCOMPARE(line(db, l, "ysfje"), price.toDouble() - firstBack);
        const repayments::Reversal second = repayments::reverse(*db.data(), newerFirst ? older : newer);
        QCOMPARE(second.givenBack, secondBack);
        QCOMPARE(second.gaveBackLess(), secondBack < second.amount);
        QCOMPARE(line(db, l, "ysfje"), 0.0);
        QCOMPARE(line(db, l, "wsfje"), price.toDouble());
        QCOMPARE(document(db, "D1", "zysfje"), 0.0);
        QCOMPARE(document(db, "D1", "zwsfje"), price.toDouble());
        // Both records and their per-line rows are gone.
        QCOMPARE(count(db, "x_hkb") + count(db, "x_hkmx"), 0);
    }

    void reversalRefusesAnotherDocumentsLine_data()
    {
        QTest::addColumn<bool>("amountsKept");
        QTest::newRow("line ids only") << false;
        QTest::newRow("amounts per line") << true;
    }

    // A record naming a line of another document is refused, whether only the ids in bz or also
    // per-line amounts exist. The record stays, and neither document changes.
    void reversalRefusesAnotherDocumentsLine()
    {
        QFETCH(bool, amountsKept);
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 100, 0);
        addDocument(db, "D2", QDate(2024, 3, 1), 80, 80, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        const qint64 other = addLine(db, "D2", "学费", 80, 80, 0);
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 180, :bz)",
                  {{":bz", QStringLiteral("%1|%2").arg(a).arg(other)}});
        if (amountsKept) {
            sql::exec(db.main(), "insert into x_hkmx (zddh, mxid, je) values ('HK1', :a, 100), ('HK1', :b, 80)",
                      {{":a", a}, {":b", other}});
        }
        try {
            repayments::reverse(*db.data(), sql::scalar(db.main(), "select iid from x_hkb").toLongLong());
            QFAIL("reversed");
        } catch (const repayments::Refused &refused) {
            QCOMPARE(refused.message(), QStringLiteral("这条补交记录列有其他单据的明细，不能删除！"));
        }
        QCOMPARE(count(db, "x_hkb"), 1);
        QCOMPARE(line(db, a, "ysfje"), 100.0);
        QCOMPARE(line(db, other, "ysfje"), 80.0);
        QCOMPARE(document(db, "D1", "zysfje"), 100.0);
        QCOMPARE(document(db, "D2", "zysfje"), 80.0);
    }

    void reversalSkipsLinesThatAreGone_data()
    {
        // bz holds one real id and one with no line, the id padded with blanks and followed by an
        // empty piece, or no ids at all.
        QTest::addColumn<QString>("bz");
        QTest::newRow("deleted line") << "%1|999999";
        QTest::newRow("blanks and an empty piece") << " %1 |";
        QTest::newRow("no lines") << "";
    }

    void reversalSkipsLinesThatAreGone()
    {
        QFETCH(QString, bz);
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 100, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        const QString text = bz.contains("%1") ? bz.arg(a) : bz;
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 100, :bz)",
                  {{":bz", text}});
        const qint64 record = sql::scalar(db.main(), "select iid from x_hkb").toLongLong();
        // Reverse succeeds and deletes the record in every case. With no ids nothing is given
        // back; otherwise a's 100 is taken back.
        QVERIFY(repayments::reverse(*db.data(), record));
        const double back = text.isEmpty() ? 0.0 : 100.0;
        QCOMPARE(document(db, "D1", "zwsfje"), back);
        QCOMPARE(document(db, "D1", "zysfje"), 100.0 - back);
        QCOMPARE(count(db, "x_hkb"), 0);
    }

    void receiptRowCarriesTheForm()
    {
        EXAMDESK_FRESH_DATABASES(db);
        repayments::Entry e = entryFor("D1", 0, 150.5, "150.5");
        // Writing twice leaves one row, so x_hkbdy in the local database is emptied before each
        // write; x_hkb is never touched.
        repayments::writeReceipt(*db.data(), e, *db.settings());
        repayments::writeReceipt(*db.data(), e, *db.settings());
        QCOMPARE(sql::number(db.local(), "select count(*) from x_hkbdy"), 1.0);
        QSqlQuery q = sql::exec(db.local(),
                                "select zddh, qkdh, hkje, djrq, czy, skr, gsmc, jedx, sgdh, bz from x_hkbdy");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), e.zddh);
        QCOMPARE(q.value(1).toString(), QStringLiteral("D1"));
        QCOMPARE(q.value(2).toDouble(), 150.5);
        QCOMPARE(sql::toDate(q.value(3)), QDate(2024, 3, 15));
        // The operator and payee columns both carry the entry's payee. The company column is the
        // school name with a suffix, and jedx is 150.5 in capital numerals.
        QCOMPARE(q.value(4).toString(), QStringLiteral("王五"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("王五"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("Quillon学校(补交欠款单)"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("壹佰伍拾元伍角整"));
        QCOMPARE(q.value(8).toString(), QString());
        QCOMPARE(q.value(9).toString(), QString());
        QCOMPARE(count(db, "x_hkb"), 0);
    }

    void receiptRefusesBeforeEmptyingTheTable_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        // Every row fails conversion: letters in the amount, an amount too large for the capitals,
        // or a day its month does not have.
        QTest::newRow("amount not a number") << "12a"
                                             << "2024-03-15";
        QTest::newRow("amount too large for capitals") << "1000000000"
                                                       << "2024-03-15";
        QTest::newRow("date does not convert") << "10"
                                               << "2024-02-30";
    }

    // The earlier receipt for D1 must survive, because the conversion errors are raised before the
    // table is emptied.
    void receiptRefusesBeforeEmptyingTheTable()
    {
        QFETCH(QString, amount);
        QFETCH(QString, date);
        EXAMDESK_FRESH_DATABASES(db);
        repayments::writeReceipt(*db.data(), entryFor("D1", 0, 1, "1"), *db.settings());
        repayments::Entry e = entryFor("D2", 0, 1, amount);
        e.djrq = date;
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, repayments::writeReceipt(*db.data(), e, *db.settings()));
        QCOMPARE(sql::scalar(db.local(), "select qkdh from x_hkbdy").toString(), QStringLiteral("D1"));
    }

    void phrasesMatchAndDelete()
    {
        EXAMDESK_FRESH_DATABASES(db);
        for (const char *p : {"补交学费", "补交书费", "学费补交"})
            sql::exec(db.main(), "insert into x_zyb (zymc) values (:p)", {{":p", QString::fromUtf8(p)}});
        Dataset &qzy = *db.data()->qzy;
        // The pattern uses % for any text: '补交%' matches the two phrases beginning with it, and
        // '%学费%' the two containing it.
        repayments::openPhrases(*db.data(), "补交%");
        QCOMPARE(qzy.count(), 2);
        repayments::openPhrases(*db.data(), "%学费%");
        QCOMPARE(qzy.count(), 2);
        // Deletes the current phrase by iid. qzy shows the change only after requery, and the
        // table drops from 3 rows to 2.
        repayments::deletePhrase(*db.data(), qzy.field("iid").toLongLong());
        qzy.requery();
        QCOMPARE(qzy.count(), 1);
        QCOMPARE(count(db, "x_zyb"), 2);
    }
};

QTEST_MAIN(TestRepayments)
#include "test_repayments.moc"
