/*
 * Drives the recharge list screen TFormczgl and the new-recharge dialog TFormxzcz against fresh
 * test databases, with the date at 2024-03-15 as these tests expect. FakeDesktop records the
 * message boxes, answers questions and drives dialogs. Helpers put cards in through cardaccounts
 * and write recharge rows straight into t_czb. Each slot then opens a form, calls its click
 * handlers directly, and checks edit texts, the shared datasets qkty and qdcty, card totals and
 * the messages shown. Several slots use a second desk to change a card or a recharge between a
 * lookup and a save or delete, and expect a refusal with nothing written.
 */
#include "data/dbhouse.h"
#include "business/cards/cards.h"
#include "business/recharge/czgl.h"
#include "business/examsheet/dcjcxm.h"
#include "business/recharge/recharge.h"
#include "business/recharge/xzcz.h"
#include "cardaccounts.h"
#include "common/exportgrid.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Keeps the calls short in the tests. zczje is what the card has been recharged and zxhje what it
// has spent, both 0 by default. The totals checks read them back, with the balance as their
// difference.
void addCard(const TestDatabases &db, const QString &tjkh, const QString &kbh, const QString &xm, const QString &lb,
             double zczje = 0, double zxhje = 0)
{
    cardaccounts::add(db, tjkh, kbh, xm, lb, zczje, zxhje);
}

// Writes the recharge row without touching the card's totals. Serial, holder, phone and operator
// are fixed. kyye, the balance before, is 0, and czje and kxye, the balance after, are both the
// amount, so the row reads as a recharge onto an empty card.
void addRecharge(const TestDatabases &db, const QString &tjkh, const QDate &czrq, double czje)
{
    sql::exec(db.main(),
              "insert into t_czb (tjkh, kbh, czrq, xm, lxdh, kyye, czje, kxye, czy, bzsm) "
              "values (:tjkh, 'B', :czrq, '张三', '139', 0, :czje, :czje, 'admin', '')",
              {{":tjkh", tjkh}, {":czrq", czrq}, {":czje", czje}});
}

// Counts every row of t_czb. The refusal tests expect it to stay 0 when a save is refused.
int recharges(const TestDatabases &db)
{
    return int(sql::number(db.main(), "select count(*) from t_czb"));
}

} // namespace

// Each slot starts from EXAMDESK_FRESH_DATABASES and its own FakeDesktop, so no slot sees rows or
// boxes from another.
class TestRechargeScreens : public QObject {
    Q_OBJECT

private slots:
    // Run once before the first slot.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // The list opens on the 30 days ending today, from 2024-02-14 to 2024-03-15 with both ends
    // included. Of the four rows only 20 on 03-15 and 10.5 on 02-14 fall inside, so there are two
    // rows and a footer of 20 + 10.5 = 30.5. The rows of 1000 on 02-13 and 03-16 lie one day
    // outside at either end.
    void listOpensOnLastThirtyDaysWithFooter()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk; // today is 2024-03-15
        addRecharge(db, "K002", QDate(2024, 3, 15), 20);
        addRecharge(db, "K001", QDate(2024, 2, 14), 10.5);
        addRecharge(db, "K001", QDate(2024, 2, 13), 1000);
        addRecharge(db, "K001", QDate(2024, 3, 16), 1000);
        TFormczgl form(*db.data());
        form.show();
        QCOMPARE(form.Edit3->text(), QStringLiteral("2024-02-14"));
        QCOMPARE(form.Edit4->text(), QStringLiteral("2024-03-15"));
        // qkty is the dataset behind the grid; the checks read it from the data module.
        const Dataset &list = *db.data()->qkty;
        QCOMPARE(list.count(), 2);
        // K001 comes first although K002 was inserted first, so the rows are not in insertion
        // order.
        QCOMPARE(list.value(0, "tjkh").toString(), QStringLiteral("K001"));
        QCOMPARE(form.DBGridEh1->footerText("tjkh"), QStringLiteral("合计："));
        QCOMPARE(form.DBGridEh1->footerText("czje"), QStringLiteral("30.5"));
        // Column 5 of the grid model is the czje amount whose footer sums the rows.
        QCOMPARE(form.DBGridEh1->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("本次充值"));

        // With both dates empty there is no date filter: all four rows are listed and the footer
        // is 20 + 10.5 + 1000 + 1000 = 2030.5.
        form.Edit3->clear();
        form.Edit4->clear();
        form.BitBtn1Click();
        QCOMPARE(list.count(), 4);
        QCOMPARE(form.DBGridEh1->footerText("czje"), QStringLiteral("2030.5"));

