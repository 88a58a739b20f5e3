/*
 * Qt Test class that drives the fee-management form TFormsfbjgl, the repayment entry dialog
 * TFormxzhk and the phrase picker TFormdczyxx against fresh databases. Each test builds its own
 * documents and lines with addDocument and addLine, shows a form and then calls its click handlers
 * directly. FakeDesktop supplies the faked day and operator, records every message text and
 * answers modal dialogs through dialogHandler. Results are read back from the Tdbhouse datasets:
 * qyskhz for documents, qyskcx for the current document's lines, qhkmxcx for its repayments and
 * qzy for phrases. They are also read from the tables themselves. db.secondDesk() gives a second
 * connection that makes the changes another desk would make while this desk's lists are open.
 */
#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportpreview.h"
#include "repaydata.h"
#include "studentfees/dczyxx.h"
#include "studentfees/repayments.h"
#include "studentfees/sfbjgl.h"
#include "studentfees/xzhk.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace repaydata;

class TestRepayScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // Showing the form runs its first search over unpaid documents of every school, starting
    // thirty days before the faked today. D0 is dated one day before that range and D3 owes
    // nothing, so only D1 and D2 are listed. D1 comes first although D2 was added first.
    void opensOnUnpaidDocumentsOfTheLastThirtyDays()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk; // today is 2024-03-15
        // Two school names in s_fzb fill the school box; together with the all-schools item that
        // gives the three entries checked below.
        for (const char *school : {"二中", "一中"})
            sql::exec(db.main(), "insert into s_fzb (bz, nr) values ('学校名称', :nr)",
                      {{":nr", QString::fromUtf8(school)}});
        addDocument(db, "D2", QDate(2024, 3, 1), 200, 50, 150, "一中", "单个收费");
        // D1 owes 100.5 on a 100 document, so the outstanding panel must add up the zwsfje column
        // (150 + 100.5) and not derive the total from the other amounts, which would give 250.
        addDocument(db, "D1", QDate(2024, 2, 20), 100, 0, 100.5);
        addDocument(db, "D3", QDate(2024, 3, 2), 100, 100, 0);
        addDocument(db, "D0", QDate(2024, 2, 13), 100, 0, 100);
        // Only D1's line that still owes something gets sfxz 1 when the form opens on D1, its
        // first row. The paid 0.5 line stays 0.
        const qint64 unpaid = addLine(db, "D1", "学费", 100, 0, 100);
        const qint64 paid = addLine(db, "D1", "书费", 0.5, 0.5, 0);
        // One repayment record for D1, which qhkmxcx lists next to D1's two lines.
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 5, '')");

        TFormsfbjgl form(*db.data());
        form.show();
        QCOMPARE(form.Edit1->text(), QStringLiteral("2024-02-14"));
        QCOMPARE(form.Edit2->text(), QStringLiteral("2024-03-15"));
        QVERIFY(form.rrbwf->isChecked());
        QCOMPARE(form.cbxxmc->count(), 3);
        QCOMPARE(form.cbxxmc->currentText(), QStringLiteral("所有"));
        const Dataset &documents = *db.data()->qyskhz;
        QCOMPARE(documents.count(), 2);
        QCOMPARE(documents.text("djh"), QStringLiteral("D1"));
        QCOMPARE(form.panelText(0), QStringLiteral("合计金额"));
        // Panel 9 holds the outstanding total 150 + 100.5 = 250.5, and panel 7 the received total,
        // 50 from D2 plus 0 from D1.
        QCOMPARE(form.panelText(9), QStringLiteral("250.5"));
        QCOMPARE(form.panelText(7), QStringLiteral("50"));
        QCOMPARE(line(db, unpaid, "sfxz"), 1.0);
        QCOMPARE(line(db, paid, "sfxz"), 0.0);
        QCOMPARE(db.data()->qyskcx->count(), 2);
        QCOMPARE(db.data()->qhkmxcx->count(), 1);
        QCOMPARE(form.dbgrid2->model()
                     ->headerData(form.dbgrid2->dataset()->columnOfField("zwsfje"), Qt::Horizontal)
                     .toString(),
                 QStringLiteral("未收费金额"));

        // A school with no documents empties the document list, resets the outstanding panel to 0
        // and empties the line list, so D1's lines are not left showing.
        form.cbxxmc->setEditText("二中");
        form.BitBtn1Click();
        QVERIFY(documents.isEmpty());
        QCOMPARE(form.panelText(9), QStringLiteral("0"));
        QVERIFY(db.data()->qyskcx->isEmpty());
    }

    // A paid document can be listed only with the all-documents choice. Asking to repay it gives
    // the no-arrears message and the entry dialog never opens.
    void newRepaymentNeedsArrears()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 100, 0);
        bool opened = false;
        // Any dialog reaching the handler sets the flag; rejecting it lets the test carry on and
        // fail on the flag.
        desk.dialogHandler = [&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        };
        TFormsfbjgl form(*db.data());
        form.show();
        form.rrball->setChecked(true);
        form.BitBtn1Click();
        form.BitBtn2Click();
        QCOMPARE(desk.lastText(), QStringLiteral("此记录没有欠款，不用补交！"));
        QVERIFY(!opened);
    }

    // Moving the current document row without a cell click leaves qyskcx holding the previous
    // document's lines. Both the screen and repayments::save must refuse to repay those lines
    // under the new document.
    void aKeyboardMoveOfTheDocumentRowIsNamed()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        addDocument(db, "D2", QDate(2024, 3, 1), 50, 0, 50);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100);
        addLine(db, "D2", "书费", 50, 0, 50);
        bool opened = false;
        desk.dialogHandler = [&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        };
        TFormsfbjgl form(*db.data());
        form.show();
        // The lines shown are D1's; the arrow key moves the document row to D2 without a click.
        db.data()->qyskhz->setCurrentRow(1);
        form.BitBtn2Click();
        QCOMPARE(desk.lastText(), QStringLiteral("下方列出的明细不是当前单据的，请先点击该单据再补交！"));
        QVERIFY(!opened);

        // A caller saving those lines for D2 is told the same.
        repayments::Entry e;
        // The same mismatch through the API: D1's line sent with D2's number raises Refused with
        // the screen's message, and no x_hkb row is written.
        e.djh = "D2";
        e.xsxm = QStringLiteral("李四");
        e.hkje = QStringLiteral("100");
        e.djrq = QStringLiteral("2024-03-15");
        try {
            repayments::save(*db.data(), e, {a});
            QFAIL("saved");
        } catch (const repayments::Refused &refused) {
            QCOMPARE(refused.message(), QStringLiteral("下方列出的明细不是当前单据的，请先点击该单据再补交！"));
        }
        QCOMPARE(count(db, "x_hkb"), 0);
    }

    // A full round trip through the screen: select D2, let the entry dialog save, check the record
    // and the receipt, then reverse the repayment from the all-documents list.
    void repaymentIsSavedAndTheListReturnsToTheDocument()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        sql::exec(db.main(), "insert into userk (dm, loginuser, userid) values ('lisi', '李四', '002')");
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        addDocument(db, "D2", QDate(2024, 3, 1), 150.5, 0, 150.5);
        const qint64 a = addLine(db, "D2", "学费", 100, 0, 100);
        const qint64 b = addLine(db, "D2", "书费", 50.5, 0, 50.5);
        // A ticked line that owes nothing, used to show it is left out of what the repayment
        // records.
        const qint64 c = addLine(db, "D2", "杂费", 0, 0, 0, true);

        TFormsfbjgl form(*db.data());
        form.show();
        Dataset &documents = *db.data()->qyskhz;
        // The list holds D1 then D2; the cell click is what loads D2's three lines into qyskcx.
        documents.setCurrentRow(1);
        form.dbgrid2CellClick();
        QCOMPARE(db.data()->qyskcx->count(), 3); // the lines of D2

        QString shownAmount, shownNumber, shownOwed;
        int payees = 0;
        // Runs when the entry dialog is opened modally. It reads what the dialog filled in, types
        // a payee and a summary, presses save and returns the dialog's result the way exec would.
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *entry = qobject_cast<TFormxzhk *>(dialog);
            if (!entry)
                return int(QDialog::Rejected);
            payees = entry->ComboBox1->count();
            shownAmount = entry->Edit9->text();
            shownNumber = entry->Edit6->text();
            shownOwed = entry->Edit4->text();
            // A payee longer than its column is cut at 20 characters as typed.
            entry->ComboBox1->setEditText(QStringLiteral("王五") + QString(25, QChar(u'甲')));
            entry->Edit8->setText("三月补交");
            entry->spSkinButton1->click();
            return entry->result();
        };
        form.BitBtn2Click();
        // Amount and owed both sum the ticked lines, 100 + 50.5 + 0. The number is the first one
        // the desk gives for the faked day and operator, ending in 00001.
        QCOMPARE(shownAmount, QStringLiteral("150.5"));
        QCOMPARE(shownOwed, QStringLiteral("150.5"));
        QCOMPARE(shownNumber, QStringLiteral("HK24031500100001"));
        QVERIFY(payees >= 1);
        QCOMPARE(desk.lastText(), QStringLiteral("数据保存成功！"));
        // The line that owed nothing was not paid by the repayment, so it is not recorded.
        QCOMPARE(sql::scalar(db.main(), "select bz from x_hkb").toString(), QStringLiteral("%1|%2").arg(a).arg(b));
        QCOMPARE(line(db, c, "ysfje"), 0.0);
        // The receipt row goes to the local database, with 150.5 written out in Chinese capital
        // numerals.
        QCOMPARE(sql::scalar(db.local(), "select jedx from x_hkbdy").toString(), QStringLiteral("壹佰伍拾元伍角整"));
        // Typed 2 + 25 = 27 characters; stored 2 + 18 = 20.
        QCOMPARE(sql::scalar(db.main(), "select skr from x_hkb").toString(),
                 QStringLiteral("王五") + QString(18, QChar(u'甲')));
        // The receipt outlives the entry form that closed after the save.
        QCOMPARE(form.findChildren<ReportPreview *>().size(), 1);
        // The paid document leaves the unpaid list; the list stays on the first row.
        QCOMPARE(documents.count(), 1);
        // qhkmxcx now shows the new record, and the reloaded lines of D2 show nothing owing.
        QCOMPARE(db.data()->qhkmxcx->count(), 1);
        QCOMPARE(db.data()->qyskcx->value(0, "wsfje").toDouble(), 0.0);

        // The reversal, answered Yes, makes the document owe again.
        form.rrball->setChecked(true);
        // The all-documents search finds D2 again; after it the current row is D1, the first one
        // listed.
        form.BitBtn1Click();
        QCOMPARE(documents.text("djh"), QStringLiteral("D1"));
        documents.setCurrentRow(1);
        form.dbgrid2CellClick();
        // Delete asks for confirmation, gives D2 back its 150.5, reopens the list on D2 and
        // empties the repayment list.
        form.BitBtn8Click();
        QCOMPARE(desk.lastText(), QStringLiteral("您确定要删除您选择的这条记录吗？"));
        QCOMPARE(document(db, "D2", "zwsfje"), 150.5);
        QCOMPARE(documents.text("djh"), QStringLiteral("D2"));
        QVERIFY(db.data()->qhkmxcx->isEmpty());
        // The line list still shows the amounts from before the reversal.
        QCOMPARE(db.data()->qyskcx->value(0, "wsfje").toDouble(), 0.0);
    }

    // Each row types one value into the single listed document after another desk has paid it and
    // set its payee. An empty stored value means post must throw feedocs::Refused.
    void documentGridChecksWhatIsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("date") << "sfrq"
                              << "2024-3-2"
                              << "2024-03-02";
        QTest::newRow("date text") << "sfrq"
                                   << "abc"
                                   << "";
        QTest::newRow("payee of 30") << "skr" << QString(30, QChar(u'王')) << "";
        // The other desk's payee is kept: the payee shown is no longer stored.
        QTest::newRow("payee") << "skr"
                               << "王五"
                               << "";
        QTest::newRow("discount") << "zyhje"
                                  << "12.5"
                                  << "12.5";
        // A discount may have at most two decimals and must stay below ten digits; 12.5 is
        // accepted.
        QTest::newRow("discount of three decimals") << "zyhje"
                                                    << "1.005"
                                                    << "";
        QTest::newRow("discount of ten digits") << "zyhje"
                                                << "1000000000"
                                                << "";
    }

    void documentGridChecksWhatIsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        TFormsfbjgl form(*db.data());
        form.show();
        Dataset &documents = *db.data()->qyskhz;
        // Another desk pays the document after the list was read.
        sql::exec(db.secondDesk()->main(), "update s_sfhzb set zysfje=100, zwsfje=0, skr='李四'");
        // setValue only changes the dataset row; post is what checks the text and writes it.
        documents.setValue(0, field, typed);
        if (stored.isEmpty())
            QVERIFY_THROWS_EXCEPTION(feedocs::Refused, documents.post());
        else
            documents.post();
        const QVariant value = sql::scalar(db.main(), "select " + field + " from s_sfhzb");
        if (field == "zyhje")
            QCOMPARE(value.toDouble(), stored.toDouble());
        else if (field == "sfrq")
            QCOMPARE(sql::toDate(value), QDate::fromString(stored, "yyyy-MM-dd"));
        else
            QCOMPARE(value.toString(), stored.isEmpty() ? QStringLiteral("李四") : stored);
        QCOMPARE(document(db, "D1", "zysfje"), 100.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 0.0);
    }

    void aDocumentRowTypedAfterAnotherDeskRepaidIsRefused()
    {
        // Listed owing 100; another desk repays it in full; this desk types 40 / 60 into its row.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 0, 100);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, true);
        TFormsfbjgl form(*db.data());
        form.show();
        auto other = db.secondDesk();
        repayments::Entry e;
        e.djh = QStringLiteral("D1");
        e.xsxm = QStringLiteral("李四");
        e.hkje = QStringLiteral("100");
        e.djrq = QStringLiteral("2024-03-15");
        // The other desk repays D1 through its own Tdbhouse while this desk's list still shows D1
        // owing 100.
        repayments::save(*other, e, {a});

        Dataset &documents = *db.data()->qyskhz;
        documents.setValue(0, "zysfje", QStringLiteral("40"));
        documents.setValue(0, "zwsfje", QStringLiteral("60"));
        // The typed amounts are not left pending. One changed-elsewhere message is shown, nothing
        // is written, and the row goes back to the listed values.
        QVERIFY(!form.dbgrid2->postPending());
        QCOMPARE(desk.texts(),
                 QStringList{QStringLiteral("这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。")});
        QCOMPARE(document(db, "D1", "zysfje"), 100.0);
        QCOMPARE(document(db, "D1", "zwsfje"), 0.0);
        QCOMPARE(line(db, a, "ysfje"), 100.0);
        QCOMPARE(documents.value(0, "zwsfje").toDouble(), 100.0); // as listed
    }

    // The listed record has already been reversed by another desk, so this desk's delete must say
    // so and leave the amounts entered by hand alone.
    void aRecordReversedElsewhereIsSaid()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 100, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        addDocument(db, "D2", QDate(2024, 3, 1), 100, 100, 0);
        // D2 and its line are not named by the record; their unchanged amounts show the stale
        // delete touched nothing else.
        const qint64 b = addLine(db, "D2", "学费", 100, 100, 0);
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 100, :bz)",
                  {{":bz", QString::number(a)}});
        TFormsfbjgl form(*db.data());
        form.show();
        form.rrball->setChecked(true);
        form.BitBtn1Click();
        QCOMPARE(db.data()->qhkmxcx->count(), 1);
        // Another desk reverses the listed record, and D1 is paid again by hand.
        QVERIFY(repayments::reverse(*db.secondDesk(), db.data()->qhkmxcx->field("iid").toLongLong()));
        sql::exec(db.main(), "update s_sfmxb set ysfje=100, wsfje=0");
        sql::exec(db.main(), "update s_sfhzb set zysfje=100, zwsfje=0");
        form.BitBtn8Click();
        QCOMPARE(desk.texts(), (QStringList{QStringLiteral("您确定要删除您选择的这条记录吗？"),
                                            QStringLiteral("这条补交记录已被其他站点删除，本次什么也没有改。")}));
        QCOMPARE(line(db, a, "ysfje"), 100.0);
        QCOMPARE(line(db, b, "ysfje"), 100.0);
        QCOMPARE(document(db, "D1", "zysfje"), 100.0);
        QVERIFY(db.data()->qhkmxcx->isEmpty()); // the list shows it gone
    }

    void reversalAnsweredNoChangesNothing()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        // Queues a No for the next confirmation, so the delete is declined and both the record and
        // the paid line stay.
        desk.answers << false;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 100, 0);
        const qint64 a = addLine(db, "D1", "学费", 100, 100, 0);
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 100, :bz)",
                  {{":bz", QString::number(a)}});
        TFormsfbjgl form(*db.data());
        form.show();
        form.rrball->setChecked(true);
        form.BitBtn1Click();
        form.BitBtn8Click();
        QCOMPARE(count(db, "x_hkb"), 1);
        QCOMPARE(line(db, a, "ysfje"), 100.0);
    }

    void reversalThatGivesBackLessSaysSo()
    {
        // The line of an older repayment of 100 was corrected by hand to 50 received since.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db, "D1", QDate(2024, 3, 1), 100, 50, 50);
        const qint64 a = addLine(db, "D1", "学费", 100, 50, 50);
        sql::exec(db.main(), "insert into x_hkb (zddh, qkdh, hkje, bz) values ('HK1', 'D1', 100, :bz)",
                  {{":bz", QString::number(a)}});
        TFormsfbjgl form(*db.data());
        form.show();
        form.rrball->setChecked(true);
        form.BitBtn1Click();
        form.BitBtn8Click();
        // The record's amount is 100, but only 50 is still received on its line, so only 50 can be
        // given back. shortReversalMessage builds the expected text from those two numbers.
        repayments::Reversal expected;
        expected.done = true;
        expected.amount = 100;
        expected.givenBack = 50;
        QCOMPARE(desk.lastText(), repayments::shortReversalMessage(expected));
        QVERIFY(desk.lastText().contains(QStringLiteral("收了100元")));
        QVERIFY(desk.lastText().contains(QStringLiteral("已退回50元")));
        QCOMPARE(count(db, "x_hkb"), 0);
        QCOMPARE(line(db, a, "ysfje"), 0.0);
        // The line is left with nothing received and the document owes its full 100 again.
        QCOMPARE(document(db, "D1", "zwsfje"), 100.0);
    }

    // Against the three stored phrases: none begins with the first text, one begins with the
    // second, and two begin with the third. 补交学费 contains 学费 but does not begin with it, so it is
    // not a match.
    void phraseLookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QString>("summary");
        QTest::newRow("no match keeps the text") << "现金" << false << "现金";
        QTest::newRow("one match completes it") << "学费" << false << "学费补交";
        QTest::newRow("several go to the dialog") << "补交" << true << "补交书费";
    }

    void phraseLookup()
    {
        QFETCH(QString, typed);
        QFETCH(bool, dialogShown);
        QFETCH(QString, summary);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        for (const char *p : {"补交学费", "补交书费", "学费补交"})
            sql::exec(db.main(), "insert into x_zyb (zymc) values (:p)", {{":p", QString::fromUtf8(p)}});
        bool shown = false;
        desk.dialogHandler = [&](QDialog *dialog) {
            shown = qobject_cast<TFormdczyxx *>(dialog) != nullptr;
            // The first row the picker lists is 补交书费, which is the summary expected when the
            // dialog is shown.
            return int(QDialog::Accepted); // first row, in text order
        };
        TFormxzhk form(*db.data());
        form.Edit8->setText(typed);
        form.BitBtn4Click();
        QCOMPARE(shown, dialogShown);
        QCOMPARE(form.Edit8->text(), summary);
        // Whether or not the picker opened, the lookup leaves qzy closed.
        QVERIFY(!db.data()->qzy->isOpen());
    }

    void receiptDesignerIsModal()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormxzhk form(*db.data());
        form.spSkinButton3->click();
        const QList<ReportDesigner *> designers = form.findChildren<ReportDesigner *>();
        QCOMPARE(designers.size(), 1);
        // The designer opened from the entry form is a modal child of that form; it is closed so
        // it does not outlive the test.
        QVERIFY(designers.first()->isModal());
        designers.first()->close();
    }

    void phraseDialogSearchesDeletesAndPicks()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        for (const char *p : {"补交学费", "补交书费"})
            sql::exec(db.main(), "insert into x_zyb (zymc) values (:p)", {{":p", QString::fromUtf8(p)}});
        // Inside the picker, the search '书' narrows qzy to the one phrase containing it and
        // BitBtn3 deletes that phrase. A double click on the now empty grid must not accept, and
        // BitBtn1 then ends the dialog.
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *d = qobject_cast<TFormdczyxx *>(dialog);
            d->Edit1->setText("书");
            d->spSkinButton1Click();
            if (db.data()->qzy->count() != 1)
                return int(QDialog::Rejected);
            d->BitBtn3Click();
            d->DBGrid1DblClick(); // an empty list picks nothing
            if (d->result() == QDialog::Accepted)
                return int(QDialog::Rejected);
            d->BitBtn1->click();
            return d->result();
        };
        TFormxzhk form(*db.data());
        form.Edit8->setText("补交");
        form.BitBtn4Click();
        // The summary field ends empty and one of the two phrases is left in x_zyb.
        QCOMPARE(form.Edit8->text(), QString());
        QCOMPARE(count(db, "x_zyb"), 1);
    }

    void phraseDialogEnterKey_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<int>("result");
        QTest::newRow("in the search field: nothing") << "Edit1" << false << int(QDialog::Rejected);
        QTest::newRow("in the grid: picks") << "DBGrid1" << false << int(QDialog::Accepted);
        // Return in the search field leaves the dialog open. In a grid with rows it accepts and
        // hides the dialog, and in an empty grid it does nothing.
        QTest::newRow("in an empty grid: nothing") << "DBGrid1" << true << int(QDialog::Rejected);
    }

    void phraseDialogEnterKey()
    {
        QFETCH(QString, where);
        QFETCH(bool, emptyList);
        QFETCH(int, result);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        for (const char *p : {"补交学费", "补交书费"})
            sql::exec(db.main(), "insert into x_zyb (zymc) values (:p)", {{":p", QString::fromUtf8(p)}});
        TFormdczyxx dialog(*db.data());
        dialog.Edit1->setText(emptyList ? "现金" : "补交");
        dialog.spSkinButton1Click();
        dialog.show();
        // Key events reach the widget only once the window is shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *target = where == "Edit1" ? static_cast<QWidget *>(dialog.Edit1) : dialog.DBGrid1;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.isVisible(), result != int(QDialog::Accepted));
        // Return never deletes: both phrases stay in every case.
        QCOMPARE(count(db, "x_zyb"), 2);
    }

    // A refused save shows its message, moves focus to the field at fault and leaves the dialog
    // unfinished with nothing written.
    void saveRefusalKeepsTheFormOpen()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormxzhk form(*db.data());
        form.Edit1->setText("D1");
        form.Edit2->setText("李四");
        form.Edit10->setText("2024-03-15");
        form.spSkinButton1Click();
        QCOMPARE(desk.lastText(), QStringLiteral("还款金额不能为空！"));
        QCOMPARE(form.focusWidget(), form.Edit9);
        // 0 passes the empty check but meets the rule that the amount must be above zero.
        form.Edit9->setText("0");
        form.spSkinButton1Click();
        QCOMPARE(desk.lastText(), QStringLiteral("没有还款金额，不能再保存！"));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(count(db, "x_hkb"), 0);
    }
};

QTEST_MAIN(TestRepayScreens)
#include "test_repay_screens.moc"
