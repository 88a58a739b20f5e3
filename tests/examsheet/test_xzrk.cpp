/*
 * Drives the sheet form TFormxzrk as an operator would, by clicks, keys and mouse, against fresh
 * databases, and checks what lands in its fields, in the line dataset qxhmxbd, in t_xhhzb and
 * t_xhmxb and in the card totals. Each test seeds a small centre with seed(), then starts a sheet
 * with ini, or sets Edit2 and clicks ini2 to load the local lines kept under that number. It then
 * looks up a card through Edit9 with BitBtn3 or Enter, fills lines through the item picker or
 * straight into the dataset, and saves with BitBtn6. A FakeDesktop takes the modal dialogs: its
 * dialogHandler answers each picker, mostly through choose(), and it records the messages shown.
 * Concurrency is staged with a second desk connection and with examsheet's before-write hook.
 */
#include "business/examsheet/dcjcxm.h"
#include "business/examsheet/xzrk.h"
#include "platform/db/sql.h"
#include "sheetdata.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

using namespace sheetdata;

namespace {

// The two active cards: K1 starts at totals {500, 200, 300} and K2 at {300, 0, 300}, so both show
// a balance of 300.
const QString K1 = QStringLiteral("8800001");
const QString K2 = QStringLiteral("8800002");

// Cards, price list and doctors of a small centre, operator 01.
void seed(TestDatabases &db)
{
    // CurrentUserName is what a saved sheet records in czy, as keyboardFromCardToSavedSheet
    // checks.
    db.data()->CurrentUserId = QStringLiteral("01");
    db.data()->CurrentUserName = QStringLiteral("收费员甲");
    addCard(db.main(), {K1, "A001", "张三", 500, 200, "正常", "13900001111"});
    addCard(db.main(), {K2, "A002", "李四", 300, 0, "正常", "13900002222"});
    // This card has lb 禁用, so looking it up gives the same message as no match at all.
    addCard(db.main(), {"8800003", "A003", "王五", 100, 0, "禁用"});
    addItem(db.main(), "血常规", "xcg", 35);
    addItem(db.main(), "胸透", "xt", 30);
    // The picker lists the three items as 入职体检套餐, 胸透, 血常规 in rows 0, 1 and 2, the order the item
    // search returns; that is why choose(2) means 血常规 below.
    addItem(db.main(), "入职体检套餐", "rztjtc", 120, "是套餐");
    // Added in this order, yet the form lists them as 李医生, 王医生, 张医生.
    for (const char *doctor : {"张医生", "王医生", "李医生"})
        addDoctor(db.main(), doctor);
}

// Picks row `row` of the picker by the mouse's route: select, "确定"; -1 is "返回".
std::function<int(QDialog *)> choose(int row, const QString &search = QString(), bool searchFirst = false)
{
    return [=](QDialog *dialog) {
        auto *picker = qobject_cast<LookupPicker *>(dialog);
        if (!picker)
            return int(QDialog::Rejected);
        if (searchFirst) {
            picker->Edit1->setText(search);
            picker->BitBtn3->click();
        }
        if (row < 0) {
            picker->BitBtn2->click();
        } else {
            picker->dbgrid1->setCurrentIndex(picker->dbgrid1->model()->index(row, 0));
            picker->BitBtn1->click();
        }
        return picker->result();
    };
}

// Only tests that depend on focus or key routing show the form; false means the window never
// became active.
bool showForm(TFormxzrk &form)
{
    form.show();
    return QTest::qWaitForWindowActive(&form);
}

// Grid columns as these tests use them: 0 the item, 1 the price, 2 the quantity, 3 the amount.
QModelIndex at(TFormxzrk &form, int row, int column)
{
    return form.DBGrid1->model()->index(row, column);
}

} // namespace