        // 2024-02-31 is not a date, so the search closes qkty instead of keeping the old rows, and
        // shows an error box.
        form.Edit3->setText("2024-02-31");
        form.BitBtn1Click();
        QVERIFY(!list.isOpen());
        QCOMPARE(desk.shown.last().kind, desktop::BoxKind::Error);
    }

    // Only the minimum width is checked; the height is not limited here.
    void fitsTheWorkAreaOfA1024PixelScreen()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormczgl form(*db.data());
        form.show();
        // Beside the navigation panel a 1024 pixel wide main window leaves about 860 pixels.
        QVERIFY2(form.minimumSizeHint().width() <= 860, qPrintable(QString::number(form.minimumSizeHint().width())));
    }

    // BitBtn1Click readies the dialog for a new recharge: the three amount fields read 0 and the
    // date reads today. Pressing Enter in an empty Edit1 looks up cards. K002 is disabled, so K001
    // is the only match and fills the form with no picker.
    void lookupFillsTheFormAndAmountMovesTheBalance()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", "B1", "张三", "正常", 500, 200.5);
        addCard(db, "K002", "B2", "李四", "禁用", 80);
        TFormxzcz form(*db.data());
        form.BitBtn1Click();
        QCOMPARE(form.Edit3->text(), QStringLiteral("0"));
        QCOMPARE(form.Edit5->text(), QStringLiteral("0"));
        QCOMPARE(form.Edit7->text(), QStringLiteral("0"));
        QCOMPARE(form.Edit8->text(), QStringLiteral("2024-03-15"));

        // Enter in the empty number field: the one card in state "正常".
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QCOMPARE(form.Edit1->text(), QStringLiteral("K001"));
        QCOMPARE(form.Edit2->text(), QStringLiteral("B1"));
        QCOMPARE(form.Edit6->text(), QStringLiteral("张三"));
        QCOMPARE(form.Edit4->text(), QStringLiteral("139K001"));
        // Balance 500 recharged - 200.5 spent = 299.5. Edit7 is the balance after the amount, here
        // 299.5 + 0.
        QCOMPARE(form.Edit3->text(), QStringLiteral("299.5"));
        QCOMPARE(form.Edit7->text(), QStringLiteral("299.5"));
        // A single match fills the form with no message box and no picker dialog.
        QVERIFY(desk.shown.isEmpty());
        // Edit7 follows the amount as it is typed: 299.5 + 100 = 399.5.
        QTest::keyClicks(form.Edit5, "100");
        QCOMPARE(form.Edit5->text(), QStringLiteral("100"));
        QCOMPARE(form.Edit7->text(), QStringLiteral("399.5"));

        // The expected 0100 shows a 0 left in the field ahead of the typed digits, while the
        // letters a and x are dropped. 0100 counts as 100, so Edit7 stays at 399.5.
        form.Edit5->clear();
        QTest::keyClicks(form.Edit5, "1a0x0");
        QCOMPARE(form.Edit5->text(), QStringLiteral("0100"));
        QCOMPARE(form.Edit7->text(), QStringLiteral("399.5"));
        // A lone minus sign is not yet a number, so Edit7 keeps its last value. -0.5 is a number
        // and gives 299.5 - 0.5 = 299.
        form.Edit5->setText("-");
        QCOMPARE(form.Edit7->text(), QStringLiteral("399.5"));
        form.Edit5->setText("-0.5");
        QCOMPARE(form.Edit7->text(), QStringLiteral("299"));
    }

    // A card in state 禁用 is not found even by its exact number. Only the no-card message shows,
    // the serial stays empty and the picker dataset qdcty is left closed.
    void lookupFindsNoDisabledCard()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K002", "B2", "李四", "禁用", 80);
        TFormxzcz form(*db.data());
        form.BitBtn1Click();
        form.Edit1->setText("K002");
        form.BitBtn4Click();
        QCOMPARE(desk.texts(), QStringList{recharge::noCardMessage()});
        QCOMPARE(form.Edit2->text(), QString());
        QVERIFY(!db.data()->qdcty->isOpen());
    }

    void lookupWithSeveralCardsUsesThePicker_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("second row chosen") << true;
        QTest::newRow("picker closed") << false;
    }
    // Typing 张 matches both cards, so BitBtn4Click opens the TFormdcbkxx picker over qdcty. The
    // handler records its row count and moves to row 1, card K002. Accepting fills serial B2 and
    // balance 200. Closing the picker leaves the serial empty and Edit3 at 0. Either way qdcty is
    // closed afterwards.
    void lookupWithSeveralCardsUsesThePicker()
    {
        QFETCH(bool, accept);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", "B1", "张三", "正常", 100);
        addCard(db, "K002", "B2", "张四", "正常", 200);
        int pickerRows = -1;
        // Only the picker is driven; any other dialog is rejected.
        desk.dialogHandler = [&](QDialog *dialog) {
            if (!qobject_cast<TFormdcbkxx *>(dialog))
                return int(QDialog::Rejected);
            pickerRows = db.data()->qdcty->count();
            db.data()->qdcty->setCurrentRow(1);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        TFormxzcz form(*db.data());
        form.BitBtn1Click();
        form.Edit1->setText("张");
        form.BitBtn4Click();
        QCOMPARE(pickerRows, 2);
        QCOMPARE(form.Edit2->text(), accept ? QStringLiteral("B2") : QString());
        QCOMPARE(form.Edit3->text(), accept ? QStringLiteral("200") : QStringLiteral("0"));
        QVERIFY(!db.data()->qdcty->isOpen());
    }

    // The recharge dialog is opened from the list's BitBtn2Click, and FakeDesktop passes it to
    // dialogHandler. The handler looks up K001, enters 100 and a remark, saves with BitBtn2Click,
    // checks that the form was reset for the next recharge, and rejects to close the dialog. Only
    // then does the list refresh.
    void saveRechargesResetsAndRefreshesTheList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        db.data()->CurrentUserName = QStringLiteral("收费员");
        addCard(db, "K001", "B1", "张三", "正常", 500, 200);
        // A row for another card is there first, so the new recharge must come in as the second
        // row.
        addRecharge(db, "K000", QDate(2024, 3, 1), 5);
        TFormczgl list(*db.data());
        list.show();
        // Before the dialog runs, only the K000 row is listed.
        QCOMPARE(db.data()->qkty->count(), 1);
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFormxzcz *>(dialog);
            if (!form)
                return int(QDialog::Rejected);
            form->Edit1->setText("K001");
            form->BitBtn4Click();
            form->Edit5->setText("100");
            form->Memo1->setPlainText("现金充值");
            form->BitBtn2Click();
            // Reset for the next recharge.
            for (QLineEdit *e : {form->Edit1, form->Edit2, form->Edit6, form->Edit4})
                [&] { QCOMPARE(e->text(), QString()); }();
            // QCOMPARE ends the function it is in with a plain return when it fails. The checks
            // sit inside lambdas so that return never reaches the handler, which must return an
            // int.
            [&] {
                QCOMPARE(form->Edit3->text(), QStringLiteral("0"));
                QCOMPARE(form->Edit5->text(), QStringLiteral("0"));
                QCOMPARE(form->Edit7->text(), QStringLiteral("0"));
                QCOMPARE(form->Memo1->toPlainText(), QString());
                QCOMPARE(form->Edit8->text(), QStringLiteral("2024-03-15"));
            }();
            return int(QDialog::Rejected);
        };
        // After the dialog closes, the list is read again and its current row is the new recharge.
        list.BitBtn2Click();
        QCOMPARE(desk.texts(), QStringList{"充值成功！"});
        // Totals are recharged, spent and balance: 500 + 100 = 600, 200, and 600 - 200 = 400.
        QCOMPARE(cardaccounts::totals(db, "K001"), (cardaccounts::Totals{600, 200, 400}));
        const Dataset &rows = *db.data()->qkty;
        QCOMPARE(rows.count(), 2);
        QCOMPARE(rows.currentRow(), 1);
        QCOMPARE(rows.text("tjkh"), QStringLiteral("K001"));
        // The stored row records the balance before, 500 - 200 = 300, and after, 300 + 100 = 400,
        // with the current user as operator and the memo as remark.
        QCOMPARE(rows.number("kyye"), 300.0);
        QCOMPARE(rows.number("kxye"), 400.0);
        QCOMPARE(rows.text("czy"), QStringLiteral("收费员"));
        QCOMPARE(rows.text("bzsm"), QStringLiteral("现金充值"));
    }

    void saveRefusedForCardDisabledOrChangedAfterLookup_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("card disabled meanwhile") << "disable"
                                                 << "请先进行新卡登记(没有查询到您需要的信息)！";
        QTest::newRow("number typed over") << "retype"
                                           << "查询到的体检卡已改变（卡号、卡编号或姓名已不是“K009”、“B1”、“张三”，"
                                              "或卡已不存在），本次充值没有保存！请重新查询体检卡后再充值。";
    }
    // K001 is looked up and 100 entered. Then either the card is disabled in the table, or Edit1
    // is typed over with K009, another card with the same serial and holder. Each save is refused
    // with its message. No recharge row is written, neither card's totals move, and the typed
    // amount stays for a retry.
    void saveRefusedForCardDisabledOrChangedAfterLookup()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", "B1", "张三", "正常", 500);
        addCard(db, "K009", "B1", "张三", "正常", 50);
        TFormxzcz form(*db.data());
        form.BitBtn1Click();
        form.Edit1->setText("K001");
        form.BitBtn4Click();
        form.Edit5->setText("100");
        // The update goes through this desk's own connection, straight into t_fkb, without the
        // form knowing.
        if (change == "disable")
            sql::exec(db.main(), "update t_fkb set lb='禁用' where tjkh='K001'");
        else
            form.Edit1->setText("K009");
        form.BitBtn2Click();
        QCOMPARE(desk.texts(), QStringList{message});
        QCOMPARE(recharges(db), 0);
        // Totals are recharged, spent and balance, unchanged from how the cards were added.
        QCOMPARE(cardaccounts::totals(db, "K001"), (cardaccounts::Totals{500, 0, 500}));
        QCOMPARE(cardaccounts::totals(db, "K009"), (cardaccounts::Totals{50, 0, 50}));
        QCOMPARE(form.Edit5->text(), QStringLiteral("100"));
    }

    // The form looked up 张三's new card K1/B1; another desk acts before its 保存. The
    // recharge goes to the card looked up while it still carries the number, serial and
    // holder shown, and to no other card.
    void saveCreditsTheCardLookedUp_data()
    {
        QTest::addColumn<QString>("lookup"); // the text looked up; "张" goes through the picker
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("查询到的体检卡已改变（卡号、卡编号或姓名已不是“K1”、“B1”、“张三”，"
                                               "或卡已不存在），本次充值没有保存！请重新查询体检卡后再充值。");
        QTest::newRow("nothing") << "K1"
                                 << ""
                                 << "充值成功！";
        QTest::newRow("nothing, picked") << "张"
                                         << ""
                                         << "充值成功！";
        QTest::newRow("renumbered K2, K1 issued to 李四 with serial B1") << "K1"
                                                                         << "renumber reissue" << changed;
        QTest::newRow("the same, picked") << "张"
                                          << "renumber reissue" << changed;
        QTest::newRow("K1/B1 issued to another 张三") << "K1"
                                                      << "renumber reissue 张三" << changed;
        QTest::newRow("renumbered K2") << "K1"
                                       << "renumber" << changed;
        QTest::newRow("holder corrected") << "K1"
                                          << "rename" << changed;
        QTest::newRow("disabled") << "K1"
                                  << "disable"
                                  << "请先进行新卡登记(没有查询到您需要的信息)！";
    }
    // K1 starts with nothing and K5 with 70 as a control. The picker handler accepts only when it
    // can locate K1 in qdcty, so a lookup of 张 reaches the same card as typing K1. Between lookup
    // and save a second desk renumbers K1 to K2/B2, may issue a new K1/B1, corrects the holder or
    // disables the card. Only when nothing changed is the 500 credited, and only to the row looked
    // up.
    void saveCreditsTheCardLookedUp()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K1", "B1", "张三", "正常");
        addCard(db, "K5", "B5", "张五", "正常", 70);
        // The card is followed by iid, because after a renumber the number K1 can belong to a
        // different row.
        const qint64 k1 = sql::scalar(db.main(), "select iid from t_fkb where tjkh='K1'").toLongLong();
        desk.dialogHandler = [&](QDialog *dialog) {
            if (!qobject_cast<TFormdcbkxx *>(dialog))
                return int(QDialog::Rejected);
            return int(db.data()->qdcty->locate("tjkh", "K1") ? QDialog::Accepted : QDialog::Rejected);
        };
        TFormxzcz form(*db.data());
        form.BitBtn1Click();
        form.Edit1->setText(lookup);
        form.BitBtn4Click();
        QCOMPARE(form.Edit1->text(), QStringLiteral("K1"));
        form.Edit5->setText("500");

        auto other = db.secondDesk();
        if (meanwhile.startsWith("renumber")) {
            // modifyCard is given the card's fields as shown and as typed. Only the number, serial
            // and issue date differ.
            cards::CardFields shown{"K1", "B1", "张三", "", "139K1", "30", "男", "", "", ""};
            cards::CardFields typed = shown;
            typed.tjkh = "K2";
            typed.kbh = "B2";
            typed.bkrq = "2024-03-01";
            cards::modifyCard(*other, k1, shown, typed);
            if (meanwhile.contains("reissue")) {
                // A reissue to 张三 makes a new row with the very number, serial and holder the form
                // shows, so only the iid tells the two apart. That save must still be refused.
                const QString holder = meanwhile.endsWith("张三") ? "张三" : "李四";
                cards::issueCard(other->main(), {"K1", "B1", holder, "", "", "", "", "2024-03-15", "", ""});
            }
        } else if (meanwhile == "rename") {
            sql::exec(other->main(), "update t_fkb set xm='张三丰' where iid=:i", {{":i", k1}});
        } else if (meanwhile == "disable") {
            cards::setCardState(other->main(), cards::ListedCard{k1, "K1", "正常"}, "禁用");
        }
        form.BitBtn2Click();

        QCOMPARE(desk.texts(), QStringList{message});
        // Only the rows with nothing done meanwhile save, whether K1 was typed or picked.
        const bool saved = meanwhile.isEmpty();
        QCOMPARE(recharges(db), saved ? 1 : 0);
        QCOMPARE(sql::number(db.main(), "select zczje from t_fkb where iid=:i", {{":i", k1}}), saved ? 500.0 : 0.0);
        QCOMPARE(sql::number(db.main(), "select ye from t_fkb where iid=:i", {{":i", k1}}), saved ? 500.0 : 0.0);
        // The sum runs over all cards, so a credit to the wrong row would show: 500 + 70 = 570
        // when saved, otherwise K5's 70 alone.
        QCOMPARE(sql::number(db.main(), "select sum(zczje) from t_fkb"), saved ? 570.0 : 70.0);
        if (saved) {
            QSqlQuery q = sql::exec(db.main(), "select tjkh, kbh, xm, kyye, czje, kxye from t_czb");
            QVERIFY(q.next());
            // The recharge row carries the looked-up card's number, serial and holder. Column 5 is
            // kxye, 0 + 500.
            QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(), QStringLiteral("K1B1张三"));
            QCOMPARE(sql::toDouble(q.value(5)), 500.0);
        } else {
            // The form keeps what was typed, for the card to be looked up again.
            QCOMPARE(form.Edit5->text(), QStringLiteral("500"));
        }
    }

    void saveAsksForRequiredFields_data()
    {
        QTest::addColumn<QString>("tjkh");
        QTest::addColumn<QString>("kbh");
        QTest::addColumn<QString>("czrq");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << ""
                                << ""
                                << ""
                                << "体检卡号不能为空！";
        QTest::newRow("serial") << "K001"
                                << ""
                                << ""
                                << "卡编号不能为空！";
        QTest::newRow("date") << "K001"
                              << "B1"
                              << ""
                              << "充值日期不能为空！";
    }
    // The fields are checked in the order number, serial, date. Each row fills the fields before
    // the one left empty, so exactly that message shows and nothing is saved.
    void saveAsksForRequiredFields()
    {
        QFETCH(QString, tjkh);
        QFETCH(QString, kbh);
        QFETCH(QString, czrq);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", "B1", "张三", "正常", 500);
        TFormxzcz form(*db.data());
        form.BitBtn1Click();
        form.Edit1->setText(tjkh);
        form.Edit2->setText(kbh);
        form.Edit8->setText(czrq);
        form.BitBtn2Click();
        QCOMPARE(desk.texts(), QStringList{message});
        QCOMPARE(recharges(db), 0);
    }

    void deleteAsksAndReversesRoundedAmount_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // The card has 510.125 recharged, and the recharge row 10.125. Delete must show exactly one
    // box, a question with that title and text. On yes, the row leaves the table and the list, and
    // zczje drops to 500.005. That takes off 10.12, the amount rounded to two places, not 10.125.
    // On no, nothing changes.
    void deleteAsksAndReversesRoundedAmount()
    {
        QFETCH(bool, yes);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        // Both amounts have three decimals so that the rounding of the reversed amount shows.
        addCard(db, "K001", "B1", "张三", "正常", 510.125, 0);
        addRecharge(db, "K001", QDate(2024, 3, 15), 10.125);
        TFormczgl form(*db.data());
        form.show();
        desk.answers = {yes};
        form.BitBtn3Click();
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Question);
        QCOMPARE(desk.shown.first().title, QStringLiteral("询问"));
        QCOMPARE(desk.shown.first().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(recharges(db), yes ? 0 : 1);
        QCOMPARE(db.data()->qkty->count(), yes ? 0 : 1);
        QCOMPARE(cardaccounts::totals(db, "K001").zczje, yes ? 500.005 : 510.125);
    }

    // The list was read before another desk deleted the recharge, or before sheets spent it.
    void deleteRefusedSaysWhy_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted elsewhere") << "delete from t_czb"
                                           << "这条充值记录已被其他收费台删除！";
        QTest::newRow("spent") << "update t_fkb set zxhje=30, ye=zczje-30"
                               << "体检卡“K001”的卡中余额20少于要删除的充值50，充值记录不能删除！"
                                  "要删除它，请先删除用这张卡扣费的体检单。";
    }
    // The list is read while the card holds 50 and the recharge is 50. The second desk then
    // deletes the row, or spends 30 so that only 20 is left. After answering yes, the message must
    // say which, and the card's totals must stay as they were after the change.
    void deleteRefusedSaysWhy()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", "B1", "张三", "正常", 50, 0);
        addRecharge(db, "K001", QDate(2024, 3, 15), 50);
        TFormczgl form(*db.data());
        form.show();
        QCOMPARE(db.data()->qkty->count(), 1);
        auto other = db.secondDesk();
        // The statement runs on the other desk's connection, so this desk's list still shows the
        // old row.
        sql::exec(other->main(), meanwhile);
        const cardaccounts::Totals before = cardaccounts::totals(db, "K001");
        desk.answers = {true};
        form.BitBtn3Click();
        QCOMPARE(desk.texts(), (QStringList{"您确定要删除你选择的这条记录吗？", message}));
        QCOMPARE(cardaccounts::totals(db, "K001"), before);
    }

    // With no rows, delete asks nothing and export asks for no file.
    void deleteAndExportDoNothingOnEmptyList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormczgl form(*db.data());
        form.show();
        form.BitBtn3Click();
        form.BitBtn4Click();
        QVERIFY(desk.shown.isEmpty());
        QVERIFY(desk.fileRequests.isEmpty());
    }

    // FakeDesktop answers the save-file request with this path and the third export filter. The
    // file must exist and exactly one file request must be made.
    void exportWritesTheList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addRecharge(db, "K001", QDate(2024, 3, 15), 10);
        TFormczgl form(*db.data());
        form.show();
        const QString path = db.folder() + "/充值.csv";
        // files holds the answer given to the form's file request.
        desk.files = {{path, exportGridFilters().at(2)}};
        form.BitBtn4Click();
        QVERIFY(QFile::exists(path));
        QCOMPARE(desk.fileRequests.size(), 1);
    }

    // Each date field's picker button shows only while that field or the button itself has focus.
    // The window is made active first so that setFocus moves the focus at once.
    void dateButtonsShowWhileTheirFieldHasFocus()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormczgl form(*db.data());
        form.show();
        QApplication::setActiveWindow(&form);
        // Without an active window the focus checks below would not see focus move.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.BitBtn7->isHidden());
        form.Edit3->setFocus();
        QVERIFY(!form.BitBtn7->isHidden());
        form.BitBtn7->setFocus();
        QVERIFY(!form.BitBtn7->isHidden());
        form.Edit1->setFocus();
        QVERIFY(form.BitBtn7->isHidden());
        form.Edit4->setFocus();
        QVERIFY(!form.BitBtn8->isHidden());
        form.Edit1->setFocus();
        QVERIFY(form.BitBtn8->isHidden());

        // The picker's date goes into the field and the focus on to the last date.
        desk.dialogHandler = [](QDialog *) { return int(QDialog::Accepted); };
        // The handler accepts the picker, so today goes into Edit3, BitBtn7 hides and the focus
        // moves to Edit4.
        form.Edit3->setFocus();
        form.BitBtn7Click();
        QCOMPARE(form.Edit3->text(), QStringLiteral("2024-03-15"));
        QVERIFY(form.BitBtn7->isHidden());
        QCOMPARE(QApplication::focusWidget(), form.Edit4);
    }
};

// The forms are widgets, so QTEST_MAIN provides the QApplication they need.
QTEST_MAIN(TestRechargeScreens)
#include "test_recharge_screens.moc"
