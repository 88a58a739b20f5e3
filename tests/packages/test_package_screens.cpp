/*
 * Tests the package list screen TFormtcgl and the TFormxztc and TFormxgtc dialogs it opens,
 * driving them through their button handlers and grid clicks as an operator would. Each test
 * starts from fresh databases, fills rows with the packagerows helpers, shows the screen, and
 * afterwards reads the stored rows back with the same helpers. FakeDesktop records every message
 * box and answers questions from its queue. Its dialogHandler is given the dialog a button opens:
 * the handler drives that dialog and returns the dialog's result. Handlers run their checks in a
 * lambda called at once, so a failing check leaves only that lambda and the dialog is still
 * closed.
 */
#include "data/dbhouse.h"
#include "business/packages/packages.h"
#include "business/packages/tcgl.h"
#include "business/packages/xgtc.h"
#include "business/packages/xztc.h"
#include "packagerows.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace packagerows;

namespace {

// Linear search that returns the first row whose field, compared as text, equals value, or -1 when
// no row matches or the list is empty.
int rowOf(const Dataset &list, const QString &field, const QString &value)
{
    for (int r = 0; r < list.count(); ++r) {
        if (list.value(r, field).toString() == value)
            return r;
    }
    return -1;
}

// Clicks the tick box of the item named, as the operator does.
void clickTick(ListGrid *grid, const QString &name)
{
    // A failing QVERIFY here returns only from this helper: the caller goes on with its next
    // click, although the test is already marked failed.
    Dataset &items = *grid->dataset();
    const int row = rowOf(items, "tjmc", name);
    QVERIFY(row >= 0);
    // visualRect gives the tick cell in viewport coordinates, so the click lands in the middle of
    // the sfxz cell of that row.
    const QRect cell = grid->visualRect(items.index(row, items.columnOfField("sfxz")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The dialog must be shown and active before setFocus and focusWidget take effect, and the tests
// rely on focus leaving the grid to store a tick.
void showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

// Each slot makes its own databases and FakeDesktop, so no slot sees another slot's rows or
// message boxes.
class TestPackageScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // Two packages are listed. The first one's content prices, 30 + 45.5, give the 75.5 footer
    // total, and the second one has a single item of 100.
    void listShowsPackagesAndTheItemsOfTheSelectedOne()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        addPackage(db.main(), "体检套餐", 100, {{"彩超", 100}});
        TFormtcgl form(*db.data());
        form.show();
        // A reference to the screen's own dataset, so it follows every re-query the form makes.
        const Dataset &list = *db.data()->qtchz;
        QCOMPARE(list.count(), 2);
        QCOMPARE(form.dbgrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("价格"));
        QCOMPARE(list.displayText(0, "tcje"), QStringLiteral("75.5"));
        QCOMPARE(db.data()->qtcmx->count(), 2);
        QCOMPARE(form.DBGridEh1->footerText("xmmc"), QStringLiteral("合计："));
        QCOMPARE(form.DBGridEh1->footerText("dj"), QStringLiteral("75.5"));
        // Beside the navigation panel a 1024 pixel wide main window leaves about 860 pixels.
        QVERIFY(form.minimumSizeHint().width() <= 860);

        // Moving the current row does not reload the contents by itself; the cell-click handler is
        // called after it, as a click would do.
        db.data()->qtchz->setCurrentRow(1);
        form.dbgrid1CellClick();
        QCOMPARE(db.data()->qtcmx->count(), 1);
        QCOMPARE(form.DBGridEh1->footerText("dj"), QStringLiteral("100"));

        // A name that matches nothing empties both the package list and the content list.
        form.Edit1->setText("无此");
        form.BitBtn1Click();
        QVERIFY(list.isEmpty());
        QVERIFY(db.data()->qtcmx->isEmpty());
        // With nothing listed, these buttons must return quietly, with no message box and no file
        // request.
        form.BitBtn6Click();
        form.BitBtn3Click();
        form.BitBtn4Click();
        form.BitBtn7Click();
        QVERIFY(desk.shown.isEmpty());
        QVERIFY(desk.fileRequests.isEmpty());

        // Closing the form closes both of its datasets.
        form.close();
        QVERIFY(!db.data()->qtchz->isOpen());
        QVERIFY(!db.data()->qtcmx->isOpen());
    }

    void deleteAsksFirst_data()
    {
        // The queued answer to the delete question: yes deletes the package, no keeps it.
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        desk.answers << yes;
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        TFormtcgl form(*db.data());
        form.show();
        form.BitBtn3Click();
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Question);
        QCOMPARE(desk.shown.first().text, QStringLiteral("您确定要删除你选择的这条套餐名称的所有体检项目记录吗？"));
        // A yes removes the listed row, the header row and the price-list row of the package; a no
        // leaves all three in place.
        QCOMPARE(db.data()->qtchz->count(), yes ? 0 : 1);
        QCOMPARE(headerPrices(db.main(), "入职套餐").size(), yes ? 0 : 1);
        QCOMPARE(priceListRows(db.main(), "入职套餐").size(), yes ? 0 : 1);
    }

    void newPackageDialogComposesOneAfterAnother()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addItem(db.main(), "血常规", 30);
        addItem(db.main(), "胸透", 45.5);
        addItem(db.main(), "彩超", 100);
        // 彩超 starts ticked in the database, and the check at 333 expects no ticked rows once the
        // dialog is open, so opening the dialog clears leftover ticks.
        sql::exec(db.main(), "update t_jcxmb set sfxz= :t where tjmc='彩超'", {{":t", true}});
        TFormtcgl list(*db.data());
        list.show();
        desk.dialogHandler = [&](QDialog *d) {
            auto *form = qobject_cast<TFormxztc *>(d);
            // Called at once, so a failing check returns from this inner lambda only and the
            // dialog below is still closed.
            [&] {
                QVERIFY(form);
                showActive(form);
                QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
                QVERIFY(form->Edit2->isReadOnly());
                QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 0);

                form->BitBtn1Click();
                QCOMPARE(desk.lastText(), QStringLiteral("套餐名称不能为空！"));
                // An empty name puts the focus back on the name field.
                QCOMPARE(QApplication::focusWidget(), form->Edit1);
                form->Edit1->setText("入职套餐");
                form->BitBtn1Click();
                QCOMPARE(desk.lastText(), QStringLiteral("至少要选择一条记录，才能保存！"));

                form->dbgrid1->setFocus();
                clickTick(form->dbgrid1, "血常规");
                clickTick(form->dbgrid1, "胸透");
                clickTick(form->dbgrid1, "彩超");
                // All three ticked: 30 + 45.5 + 100 = 175.5; unticking 彩超 leaves 75.5.
                QCOMPARE(form->Edit2->text(), QStringLiteral("175.5"));
                clickTick(form->dbgrid1, "彩超");
                QCOMPARE(form->Edit2->text(), QStringLiteral("75.5"));
                // The last tick is stored when the grid is left.
                form->Edit3->setFocus();
                QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 2);
                form->Edit3->setText("新员工");
                desk.clear();
                // After a successful save the dialog stays open with its fields and ticks reset,
                // ready for the next package.
                form->BitBtn1Click();
                QCOMPARE(desk.texts(), QStringList{"保存成功！"});
                QVERIFY(form->isVisible());
                QCOMPARE(form->Edit1->text(), QString());
                QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
                QCOMPARE(form->Edit3->text(), QString());
                QVERIFY(packages::tickedItems(*db.data()->qxzxm).isEmpty());
                QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 0);
                // The package itself is not offered as an item.
                QCOMPARE(db.data()->qxzxm->count(), 3);
            }();
            form->BitBtn2Click();
            return int(form->result());
        };
        list.BitBtn2Click();
        // The dialog's item dataset is closed once the dialog ends.
        QVERIFY(!db.data()->qxzxm->isOpen());
        // Content rows come back in iid order, which is why 胸透 is expected before 血常规.
        QCOMPARE(contents(db.main(), "入职套餐"), (QStringList{"胸透 45.5", "血常规 30"}));
        QCOMPARE(priceListRows(db.main(), "入职套餐"), QStringList{"是套餐 75.5"});
        QCOMPARE(db.data()->qtchz->count(), 1);
        QCOMPARE(list.DBGridEh1->footerText("dj"), QStringLiteral("75.5"));
    }

    // The dialog lists the price list; another desk saves an item again before the operator
    // ticks it: the tick is refused in words and undone.
    void tickOfAnItemSavedElsewhereSaysSo()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addItem(db.main(), "血常规", 30);
        addItem(db.main(), "胸透", 45.5);
        TFormtcgl list(*db.data());
        list.show();
        desk.dialogHandler = [&](QDialog *d) {
            auto *form = qobject_cast<TFormxztc *>(d);
            [&] {
                QVERIFY(form);
                showActive(form);
                {
                    // The second desk deletes 血常规 and saves it again at 35; the block ends the
                    // second desk before the operator ticks.
                    auto other = db.secondDesk();
                    sql::exec(other->main(), "delete from t_jcxmb where tjmc='血常规'");
                    addItem(other->main(), "血常规", 35);
                }
                form->dbgrid1->setFocus();
                clickTick(form->dbgrid1, "血常规");
                // Leaving the grid stores the tick; that is when the refusal is shown, and the
                // tick and the total of 0 stay undone.
                form->Edit3->setFocus();
                QCOMPARE(
                    desk.texts(),
                    QStringList{"收费项目“血常规”已被其他收费台修改或删除，没有勾选！请关闭本窗口后重新新增套餐。"});
                QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 0);
                QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
            }();
            form->BitBtn2Click();
            return int(form->result());
        };
        list.BitBtn2Click();
    }

    void modifyDialogStartsWithThePackageAndClosesAfterItsSave()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addItem(db.main(), "血常规", 30);
        addItem(db.main(), "胸透", 45.5);
        addItem(db.main(), "彩超", 100);
        // Two packages are made so that the list's order decides which row is current.
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        addPackage(db.main(), "其他", 100, {{"彩超", 100}});
        TFormtcgl list(*db.data());
        list.show();
        // Pinyin order: 其他 (qi) comes first.
        QCOMPARE(db.data()->qtchz->text("tcmc"), QStringLiteral("其他"));
        // Row 1 is 入职套餐, the package the modify dialog must start with.
        db.data()->qtchz->setCurrentRow(1);
        desk.dialogHandler = [&](QDialog *d) {
            auto *form = qobject_cast<TFormxgtc *>(d);
            [&] {
                QVERIFY(form);
                showActive(form);
                QCOMPARE(form->Edit1->text(), QStringLiteral("入职套餐"));
                QCOMPARE(form->Edit2->text(), QStringLiteral("75.5"));
                QCOMPARE(packages::tickedItems(*db.data()->qxzxmbd).size(), 2);
                form->dbgrid1->setFocus();
                clickTick(form->dbgrid1, "胸透");
                // Unticking 胸透 gives 75.5 - 45.5 = 30; ticking 彩超 then gives 30 + 100 = 130.
                QCOMPARE(form->Edit2->text(), QStringLiteral("30"));
                clickTick(form->dbgrid1, "彩超");
                QCOMPARE(form->Edit2->text(), QStringLiteral("130"));
                form->Edit1->clear();
                form->BitBtn1Click();
                QCOMPARE(desk.texts(), QStringList{QStringLiteral("套餐名称不能为空！")});
                form->Edit1->setText("入职套餐");
                desk.clear();
                form->BitBtn1Click();
                QCOMPARE(desk.texts(), QStringList{"修改保存成功！"});
            }();
            // A successful save closes the dialog itself, so the cancel button is used only when a
            // check failed before that.
            if (form->isVisible())
                form->BitBtn2Click();
            return int(form->result());
        };
        list.BitBtn6Click();
        QVERIFY(!db.data()->qxzxmbd->isOpen());
        // Ticks held in the local t_jcxmlsb table are cleared when the dialog ends.
        QCOMPARE(tickedRows(db.local(), "t_jcxmlsb"), 0);
        QCOMPARE(contents(db.main(), "入职套餐"), (QStringList{"彩超 100", "血常规 30"}));
        QCOMPARE(headerPrices(db.main(), "入职套餐"), QList<double>{130});
        // The header price and the price-list row of the package both take the new total.
        QCOMPARE(priceListRows(db.main(), "入职套餐"), QStringList{"是套餐 130"});
        // The list is searched again and stays on the modified package.
        QCOMPARE(db.data()->qtchz->text("tcmc"), QStringLiteral("入职套餐"));
        QCOMPARE(list.DBGridEh1->footerText("dj"), QStringLiteral("130"));
    }

    void failedModifySaveKeepsTheDialogOpen()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addItem(db.main(), "血常规", 30);
        addItem(db.main(), "胸透", 45.5);
        addPackage(db.main(), "入职套餐", 30, {{"血常规", 30}});
        TFormtcgl list(*db.data());
        list.show();
        bool stayedOpen = false;
        desk.dialogHandler = [&](QDialog *d) {
            // Unchecked cast: this handler has no inner lambda, so what it sees is kept in
            // stayedOpen and checked after BitBtn6Click returns.
            auto *form = static_cast<TFormxgtc *>(d);
            showActive(form);
            form->dbgrid1->setFocus();
            clickTick(form->dbgrid1, "胸透");
            QSqlQuery drop(db.main());
            // Dropping the header table makes the save fail.
            drop.exec("drop table t_tchzb");
            form->BitBtn1Click();
            // A failed save must leave the dialog open with exactly one error box.
            stayedOpen = form->isVisible() && desk.shown.size() == 1
                         && desk.shown.first().kind == desktop::BoxKind::Error;
            form->BitBtn2Click();
            return int(form->result());
        };
        list.BitBtn6Click();
        QVERIFY(stayedOpen);
        // The content rows and the price-list row are unchanged, so the failing save leaves none
        // of its rows in those tables.
        QCOMPARE(contents(db.main(), "入职套餐"), QStringList{"血常规 30"});
        QCOMPARE(priceListRows(db.main(), "入职套餐"), QStringList{"是套餐 30"});
    }

    // Another desk saves the package again while the modify dialog is open.
    void modifyFromStaleListIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addItem(db.main(), "血常规", 30);
        addItem(db.main(), "胸透", 45.5);
        addPackage(db.main(), "入职套餐", 30, {{"血常规", 30}});
        TFormtcgl list(*db.data());
        list.show();
        auto other = db.secondDesk();
        bool stayedOpen = false;
        desk.dialogHandler = [&](QDialog *d) {
            auto *form = static_cast<TFormxgtc *>(d);
            showActive(form);
            // The second desk stores 入职套餐 with only 胸透 at 45.5 while this dialog still holds the
            // older contents.
            packages::save(*other, {"入职套餐", "", {{"胸透", 45.5}}}, false);
            form->dbgrid1->setFocus();
            clickTick(form->dbgrid1, "胸透");
            form->BitBtn1Click();
            stayedOpen = form->isVisible();
            form->BitBtn2Click();
            return int(form->result());
        };
        list.BitBtn6Click();
        // The refused save keeps the dialog open; the stored package is the second desk's, and the
        // list is searched again to show it.
        QVERIFY(stayedOpen);
        QCOMPARE(desk.texts(),
                 QStringList{"体检套餐“入职套餐”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。"});
        QCOMPARE(contents(db.main(), "入职套餐"), QStringList{"胸透 45.5"});
        QCOMPARE(headerPrices(db.main(), "入职套餐"), QList<double>{45.5});
        // The list is searched again and shows the stored package.
        QCOMPARE(list.DBGridEh1->footerText("dj"), QStringLiteral("45.5"));
    }
};

// QTEST_MAIN builds the application object and runs every slot in order, each _data slot feeding
// its test.
QTEST_MAIN(TestPackageScreens)
#include "test_package_screens.moc"