class TestXzrk : public QObject {
    Q_OBJECT

private slots:
    // Each test makes its own fresh databases, so no slot sees another's data.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void newSheet()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        // With TJ240315010041 stored, the new sheet must be numbered TJ240315010042: the number
        // continues from the stored one.
        sql::exec(db.main(), "insert into t_xhhzb (djh) values ('TJ240315010041')");
        // A local line under another number; none of the new sheet's lines may show it.
        sql::exec(db.local(), "insert into t_xhmxb (djh, xmmc, sl) values ('OLD', '旧行', 1)");
        TFormxzrk form(*db.data());
        form.ini->click();
        QCOMPARE(form.Edit1->text(), QStringLiteral("2024-03-15"));
        QCOMPARE(form.Edit2->text(), QStringLiteral("TJ240315010042"));
        QVERIFY(!form.isEditingStoredSheet());
        const Dataset &lines = *db.data()->qxhmxbd;
        // A new sheet offers 50 blank lines, all under its own number, with no quantity, date or
        // item.
        QCOMPARE(lines.count(), 50);
        for (int r = 0; r < lines.count(); ++r) {
            QCOMPARE(lines.value(r, "djh").toString(), QStringLiteral("TJ240315010042"));
            QVERIFY(lines.value(r, "sl").isNull());
            QVERIFY(lines.value(r, "drq").isNull());
            QCOMPARE(lines.value(r, "xmmc").toString(), QString());
        }
        for (QLineEdit *e : {form.Edit26, form.Edit27, form.Edit28, form.Edit29, form.Edit30, form.Edit31})
            QCOMPARE(e->text(), QStringLiteral("0"));
        QStringList doctors;
        for (int i = 0; i < form.ComboBox1->count(); ++i)
            doctors << form.ComboBox1->itemText(i);
        // The doctors come sorted, not in the order seed added them, and none is preselected.
        QCOMPARE(doctors, (QStringList{"李医生", "王医生", "张医生"}));
        QCOMPARE(form.ComboBox1->currentText(), QString());
        QVERIFY(fake.shown.isEmpty());
    }

    void cardLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pick");
        QTest::addColumn<bool>("pickerShown");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("balanceAfter");
        QTest::addColumn<QString>("message");
        // Both a number with no match and the disabled card leave no card and show this message.
        const QString none = QStringLiteral("请先进行新卡登记(没有查询到您需要的信息)！");
        // balanceAfter is the card's balance less the 50 typed as deduction: 300 - 50 = 250 for
        // either K1 or K2, and 0 - 50 = -50 with no card.
        QTest::newRow("one match") << "8800001" << -1 << false << K1 << "张三"
                                   << "250"
                                   << "";
        // 2222 is only part of K2's phone 13900002222, and still finds the one card without a
        // picker.
        QTest::newRow("by phone") << "2222" << -1 << false << K2 << "李四"
                                  << "250"
                                  << "";
        // 88000 starts all three numbers, but 8800003 is 禁用, so the picker opens with 2 rows.
        QTest::newRow("several, second chosen") << "88000" << 1 << true << K2 << "李四"
                                                << "250"
                                                << "";
        // 返回 leaves the typed 88000 in Edit9 and fills no card.
        QTest::newRow("several, 返回") << "88000" << -1 << true << "88000"
                                       << ""
                                       << "-50"
                                       << "";
        QTest::newRow("no match") << "7700" << -1 << false << "7700"
                                  << ""
                                  << "-50" << none;
        QTest::newRow("disabled card") << "8800003" << -1 << false << "8800003"
                                       << ""
                                       << "-50" << none;
    }
    void cardLookup()
    {
        QFETCH(QString, text);
        QFETCH(int, pick);
        QFETCH(bool, pickerShown);
        QFETCH(QString, card);
        QFETCH(QString, holder);
        QFETCH(QString, balanceAfter);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        // Holds qdcty's row count at the moment a picker opens; -1 means no picker opened.
        int pickerRows = -1;
        const auto choice = choose(pick);
        fake.dialogHandler = [&](QDialog *d) {
            pickerRows = db.data()->qdcty->count();
            return choice(d);
        };
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        // A deduction typed before the lookup.
        form.Edit28->setText("50");
        // Enter in Edit9 runs the lookup; in these rows the picker opens only when more than one
        // card matches.
        form.Edit9->setText(text);
        form.Edit9->setFocus();
        QTest::keyClick(form.Edit9, Qt::Key_Return);

        QCOMPARE(pickerRows, pickerShown ? 2 : -1);
        QCOMPARE(fake.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(form.Edit9->text(), card);
        QCOMPARE(form.Edit19->text(), holder);
        QCOMPARE(form.Edit29->text(), balanceAfter);
        // Whatever the outcome, the lookup leaves qdcty closed.
        QVERIFY(!db.data()->qdcty->isOpen());
        // A found card also fills its serial, the balance 300 and the holder's fields, and moves
        // the focus on to the doctor box.
        if (!holder.isEmpty()) {
            QCOMPARE(form.Edit17->text(), card == K1 ? QStringLiteral("A001") : QStringLiteral("A002"));
            QCOMPARE(form.Edit27->text(), QStringLiteral("300"));
            QCOMPARE(form.Edit22->text(), QStringLiteral("男"));
            QCOMPARE(form.Edit23->text(), QStringLiteral("30"));
            QCOMPARE(form.Edit25->text(), QStringLiteral("第一中学"));
            QVERIFY(form.ComboBox1->hasFocus());
        } else {
            QCOMPARE(form.Edit17->text(), QString());
            QCOMPARE(form.Edit27->text(), QStringLiteral("0"));
        }
    }

    // The pickers hand back the row chosen in their grid as a value; "确定" on an empty
    // list hands back an empty card, "返回" nothing.
    void cardPickerHandsBackTheChoice_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("pick");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<double>("balance");
        QTest::newRow("second row") << "88000" << 1 << true << K2 << "李四" << 300.0;
        QTest::newRow("first row") << "88000" << 0 << true << K1 << "张三" << 300.0;
        QTest::newRow("返回") << "88000" << -1 << false << ""
                              << "" << 0.0;
        QTest::newRow("确定 on nothing found") << "7700" << 0 << true << ""
                                               << "" << 0.0;
    }
    void cardPickerHandsBackTheChoice()
    {
        QFETCH(QString, search);
        QFETCH(int, pick);
        QFETCH(bool, chosen);
        QFETCH(QString, card);
        QFETCH(QString, holder);
        QFETCH(double, balance);
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        fake.dialogHandler = choose(pick);
        // No form here: searchCards fills qdcty and the picker is called directly, with no parent
        // widget.
        lookups::searchCards(*db.data(), search);
        // Both cards hand back a balance of 300, from 500 - 200 and 300 - 0; the empty list hands
        // back zero.
        const std::optional<lookups::Card> choice = TFormdcbkxx::pick(*db.data(), nullptr);
        QCOMPARE(choice.has_value(), chosen);
        if (!choice)
            return;
        QCOMPARE(choice->tjkh, card);
        QCOMPARE(choice->xm, holder);
        QCOMPARE(choice->ye, balance);
    }

    void itemEntry_data()
    {
        QTest::addColumn<QString>("how"); // "enter" or "button"
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("price");
        // column is where the grid's cursor must end: 2, the quantity, after any 确定, and 0 when 返回
        // leaves the line untouched.
        QTest::addColumn<int>("column");
        QTest::newRow("Enter, package") << "enter"
                                        << "" << 0 << "入职体检套餐" << QVariant(120.0) << 2;
        QTest::newRow("ellipsis button") << "button"
                                         << "" << 1 << "胸透" << QVariant(30.0) << 2;
        // XCG in capitals finds 血常规 by its pyzjh xcg.
        QTest::newRow("searched by mnemonic") << "enter"
                                              << "XCG" << 0 << "血常规" << QVariant(35.0) << 2;
        QTest::newRow("返回 leaves the line") << "enter"
                                              << "" << -1 << "" << QVariant() << 0;
        // none matches no item; 确定 on the empty list still writes the line, with an empty item and
        // a price of 0.
        QTest::newRow("确定 on nothing found") << "enter"
                                               << "none" << 0 << "" << QVariant(0.0) << 2;
    }
    void itemEntry()
    {
        QFETCH(QString, how);
        QFETCH(QString, search);
        QFETCH(int, pick);
        QFETCH(QString, item);
        QFETCH(QVariant, price);
        QFETCH(int, column);
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        int listed = -1;
        // A search is typed inside the picker only for rows that give one, and after the handler
        // has taken the count.
        const auto choice = choose(pick, search, !search.isEmpty());
        fake.dialogHandler = [&](QDialog *d) {
            listed = db.data()->qdcty->count();
            return choice(d);
        };
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        form.DBGrid1->setFocus();
        form.DBGrid1->setCurrentIndex(at(form, 3, 0));
        if (how == "enter") {
            QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        } else {
            const QRect cell = form.DBGrid1->visualRect(at(form, 3, 0));
            // A click 8 pixels inside the right edge of the item cell lands on the cell's button;
            // QTRY_VERIFY waits until the handler has run.
            QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {},
                              QPoint(cell.right() - 8, cell.center().y()));
            QTRY_VERIFY(listed >= 0);
        }

        QCOMPARE(listed, 3); // every item and package, before any search
        const Dataset &lines = *db.data()->qxhmxbd;
        QCOMPARE(lines.value(3, "xmmc").toString(), item);
        if (price.isValid())
            QCOMPARE(lines.value(3, "dj").toDouble(), price.toDouble());
        else
            QVERIFY(lines.value(3, "dj").isNull());
        // A pick sets item and price only; the quantity stays null until typed.
        QVERIFY(lines.value(3, "sl").isNull());
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 3, column));
        // The picker's rows live in qdcty, which is closed again once it returns.
        QVERIFY(!db.data()->qdcty->isOpen());
        QVERIFY(fake.shown.isEmpty());
    }

    void quantityPostsTheLine()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        fake.dialogHandler = choose(2); // 血常规, 35
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        // After the pick the cursor waits on the quantity of row 0.
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 0, 2));
        // A digit opens the cell's editor, so the focus leaves the grid.
        QTest::keyClick(form.DBGrid1, Qt::Key_2);
        QVERIFY(QApplication::focusWidget() != form.DBGrid1);
        // Enter in the editor commits 2, posts the line and moves to the next line's item. The
        // amount is 35 × 2 = 70, the total 70, and the change 0 - (70 - 0) = -70 with nothing
        // deducted or paid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(form.DBGrid1->currentIndex(), at(form, 1, 0));
        QCOMPARE(sql::number(db.local(), "select je from t_xhmxb where xmmc='血常规'"), 70.0);
        QCOMPARE(form.Edit26->text(), QStringLiteral("70"));
        QCOMPARE(form.Edit31->text(), QStringLiteral("-70"));
        // Enter on the price column goes to the quantity; on the amount to the next line.
        form.DBGrid1->setCurrentIndex(at(form, 1, 1));
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 1, 2));
        // Row 49 is the last line: Enter on its amount returns to column 0 of the same row, as
        // there is no line after it.
        form.DBGrid1->setCurrentIndex(at(form, 49, 3));
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 49, 0));
    }

    void emptyPriceList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        bool pickerShown = false;
        fake.dialogHandler = [&](QDialog *) {
            pickerShown = true;
            return int(QDialog::Rejected);
        };
        TFormxzrk form(*db.data());
        form.ini->click();
        form.DBGrid1->setCurrentIndex(at(form, 0, 0));
        // No seed means no items, so Enter on an item cell shows the message, opens no picker and
        // leaves the cursor where it was.
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        QCOMPARE(fake.texts(), QStringList{"没有查询到您需要的记录！"});
        QVERIFY(!pickerShown);
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 0, 0));
    }

    void moneyFields()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.ini->click();
        // Edit29 follows Edit27 - Edit28 and Edit31 follows Edit30 - (Edit26 - Edit28): here 80 -
        // 80 = 0 and 30 - (100 - 80) = 10.
        form.Edit26->setText("100");
        form.Edit27->setText("80");
        form.Edit28->setText("80");
        form.Edit30->setText("30");
        QCOMPARE(form.Edit29->text(), QStringLiteral("0"));
        QCOMPARE(form.Edit31->text(), QStringLiteral("10"));
        // With 120 deducted: 80 - 120 = -40 and 30 - (100 - 120) = 50.
        form.Edit28->setText("120");
        QCOMPARE(form.Edit29->text(), QStringLiteral("-40"));
        QCOMPARE(form.Edit31->text(), QStringLiteral("50"));
        // Text that is not a number leaves the change as it was.
        form.Edit30->setText("abc");
        QCOMPARE(form.Edit31->text(), QStringLiteral("50"));
        // 0 - (100 - 120) = 20.
        form.Edit30->setText("0");
        QCOMPARE(form.Edit31->text(), QStringLiteral("20"));
        // A cleared deduction reads back as 0, giving 80 - 0 = 80 and 0 - (100 - 0) = -100.
        form.Edit28->clear();
        QCOMPARE(form.Edit28->text(), QStringLiteral("0"));
        QCOMPARE(form.Edit29->text(), QStringLiteral("80"));
        QCOMPARE(form.Edit31->text(), QStringLiteral("-100"));
        // The total from the lines moves the change, not the balance after.
        emit db.data()->scratchTotalChanged("66.7");
        QCOMPARE(form.Edit26->text(), QStringLiteral("66.7"));
        QCOMPARE(form.Edit31->text(), QStringLiteral("-66.7"));
        QCOMPARE(form.Edit29->text(), QStringLiteral("80"));
        QVERIFY(fake.shown.isEmpty());
    }

    void requiredFieldMessages_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("lookup");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Rows follow the order of the checks at save, date, card number, serial, holder name, and
        // each row fills everything checked before its own field.
        QTest::newRow("no date") << "" << false << ""
                                 << "日期不能为空！"
                                 << "Edit1";
        QTest::newRow("no card") << "2024-03-15" << false << ""
                                 << "体检卡号不能为空！"
                                 << "Edit9";
        QTest::newRow("no lookup") << "2024-03-15" << false << "typed only"
                                   << "卡编号不能为空！"
                                   << "Edit17";
        QTest::newRow("card without holder") << "2024-03-15" << true << ""
                                             << "姓名不能为空！"
                                             << "Edit9";
    }
    void requiredFieldMessages()
    {
        QFETCH(QString, date);
        QFETCH(bool, lookup);
        QFETCH(QString, holder);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        // A card with an empty holder name, for the last row.
        addCard(db.main(), {"8800004", "A004", ""});
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        form.Edit1->setText(date);
        if (lookup) {
            form.Edit9->setText("8800004");
            form.BitBtn3->click();
        } else if (!holder.isEmpty()) {
            form.Edit9->setText(K1);
        }
        // Messages from the lookup are dropped, so only the save's one message is compared.
        fake.clear();
        form.BitBtn6->click();
        QCOMPARE(fake.texts(), QStringList{message});
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
    }

    void savedNewSheetStartsTheNext()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        const QString number = form.Edit2->text();
        form.Edit9->setText(K1);
        form.BitBtn3->click();
        Dataset &lines = *db.data()->qxhmxbd;
        form.DBGrid1->setCurrentIndex(at(form, 0, 2));
        // The line is written into the dataset directly, with the cursor on its quantity.
        lines.setValue(0, "xmmc", "血常规");
        lines.setValue(0, "dj", 35.0);
        lines.setValue(0, "sl", 2.0);
        // Unposted: the save posts it.
        QCOMPARE(lines.pendingRow(), 0);
        form.Edit28->setText("70");
        form.BitBtn6->click();
        QVERIFY(fake.shown.isEmpty());
        // zje is the line's 35 × 2 = 70 and kxje the balance left, 300 - 70 = 230, so K1's totals
        // move to {500, 270, 230}.
        QCOMPARE(sql::number(db.main(), "select zje from t_xhhzb where djh=:d", {{":d", number}}), 70.0);
        QCOMPARE(sql::number(db.main(), "select kxje from t_xhhzb where djh=:d", {{":d", number}}), 230.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb where djh=:d", {{":d", number}}), 1.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 270, 230}));
        // The form is ready for the next sheet: the number's last four characters count on and the
        // 50 lines are blank again.
        QCOMPARE(form.Edit2->text(), number.left(10) + "0002");
        QCOMPARE(lines.count(), 50);
        QCOMPARE(form.Edit9->text(), QString());
        QCOMPARE(form.Edit26->text(), QStringLiteral("0"));
        QVERIFY(form.isVisible());
    }

    // After the look-up another desk renumbered the card and issued its number to a holder
    // of the same name: the save charges neither card and asks for a new look-up.
    void cardChangedSinceTheLookUp()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        form.Edit9->setText(K1);
        form.BitBtn3->click();
        QCOMPARE(form.Edit19->text(), QStringLiteral("张三"));
        // A second connection acts as another desk: it renumbers K1's row, then issues K1 again to
        // a new card with the same serial and name and nothing used.
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        sql::exec(other->main(), "update t_fkb set tjkh='8800091', kbh='A091' where tjkh=:k", {{":k", K1}});
        addCard(other->main(), {K1, "A001", "张三", 500, 0});
        Dataset &lines = *db.data()->qxhmxbd;
        lines.setValue(0, "xmmc", "血常规");
        lines.setValue(0, "dj", 35.0);
        lines.setValue(0, "sl", 2.0);
        form.Edit28->setText("70");
        // Number, serial and name of the new card all equal what was looked up, yet the save is
        // refused and neither card moves.
        form.BitBtn6->click();
        QCOMPARE(fake.texts(), QStringList{"体检卡“8800001”（卡编号“A001”，姓名“张三”）查询之后已被其他收费台修改，"
                                           "体检单没有保存！请重新查询体检卡。"});
        QCOMPARE(totals(db.main(), "8800091"), (Totals{500, 200, 300}));
        QCOMPARE(totals(db.main(), K1), (Totals{500, 0, 500}));
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(form.Edit9->text(), K1);
        // Looked up again, the sheet is charged to the card that carries the number now.
        form.BitBtn3->click();
        form.BitBtn6->click();
        QCOMPARE(totals(db.main(), K1), (Totals{500, 70, 430}));
        QCOMPARE(totals(db.main(), "8800091"), (Totals{500, 200, 300}));
    }

    // The local file refuses the post of the line being edited (full disk, read-only or
    // locked file): the save stops with the file's message, nothing is stored or charged,
    // and the form keeps what was typed.
    void refusedLinePostStopsTheSave()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        const QString number = form.Edit2->text();
        form.Edit9->setText(K1);
        form.BitBtn3->click();
        Dataset &lines = *db.data()->qxhmxbd;
        form.DBGrid1->setCurrentIndex(at(form, 0, 2));
        lines.setValue(0, "xmmc", "血常规");
        lines.setValue(0, "dj", 35.0);
        lines.setValue(0, "sl", 2.0);
        // The trigger fails every update of a local line with SQLite's full-disk text; posting the
        // edited line, which already exists among the 50 rows, is such an update.
        QVERIFY(QSqlQuery(db.local())
                    .exec("create trigger refuse_line before update on t_xhmxb"
                          " begin select raise(abort, 'database or disk is full'); end"));
        form.Edit28->setText("70");
        form.BitBtn6->click();
        // The file's own text is reported once, and nothing reaches t_xhhzb, t_xhmxb or the card.
        QCOMPARE(fake.texts().size(), 1);
        QVERIFY2(fake.texts().first().contains("database or disk is full"), qPrintable(fake.texts().first()));
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 0.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
        QCOMPARE(form.Edit2->text(), number);
        QCOMPARE(form.Edit9->text(), K1);
        QCOMPARE(form.Edit28->text(), QStringLiteral("70"));
        QVERIFY(form.isVisible());
    }

    void editedSheetIsReplacedAndCloses()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        const QString number = QStringLiteral("TJ240301010007");
        {
            // The first form lives in its own block, so it is destroyed before a second form edits
            // the stored sheet.
            TFormxzrk first(*db.data());
            first.ini->click();
            first.Edit2->setText(number);
            // The lines go into the local table under the number before ini2, which reads them
            // back for that number.
            fillScratch(db.local(), number, {{"血常规", 2.0, 35.0}});
            // ini2 puts the form into editing a stored sheet although t_xhhzb does not hold the
            // number.
            first.ini2->click();
            first.Edit9->setText(K1);
            first.BitBtn3->click();
            first.Edit26->setText("70");
            first.Edit28->setText("70");
            // Opened for editing but no longer stored (deleted meanwhile from another desk):
            // refused, nothing stored, the form stays as typed.
            first.BitBtn6->click();
            QCOMPARE(fake.texts().size(), 1);
            QVERIFY2(fake.texts().first().contains("体检单TJ240301010007已被其他收费台删除或重新保存"),
                     qPrintable(fake.texts().first()));
            QVERIFY(first.result() != QDialog::Accepted);
            QVERIFY(first.isEditingStoredSheet());
            QCOMPARE(first.Edit2->text(), number);
            QCOMPARE(first.Edit28->text(), QStringLiteral("70"));
            QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        }
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));

        // The stored sheet the charge list opens.
        fillScratch(db.local(), number, {{"血常规", 2.0, 35.0}});
        examsheet::Sheet stored;
        stored.date = "2024-03-01";
        stored.number = number;
        stored.cardNo = K1;
        stored.serial = "A001";
        stored.name = "张三";
        stored.total = "70";
        stored.deduction = "70";
        // The sheet is stored through trySave, without a form, charging K1 70: {500, 270, 230}.
        QCOMPARE(int(trySave(*db.data(), stored, false).status), int(Outcome::Saved));
        QCOMPARE(totals(db.main(), K1), (Totals{500, 270, 230}));

        // As the charge list edits it: scratch lines, number, re-read, stored header.
        fake.clear();
        // The edit brings two lines, 35 + 30 = 65, and moves the sheet from K1 to K2.
        fillScratch(db.local(), number, {{"血常规", 1.0, 35.0}, {"胸透", 1.0, 30.0}});
        TFormxzrk form(*db.data());
        form.Edit2->setText(number);
        form.ini2->click();
        form.setStoredIid(examsheet::storedIid(*db.data(), number));
        QVERIFY(form.isEditingStoredSheet());
        QCOMPARE(form.Edit2->text(), number);
        QCOMPARE(db.data()->qxhmxbd->count(), 50);
        form.Edit1->setText("2024-03-01");
        form.Edit9->setText(K2);
        form.Edit17->setText("A002");
        form.Edit19->setText("李四");
        form.Edit26->setText("65");
        form.Edit27->setText("300");
        form.Edit28->setText("65");
        // Saving the edit replaces the stored sheet: K1's 70 is given back to {500, 200, 300}, K2
        // is charged 65 to {300, 65, 235}, two lines replace the one, and the form ends accepted
        // with its lines closed.
        form.BitBtn6->click();
        QCOMPARE(fake.texts(), QStringList{"修改成功！"});
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!db.data()->qxhmxbd->isOpen());
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 65, 235}));
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb where djh=:d", {{":d", number}}), 2.0);
        QCOMPARE(sql::toDate(sql::scalar(db.main(), "select drq from t_xhhzb where djh=:d", {{":d", number}})),
                 QDate(2024, 3, 1));
    }

    void refillWhileEditingStartsANewSheet()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.Edit2->setText("TJ240301010007");
        form.ini2->click();
        // BitBtn4 drops the edit and starts a new sheet; with nothing stored, its number ends
        // 0001.
        form.BitBtn4->click();
        QVERIFY(!form.isEditingStoredSheet());
        QCOMPARE(form.Edit2->text(), QStringLiteral("TJ240315010001"));
    }

    void closesAsAnMdiChild_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("返回") << true;
        QTest::newRow("the window's close") << false;
    }
    void closesAsAnMdiChild()
    {
        QFETCH(bool, byButton);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        QMdiArea area;
        auto *form = new TFormxzrk(*db.data());
        // The form deletes itself on close; the QPointer shows when its sub-window goes too.
        form->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *window = area.addSubWindow(form);
        area.show();
        window->show();
        form->ini->click();
        QVERIFY(db.data()->qxhmxbd->isOpen());
        QPointer<QMdiSubWindow> guard(window);
        if (byButton)
            form->BitBtn9->click();
        else
            window->close();
        // Deletion comes through the event loop, so QTRY waits for it; the form must also close
        // qxhmxbd and leave no sub-window.
        QTRY_VERIFY(!guard);
        QVERIFY(!db.data()->qxhmxbd->isOpen());
        QVERIFY(area.subWindowList().isEmpty());
    }

    // After an item is taken from the picker, Tab from the line grid reaches 卡中扣费 (and
    // Shift+Tab 备注说明) on every path, from the grid or from a cell being typed in, also when
    // nothing hands the sheet the keyboard back as the picker closes; what is typed next
    // lands there, never in 日期.
    void tabFromTheLinesAfterAPick_data()
    {
        QTest::addColumn<QString>("pick"); // "enter", "button" (on the row), "editor button"
        QTest::addColumn<QString>("then"); // "", "quantity" (its editor open), "quantity, enter"
        QTest::addColumn<bool>("back");    // Shift+Tab
        QTest::newRow("Enter, Tab") << "enter"
                                    << "" << false;
        QTest::newRow("Enter, quantity typed, Tab") << "enter"
                                                    << "quantity" << false;
        QTest::newRow("Enter, quantity, Enter, Tab") << "enter"
                                                     << "quantity, enter" << false;
        QTest::newRow("… on the row, Tab") << "button"
                                           << "" << false;
        QTest::newRow("… on the row, quantity typed, Tab") << "button"
                                                           << "quantity" << false;
        QTest::newRow("… in the item's editor, Tab") << "editor button"
                                                     << "" << false;
        QTest::newRow("Enter, quantity typed, Shift+Tab") << "enter"
                                                          << "quantity" << true;
    }
    void tabFromTheLinesAfterAPick()
    {
        QFETCH(QString, pick);
        QFETCH(QString, then);
        QFETCH(bool, back);
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        // The picker comes to the front and closes with 血常规 (35); nothing brings the sheet
        // back to the front for it.
        fake.dialogHandler = [](QDialog *dialog) {
            auto *picker = qobject_cast<LookupPicker *>(dialog);
            picker->show();
            if (!QTest::qWaitForWindowActive(picker))
                return int(QDialog::Rejected);
            picker->dbgrid1->setCurrentIndex(picker->dbgrid1->model()->index(2, 0));
            picker->BitBtn1->click();
            return picker->result();
        };
        form.ini->click();
        QVERIFY(showForm(form));
        form.Edit9->setText(K1);
        form.BitBtn3->click();
        form.DBGrid1->setFocus();
        form.DBGrid1->setCurrentIndex(at(form, 0, 0));
        if (pick == "enter") {
            QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        } else if (pick == "button") {
            const QRect cell = form.DBGrid1->visualRect(at(form, 0, 0));
            QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {},
                              QPoint(cell.right() - 8, cell.center().y()));
        } else {
            QTest::keyClick(form.DBGrid1, Qt::Key_X); // the item's editor opens
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor && editor != form.DBGrid1->parentWidget());
            // The item editor carries exactly one action, the one that opens the picker;
            // triggering it does what its button would.
            QCOMPARE(editor->actions().size(), 1);
            editor->actions().first()->trigger();
        }
        // QTRY allows for a picker opened from the event loop and for the sheet becoming active
        // again afterwards.
        QTRY_COMPARE(db.data()->qxhmxbd->value(0, "xmmc").toString(), QStringLiteral("血常规"));
        QTRY_VERIFY(form.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        // Whichever route opened the picker, the cursor ends on the quantity, column 2.
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 0, 2));
        if (then.startsWith("quantity")) {
            QTest::keyClick(form.DBGrid1, Qt::Key_2);
            QVERIFY(QApplication::focusWidget() != form.DBGrid1); // the cell's editor
        }
        if (then == "quantity, enter") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(form.DBGrid1->currentIndex(), at(form, 1, 0));
        }

        // Shift+Tab is delivered as Key_Backtab with Shift, as a keyboard sends it.
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QLineEdit *const expected = back ? form.Edit20 : form.Edit28;
        QCOMPARE(QApplication::focusWidget(), expected);
        QTest::keyClicks(expected, "70");
        QCOMPARE(expected->text(), QStringLiteral("70"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("2024-03-15"));
        if (!then.isEmpty()) {
            // Leaving the grid posted the line.
            QCOMPARE(db.data()->qxhmxbd->pendingRow(), -1);
            // Row 0's amount, 35 × 2 = 70, is in the local table.
            QCOMPARE(sql::number(db.local(), "select je from t_xhmxb where xmmc='血常规'"), 70.0);
            QCOMPARE(form.Edit26->text(), QStringLiteral("70"));
        }
        QVERIFY(fake.shown.isEmpty());
    }

    // A negative cell is refused at the save, named, and shown: the grid's cursor goes to it.
    void negativeCellIsShown()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        form.Edit9->setText(K1);
        form.BitBtn3->click();
        Dataset &lines = *db.data()->qxhmxbd;
        // Row 1 gets a price of -200, so the total is 35 × 2 + (-200) × 1 = -130.
        const QList<std::tuple<QString, double, double>> typed{{"血常规", 35, 2}, {"胸透", -200, 1}};
        for (int row = 0; row < typed.size(); ++row) {
            const auto &[item, price, quantity] = typed.at(row);
            form.DBGrid1->setCurrentIndex(at(form, row, 0));
            lines.setValue(row, "xmmc", item);
            lines.setValue(row, "dj", price);
            lines.setValue(row, "sl", quantity);
            // The grid accepts the negative price when posting; only the save refuses it.
            QVERIFY(form.DBGrid1->postPending());
        }
        QCOMPARE(form.Edit26->text(), QStringLiteral("-130"));
        form.Edit28->setText("50");
        // The cursor is parked on row 5 so its move to the bad cell shows.
        form.DBGrid1->setCurrentIndex(at(form, 5, 0));
        form.BitBtn6->click();
        // The message counts rows from 1; the cursor goes to row index 1, column 1, the price.
        QCOMPARE(fake.texts(), QStringList{"第2行“胸透”的单价不能小于0（现在是-200），体检单没有保存！"});
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 1, 1));
        QCOMPARE(QApplication::focusWidget(), form.DBGrid1);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
        QVERIFY(form.isVisible());
    }

    // The number the sheet shows was taken by another desk by the time it is saved: the
    // sheet is stored under the next free number and the operator is told; when the number
    // was met at the insert but is free again when the save tries again, the sheet keeps it.
    void numberTakenMeanwhile_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("renumbered");
        QTest::newRow("stored before the save") << "before" << true;
        QTest::newRow("met at the insert, still stored") << "inside, stays" << true;
        QTest::newRow("met at the insert, gone since") << "inside, gone" << false;
    }
    void numberTakenMeanwhile()
    {
        QFETCH(QString, when);
        QFETCH(bool, renumbered);
        EXAMDESK_FRESH_DATABASES(db);
        if (when == "inside, stays" && db.engine() == Dialect::Engine::SQLite)
            QSKIP("on SQLite no other desk writes while the save holds the write lock");
        seed(db);
        FakeDesktop fake;
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        // The second desk works under the same operator id as this one.
        other->CurrentUserId = QStringLiteral("01");
        TFormxzrk form(*db.data());
        form.ini->click();
        QVERIFY(showForm(form));
        const QString number = form.Edit2->text();
        form.Edit9->setText(K1);
        form.BitBtn3->click();
        Dataset &lines = *db.data()->qxhmxbd;
        form.DBGrid1->setCurrentIndex(at(form, 0, 2));
        lines.setValue(0, "xmmc", "血常规");
        lines.setValue(0, "dj", 35.0);
        lines.setValue(0, "sl", 2.0);
        form.Edit28->setText("70");

        // Another desk's sheet under the number, on K2.
        const auto otherSheet = [&](Tdbhouse &desk) {
            sql::exec(desk.main(), "insert into t_xhhzb (djh, tjkh, kzkkje) values (:d, :k, 0)",
                      {{":d", number}, {":k", K2}});
        };
        if (when == "before")
            otherSheet(*other);
        bool ran = false;
        // ran keeps the insert to the hook's first call, so a retried save finds the number free
        // unless the insert stayed.
        examsheet::setBeforeWriteHook([&] {
            if (ran || !when.startsWith("inside"))
                return;
            ran = true;
            // Written by this desk's own connection, the sheet leaves with the attempt.
            otherSheet(when == "inside, stays" ? *other : *db.data());
        });
        form.BitBtn6->click();
        // The hook is set outside the form and captures locals by reference, so it is cleared
        // before they go out of scope.
        examsheet::setBeforeWriteHook({});

        // Renumbered, the sheet is stored under the number ending 0002 and the form offers 0003;
        // otherwise it keeps its number and the form offers 0002.
        const QString stored = renumbered ? number.left(10) + "0002" : number;
        QCOMPARE(fake.texts(),
                 renumbered
                     ? QStringList{QStringLiteral("体检单号%1已被其他收费台使用，本单已保存为%2！").arg(number, stored)}
                     : QStringList{});
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select tjkh from t_xhhzb where djh=:d", {{":d", stored}})), K1);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), renumbered ? 2.0 : 1.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb where djh=:d", {{":d", stored}}), 1.0);
        // Whatever number it ends under, K1 is charged once: 200 + 70 = 270 used.
        QCOMPARE(totals(db.main(), K1), (Totals{500, 270, 230}));
        QCOMPARE(form.Edit2->text(), number.left(10) + (renumbered ? "0003" : "0002"));
    }

    void keyboardFromCardToSavedSheet()
    {
        EXAMDESK_FRESH_DATABASES(db);
        seed(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        // One search per picker, taken in order: xcg for the first line, xt for the second.
        QStringList searches{"xcg", "xt"};
        // Keys go to the focused control of the window in front, as at the desk.
        fake.dialogHandler = [&](QDialog *dialog) {
            auto *picker = qobject_cast<LookupPicker *>(dialog);
            picker->show();
            // The picker must open with the focus in its search box; Enter there searches and
            // moves to the list, where Enter is 确定.
            if (!QTest::qWaitForWindowActive(picker) || picker->focusWidget() != picker->Edit1)
                return int(QDialog::Rejected);
            QTest::keyClicks(picker->focusWidget(), searches.takeFirst());
            QTest::keyClick(picker->focusWidget(), Qt::Key_Return); // search, into the list
            if (picker->focusWidget() != picker->dbgrid1)
                return int(QDialog::Rejected);
            QTest::keyClick(picker->focusWidget(), Qt::Key_Return); // 确定
            // What the end of a modal run does: the sheet is in front again.
            form.activateWindow();
            return picker->result();
        };
        form.ini->click();
        QVERIFY(showForm(form));
        const QString number = form.Edit2->text();
        form.Edit9->setFocus();
        auto type = [&](const QString &text) { QTest::keyClicks(form.focusWidget(), text); };
        auto press = [&](Qt::Key key) { QTest::keyClick(form.focusWidget(), key); };

        type(K1);
        press(Qt::Key_Return);
        QCOMPARE(form.focusWidget(), form.ComboBox1);
        press(Qt::Key_Down); // the first doctor of the list
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("李医生"));
        press(Qt::Key_Tab);
        QCOMPARE(form.focusWidget(), form.Edit20);
        type("fasting");
        press(Qt::Key_Tab);
        QCOMPARE(form.focusWidget(), form.DBGrid1);
        // Quantities 2 and 1 give 35 × 2 + 30 × 1 = 100, the total checked below.
        const QStringList quantities{"2", "1"};
        for (int row = 0; row < quantities.size(); ++row) {
            press(Qt::Key_Return); // item picker
            QCOMPARE(form.focusWidget(), form.DBGrid1);
            QCOMPARE(form.DBGrid1->currentIndex(), at(form, row, 2));
            type(quantities.at(row));
            QVERIFY(form.focusWidget() != form.DBGrid1); // the cell editor
            press(Qt::Key_Return);
            QTRY_COMPARE(form.DBGrid1->currentIndex(), at(form, row + 1, 0));
            QCOMPARE(form.focusWidget(), form.DBGrid1);
        }
        QCOMPARE(form.DBGrid1->currentIndex(), at(form, 2, 0));
        QCOMPARE(form.Edit26->text(), QStringLiteral("100"));
        // Tab from the grid goes to the deduction Edit28, then to Edit30, then to the save button,
        // where Enter saves.
        press(Qt::Key_Tab);
        QCOMPARE(form.focusWidget(), form.Edit28);
        type("100");
        press(Qt::Key_Tab);
        QCOMPARE(form.focusWidget(), form.Edit30);
        type("5");
        press(Qt::Key_Tab);
        QCOMPARE(form.focusWidget(), form.BitBtn6);
        press(Qt::Key_Return);

        QVERIFY(fake.shown.isEmpty());
        QSqlQuery h = sql::exec(db.main(),
                                "select tjkh, xm, ysxm, bzsm, zje, jyje, kzkkje, kxje, xjje, zlje, czy"
                                " from t_xhhzb where djh=:d",
                                {{":d", number}});
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toString(), K1);
        QCOMPARE(h.value(1).toString(), QStringLiteral("张三"));
        QCOMPARE(h.value(2).toString(), QStringLiteral("李医生"));
        QCOMPARE(h.value(3).toString(), QStringLiteral("fasting"));
        // In column order: 100 both the lines' total and the deduction, 300 the card's balance,
        // 200 = 300 - 100 what is left, and 5 both the amount typed in Edit30 and the change 5 -
        // (100 - 100).
        const QList<double> money{100, 300, 100, 200, 5, 5};
        for (int i = 0; i < money.size(); ++i)
            QCOMPARE(h.value(4 + i).toDouble(), money.at(i));
        QCOMPARE(h.value(10).toString(), QStringLiteral("收费员甲"));
        QSqlQuery l = sql::exec(db.main(), "select xmmc, sl, je from t_xhmxb where djh=:d order by iid",
                                {{":d", number}});
        QVERIFY(l.next());
        QCOMPARE(l.value(0).toString(), QStringLiteral("血常规"));
        QCOMPARE(l.value(2).toDouble(), 70.0);
        QVERIFY(l.next());
        QCOMPARE(l.value(0).toString(), QStringLiteral("胸透"));
        QCOMPARE(l.value(1).toDouble(), 1.0);
        QVERIFY(!l.next());
        // The card's used amount rises by the deduction: 200 + 100 = 300.
        QCOMPARE(totals(db.main(), K1), (Totals{500, 300, 200}));
        // The next sheet is ready.
        QCOMPARE(form.Edit2->text(), number.left(10) + "0002");
    }
};

// The form and its pickers are widgets, so this test needs a full application object.
QTEST_MAIN(TestXzrk)
#include "test_xzrk.moc"
