/*
 * Qt Test cases that drive the student-fee screens against test databases: the list screen
 * TFormsfgl, the line dialog TFormxgsfmx and the payment dialog TFormsfts. Each slot builds its
 * own rows with addDoc, addLine and addLookup, opens a screen, and then calls its click and exit
 * handlers directly instead of sending real input. FakeDesktop answers every message box and modal
 * dialog: dialogHandler drives a dialog and returns its result, answers feeds yes/no questions,
 * and shown records each box so texts() and lastText() can be compared. Tests that use
 * db.secondDesk() change rows behind an open screen to check that stale edits are refused and
 * nothing is saved.
 */
#include "feefixture.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "studentfees/sfgl.h"
#include "studentfees/sfts.h"
#include "studentfees/xgsfmx.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

using namespace feefixture;

namespace {

// Shows the screen before returning it, so that whatever the screen does when it is shown has
// already run by the time a test reads its fields.
std::unique_ptr<TFormsfgl> openScreen(const TestDatabases &db)
{
    auto screen = std::make_unique<TFormsfgl>(*db.data());
    screen->show();
    return screen;
}

// Each call adds one row to s_fzb; in screenOpensOnLastThirtyDays two rows with the same bz fill
// the school combo after its fixed first entry.
void addLookup(const TestDatabases &db, const QString &bz, const QString &nr)
{
    sql::exec(db.main(), "insert into s_fzb (bz, nr) values (:bz, :nr)", {{":bz", bz}, {":nr", nr}});
}

// A field of a dialog, by its name.
QLineEdit *edit(QWidget &form, const char *name)
{
    return form.findChild<QLineEdit *>(QString::fromLatin1(name));
}

} // namespace

class TestFeeScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot in this class.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // With today at 2024-03-15, the start date is 2024-02-14, thirty days back, so D0 dated
    // 2024-02-13 falls outside the range and only D1 is listed. The combo holds the fixed first
    // entry plus the two added rows, which gives 3. The status bar shows that one row's total of
    // 300, and no message box appears.
    void screenOpensOnLastThirtyDays()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk; // today is 2024-03-15
        addLookup(db, "学校名称", "二中");
        addLookup(db, "学校名称", "一中");
        Doc d;
        d.djh = "D1";
        addDoc(db, d);
        d.djh = "D0";
        d.drq = QDate(2024, 2, 13);
        addDoc(db, d);
        auto screen = openScreen(db);
        QCOMPARE(screen->Edit1->text(), QStringLiteral("2024-02-14"));
        QCOMPARE(screen->Edit2->text(), QStringLiteral("2024-03-15"));
        QCOMPARE(screen->cbxxmc->count(), 3);
        QCOMPARE(screen->cbxxmc->itemText(0), QStringLiteral("所有"));
        QCOMPARE(screen->cbxxmc->currentText(), QStringLiteral("所有"));
        QCOMPARE(db.data()->qyskhz->count(), 1);
        QCOMPARE(screen->statusText(4), QStringLiteral("合计优惠后金额"));
        QCOMPARE(screen->statusText(5), QStringLiteral("300"));
        QVERIFY(desk.shown.isEmpty());
    }

    // If show reran the opening defaults, Edit1 would go back to the thirty-day start date and
    // Edit3 would be cleared, so this checks that hide and show keep the typed text.
    void restoreKeepsWhatWasTyped()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        auto screen = openScreen(db);
        screen->Edit1->setText("2024-01-01");
        screen->Edit3->setText("张");
        // A minimised MDI screen is hidden, and shown again on restore.
        screen->hide();
        screen->show();
        QCOMPARE(screen->Edit1->text(), QStringLiteral("2024-01-01"));
        QCOMPARE(screen->Edit3->text(), QStringLiteral("张"));
    }

    // Each row starts from price 100 with discount 10, then types a received amount and a
    // discount. Row "received typed" traces 100 − 20 = 80, then 80 − 30 = 50.
    void lineDialogRecomputes_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("afterDiscount");
        QTest::addColumn<QString>("outstanding");
        QTest::newRow("discount typed") << "15"
                                        << "0"
                                        << "85"
                                        << "85";
        QTest::newRow("received typed") << "20"
                                        << "30"
                                        << "80"
                                        << "50";
        QTest::newRow("emptied discount counts 0") << ""
                                                   << "0"
                                                   << "100"
                                                   << "100";
        // Because "1a" does not parse, the last valid discount of 10 stays in effect, so both
        // fields keep showing 90.
        QTest::newRow("letter stops") << "1a"
                                      << "0"
                                      << "90"
                                      << "90";
        // 100 − 90.1 has no exact binary value, so the shown text carries the rounding residue,
        // and the outstanding amount is that shown figure minus 0.3.
        QTest::newRow("outstanding from the amount shown") << "90.1"
                                                           << "0.3"
                                                           << "9.90000000000001"
                                                           << "9.60000000000001";
    }

    void lineDialogRecomputes()
    {
        QFETCH(QString, discount);
        QFETCH(QString, received);
        QFETCH(QString, afterDiscount);
        QFETCH(QString, outstanding);
        TestDatabases db(false);
        TFormxgsfmx form(*db.data());
        // Edit4 is filled before the row's discount goes into Edit2, so the recompute triggered by
        // Edit2 already includes the received amount.
        edit(form, "Edit1")->setText("100");
        edit(form, "Edit2")->setText("10");
        edit(form, "Edit4")->setText(received);
        edit(form, "Edit2")->setText(discount);
        QCOMPARE(edit(form, "Edit3")->text(), afterDiscount);
        QCOMPARE(edit(form, "Edit5")->text(), outstanding);
        // The override check is skipped for the "1a" row, because no recompute is expected to run
        // while the discount does not parse.
        if (discount != "1a") {
            edit(form, "Edit3")->setText("7"); // typed into a computed field: replaced at once
            QCOMPARE(edit(form, "Edit3")->text(), afterDiscount);
        }
    }

    // After 100/20/30 leaves 50 owing, raising the price to 120 recomputes both fields: 120 − 20 =
    // 100 after discount, and 100 − 30 = 70 owing.
    void lineDialogRecomputesOnAPriceChange()
    {
        TestDatabases db(false);
        TFormxgsfmx form(*db.data());
        edit(form, "Edit1")->setText("100");
        edit(form, "Edit2")->setText("20");
        edit(form, "Edit4")->setText("30");
        QCOMPARE(edit(form, "Edit5")->text(), QStringLiteral("50"));
        edit(form, "Edit1")->setText("120");
        QCOMPARE(edit(form, "Edit3")->text(), QStringLiteral("100"));
        QCOMPARE(edit(form, "Edit5")->text(), QStringLiteral("70"));
    }

    // A bad discount makes the OK click reject with a single message and puts focus back on Edit2.
    // After the discount is corrected and Edit6 gets a date, the same click accepts.
    void lineDialogKeepsBadTextOpen()
    {
        FakeDesktop desk;
        TestDatabases db(false);
        TFormxgsfmx form(*db.data());
        edit(form, "Edit1")->setText("100");
        edit(form, "Edit2")->setText("1a");
        form.BitBtn1Click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(form.focusWidget(), edit(form, "Edit2"));
        edit(form, "Edit2")->setText("1");
        edit(form, "Edit6")->setText("2024-03-01");
        form.BitBtn1Click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // Each row puts one bad value into one field, starting from 100/0/0, and names the field that
    // must receive focus. Discount 120 is above the price of 100, and received 120 is above the
    // amount of 100 left after a zero discount.
    void lineDialogRefusesWhatIsNoAmountOfMoney_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("focus");
        QTest::newRow("price of eleven digits") << "Edit1"
                                                << "99999999999"
                                                << "Edit1";
        QTest::newRow("discount of three decimals") << "Edit2"
                                                    << "1.005"
                                                    << "Edit2";
        QTest::newRow("received below 0") << "Edit4"
                                          << "-5"
                                          << "Edit4";
        QTest::newRow("price below 0") << "Edit1"
                                       << "-5"
                                       << "Edit1";
        QTest::newRow("discount below 0") << "Edit2"
                                          << "-5"
                                          << "Edit2";
        QTest::newRow("discount above the price") << "Edit2"
                                                  << "120"
                                                  << "Edit2";
        QTest::newRow("received above the amount") << "Edit4"
                                                   << "120"
                                                   << "Edit4";
    }

    // Every refusal shows exactly one plain box and puts focus on the field that holds the bad
    // value.
    void lineDialogRefusesWhatIsNoAmountOfMoney()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, focus);
        FakeDesktop desk;
        TestDatabases db(false);
        TFormxgsfmx form(*db.data());
        edit(form, "Edit1")->setText("100");
        edit(form, "Edit2")->setText("0");
        edit(form, "Edit4")->setText("0");
        form.findChild<QLineEdit *>(field)->setText(typed);
        form.BitBtn1Click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown[0].kind, desktop::BoxKind::Plain);
        QCOMPARE(form.focusWidget(), form.findChild<QLineEdit *>(focus));
    }

    // A newly typed three-decimal discount is refused, but a price of 33.333 that matches the line
    // passed to setLine is accepted with no message, so amounts already stored with more decimals
    // do not block saving.
    void lineDialogKeepsAmountsStoredWithMoreDecimals()
    {
        FakeDesktop desk;
        TestDatabases db(false);
        TFormxgsfmx form(*db.data());
        feedocs::ShownLine shown;
        shown.dj = shown.yhhje = shown.wsfje = 33.333;
        shown.yhje = shown.ysfje = 0.0;
        form.setLine(shown, {});
        edit(form, "Edit1")->setText("33.333");
        edit(form, "Edit2")->setText("0");
        edit(form, "Edit4")->setText("0");
        edit(form, "Edit7")->setText("备注");
        form.BitBtn1Click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(desk.shown.isEmpty());
    }

    // The line starts at 100 owing. The second desk lists everything from 2024-03-01 and pays it,
    // while this screen still shows the old line. Saving a note-only change through the dialog
    // must be refused: the line keeps the other desk's 100 and its stored note, the document keeps
    // 0 owing, and the list is reloaded.
    void doubleClickOnALineChangedMeanwhileIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "E1";
        d.zyhhje = 100.0;
        d.zwsfje = 100;
        addDoc(db, d);
        const qint64 iid = addLine(db, "E1", "学费", 100, 0, 100, 0);
        auto screen = openScreen(db);
        screen->dbgrid2CellClick();
        // Another desk pays the line while this desk's list still shows it owing.
        auto other = db.secondDesk();
        feedocs::search(*other, {QStringLiteral("2024-03-01"), QString(), feedocs::anyEntry(), feedocs::anyEntry(),
                                 feedocs::anyEntry(), feedocs::anyEntry(), QString(), feedocs::PayState::All});
        feedocs::payAll(*other, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFormxgsfmx *>(dialog);
            edit(*form, "Edit7")->setText("只改了备注");
            form->BitBtn1Click();
            return form->result();
        };
        screen->dbgrid1DblClick();
        QCOMPARE(desk.lastText(),
                 QStringLiteral("这条明细已被其他站点改过，本次修改没有保存。请看重新列出的明细后再改。"));
        QCOMPARE(line(db, iid, "ysfje").toDouble(), 100.0);
        QCOMPARE(line(db, iid, "bzsm").toString(), QStringLiteral("学费备注"));
        QCOMPARE(header(db, "E1", "zwsfje").toDouble(), 0.0);
        // The list shows the line as it now is.
        QCOMPARE(db.data()->qyskcx->number("ysfje"), 100.0);
    }

    // The three-decimal amount typed into the document grid is refused on exit with a message
    // naming the value, and the stored 0 is kept.
    void documentGridSaysWhyAnAmountIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        auto screen = openScreen(db);
        db.data()->qyskhz->setValue(0, "zysfje", "1.005");
        screen->dbgrid2Exit();
        QCOMPARE(desk.texts(), QStringList{QStringLiteral("已收费金额“1.005”最多只能有两位小数！")});
        QCOMPARE(header(db, "E1", "zysfje").toDouble(), 0.0);
    }

    // giveUpOnLocks makes this desk stop waiting for a lock. The BeforeCommit hook runs this
    // desk's grid exit while the other desk's delete is still open, and runs() == 1 confirms it
    // happened inside that window.
    void documentGridSaysWhenItWaitedTooLongForAnotherDesk()
    {
        // Another desk's line deletion holds the document's lock while this desk types 40 / 60.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "E1";
        d.zyhhje = 100.0;
        d.zwsfje = 100;
        addDoc(db, d);
        const qint64 iid = addLine(db, "E1", "学费", 100, 0, 100, 0);
        auto screen = openScreen(db);
        auto other = db.secondDesk();
        QVERIFY(giveUpOnLocks(*db.data()));
        const feedocs::ShownLine shown = shownNow(*other, "E1", iid);
        {
            BeforeCommit hook([&] {
                db.data()->qyskhz->setValue(0, "zysfje", "40");
                db.data()->qyskhz->setValue(0, "zwsfje", "60");
                screen->dbgrid2Exit();
            });
            feedocs::deleteLine(*other, iid, "E1", shown);
            QCOMPARE(hook.runs(), 1);
        }
        // When the wait for the lock runs out, the exit writes neither typed value, and both
        // header fields read back as 0.
        QCOMPARE(desk.texts(),
                 QStringList{QStringLiteral("另一台收费台正在使用同一张卡或同一张单据，本台等它的时间已到。\n"
                                            "本次操作什么也没有保存，请稍后再做一次。")});
        QCOMPARE(header(db, "E1", "zysfje").toDouble(), 0.0);
        QCOMPARE(header(db, "E1", "zwsfje").toDouble(), 0.0);
    }

    // The other desk's payment changes the row after this desk listed it, so 40 / 260 is refused
    // and the row keeps 300 paid and 0 owing.
    void documentGridRefusesAnAmountTypedAfterAnotherDeskPaid()
    {
        // Listed owing 300 (no lines); another desk pays it in full; this desk types 40 / 260.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        auto screen = openScreen(db);
        auto other = db.secondDesk();
        feedocs::Search all;
        all.from = QStringLiteral("2024-03-01");
        all.school = all.grade = all.className = all.term = feedocs::anyEntry();
        feedocs::search(*other, all);
        feedocs::payAll(*other, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
        db.data()->qyskhz->setValue(0, "zysfje", "40");
        db.data()->qyskhz->setValue(0, "zwsfje", "260");
        screen->dbgrid2Exit();
        QCOMPARE(desk.texts(),
                 QStringList{QStringLiteral("这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。")});
        QCOMPARE(header(db, "E1", "zysfje").toDouble(), 300.0);
        QCOMPARE(header(db, "E1", "zwsfje").toDouble(), 0.0);
    }

    // The line is stored as 100/20/90/30, but the dialog shows 80/50 because 100 − 20 = 80 and 80
    // − 30 = 50. Accepting writes those recomputed values in place of the stored 90, leaves the
    // note unchanged, and sets the document's owing total to 50.
    void doubleClickWritesRecomputedLine()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        const qint64 iid = addLine(db, "E1", "学费", 100, 20, 90, 30);
        auto screen = openScreen(db);
        screen->dbgrid2CellClick();
        QString shownPrice;
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFormxgsfmx *>(dialog);
            shownPrice = edit(*form, "Edit3")->text() + "/" + edit(*form, "Edit5")->text();
            form->BitBtn1Click();
            return form->result();
        };
        screen->dbgrid1DblClick();
        QCOMPARE(shownPrice, QStringLiteral("80/50"));
        QCOMPARE(line(db, iid, "yhhje").toDouble(), 80.0);
        QCOMPARE(line(db, iid, "wsfje").toDouble(), 50.0);
        QCOMPARE(line(db, iid, "bzsm").toString(), QStringLiteral("学费备注"));
        QCOMPARE(header(db, "E1", "zwsfje").toDouble(), 50.0);
        QCOMPARE(db.data()->qyskcx->number("yhhje"), 80.0);
    }

    void payTickedFromScreen_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    // The userk row is what puts 王五 into the payee list. Confirming stores 300 paid, the payee and
    // FakeDesktop's date of 2024-03-15, while cancelling stores none of them. In both cases the
    // search reruns, which clears sfxz, and the progress bar ends at 0.
    void payTickedFromScreen()
    {
        QFETCH(bool, confirmed);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        sql::exec(db.main(), "insert into userk (dm, loginuser) values ('0001', '王五')");
        Doc d;
        d.djh = "T1";
        addDoc(db, d);
        addLine(db, "T1", "学费", 300, 0, 300, 0);
        auto screen = openScreen(db);
        screen->dbgrid2CellClick(); // ticks the lines
        db.data()->qyskhz->setValue(0, "sfxz", true);
        QStringList payees;
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFormsfts *>(dialog);
            for (int i = 0; i < form->ComboBox1->count(); ++i)
                payees << form->ComboBox1->itemText(i);
            form->ComboBox1->setEditText("王五");
            return confirmed ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        screen->MenuItem2Click();
        QVERIFY(payees.contains("王五"));
        QCOMPARE(header(db, "T1", "zysfje").toDouble(), confirmed ? 300.0 : 0.0);
        QCOMPARE(header(db, "T1", "skr").toString(), confirmed ? QStringLiteral("王五") : QString());
        QCOMPARE(sql::toDate(header(db, "T1", "sfrq")), confirmed ? QDate(2024, 3, 15) : QDate());
        QCOMPARE(header(db, "T1", "sfxz").toBool(), false); // the search ran
        QCOMPARE(screen->pg1->value(), 0);
    }

    // With nothing ticked, the delete still reports success and document D1 stays in place.
    void deleteTickedWithNoneTickedStillReports()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "D1";
        addDoc(db, d);
        auto screen = openScreen(db);
        screen->BitBtn9Click();
        QCOMPARE(desk.lastText(), QStringLiteral("删除成功！"));
        QVERIFY(!header(db, "D1", "djh").isNull());
    }

    void deleteLineAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // One queued answer replies to the confirmation. Yes removes the 100 line, sets zdj from the
    // remaining 40 and leaves one listed line. No leaves zdj at the 300 written by addDoc and
    // keeps both lines.
    void deleteLineAsksFirst()
    {
        QFETCH(bool, answer);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        desk.answers << answer;
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        const qint64 iid = addLine(db, "E1", "学费", 100, 0, 100, 0);
        addLine(db, "E1", "书费", 40, 0, 40, 0);
        auto screen = openScreen(db);
        screen->dbgrid2CellClick();
        screen->N3Click();
        QCOMPARE(desk.lastText(), QStringLiteral("您确定要删你选择的这条记录吗？"));
        QCOMPARE(line(db, iid, "iid").isNull(), answer);
        QCOMPARE(header(db, "E1", "zdj").toDouble(), answer ? 40.0 : 300.0);
        QCOMPARE(db.data()->qyskcx->count(), answer ? 1 : 2);
    }
};

QTEST_MAIN(TestFeeScreens)
#include "test_feescreens.moc"
