/*
 * Drives the five finance screens as widgets: each test builds a screen on a fresh Tdbhouse beside
 * a FakeDesktop that answers message boxes, file and picker dialogs and records what was shown or
 * requested. Screens are held through the FinanceScreen base and their components found by
 * objectName with child, so one data table can cover them all; the date screens are also reached
 * as DateRangeScreen. Showing a screen runs its query into a shared dataset (qkty or qsfmxbd), and
 * buttons are driven by calling their Click slots or triggering actions. Checks cover captions,
 * columns, footers, bad dates, exports, the balance correction dialog and closing.
 */
#include "data/dbhouse.h"
#include "business/recharge/czcx.h"
#include "business/finance/dwtjgl.h"
#include "business/finance/kyecx.h"
#include "business/finance/sfxmcx.h"
#include "business/finance/sftj.h"
#include "business/cards/xgkye.h"
#include "common/brdate.h"
#include "common/exportgrid.h"
#include "support/filereaders.h"
#include "financedata.h"
#include "platform/db/dataset.h"
#include "platform/grid/listgrid.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace financedata;

namespace {

// Today is 2024-03-15 on the fake desktop: the screens open on 2024-02-14 to 2024-03-15.
void addPeriodRows(const TestDatabases &db)
{
    addSheet(db, "D1", QDate(2024, 2, 14), 100.0, 20.0);
    addSheet(db, "D0", QDate(2024, 2, 13), 7.0, 7.0);
    addLine(db, "D1", QDate(2024, 2, 14), "血常规", 1, 15.5);
    addLine(db, "D1", QDate(2024, 3, 15), "胸透", 2, 40);
    addLine(db, "D0", QDate(2024, 2, 13), "心电图", 1, 30);
    addRecharge(db, "K001", "B1", "张三", QDate(2024, 2, 14), 30);
    addRecharge(db, "K001", "B1", "张三", QDate(2024, 3, 16), 50);
    addCard(db, "K001", "B1", "张三", "13900000000", "正常", 500, 120);
}

// Maps a screen key to its form; any other key, kyecx in the tests, gives the balances screen.
std::unique_ptr<FinanceScreen> makeScreen(Tdbhouse &data, const QString &name)
{
    if (name == "sftj")
        return std::make_unique<TFormsftj>(data);
    if (name == "sfxmcx")
        return std::make_unique<Tformsfxmcx>(data);
    if (name == "dwtjgl")
        return std::make_unique<TFormdwtjgl>(data);
    if (name == "czcx")
        return std::make_unique<TFormczcx>(data);
    return std::make_unique<TFormkyecx>(data);
}

// A component of a screen reached through its base class, by objectName.
template <class Widget, class Form>
Widget *child(const Form &form, const char *name)
{
    // Form is a template parameter, so the member template findChild must be named with the
    // template keyword behind the arrow.
    Widget *widget = form->template findChild<Widget *>(QLatin1String(name));
    // qFatal ends the whole run, so a misnamed component is reported at once instead of a null
    // being used later.
    if (!widget)
        qFatal("no component %s", name);
    return widget;
}

QStringList titles(const ListGrid *grid)
{
    QStringList result;
    // Titles come from the grid model's horizontal headers, so they are the captions shown, not
    // field names.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        result << grid->model()->headerData(c, Qt::Horizontal).toString();
    return result;
}

} // namespace

class TestFinanceScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void screensRunTheirQueryWhenShown_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("exportCaption");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("sumField"); // empty: no footer row
        QTest::addColumn<QString>("sum");

        // The takings screen shows its one stored row and has no footer.
        QTest::newRow("takings") << "sftj"
                                 << "总收费用统计"
                                 << "导出明细Excel"
                                 << QStringList{"体检卡收费", "现金收费", "总收费", "开始日期", "截止日期"} << 1 << ""
                                 << "";
        // Two lines fall in the period: 15.5 + 2 × 40 = 95.5.
        QTest::newRow("by item") << "sfxmcx"
                                 << "项目收费查询"
                                 << "导出明细Excel" << QStringList{"日期", "项目名称", "单价", "数量", "金额"} << 2
                                 << "je"
                                 << "95.5";
        QTest::newRow("by unit") << "dwtjgl"
                                 << "单位体检统计"
                                 << "导出明细Excel"
                                 << QStringList{"日期", "体检卡号", "姓名", "性别", "年龄", "单位名称", "金额"} << 2
                                 << "je"
                                 << "95.5";
        // Only the 02-14 recharge of 30 is inside; the 03-16 one falls after the fake today.
        QTest::newRow("recharges") << "czcx"
                                   << "体检卡充值查询"
                                   << "导出明细Excel" << QStringList{"日期", "体检卡号", "姓名", "充值金额"} << 1
                                   << "czje"
                                   << "30";
        // The balances screen has no dates, and its ye sum shows as 380.0, with one decimal,
        // unlike the other footers.
        QTest::newRow("balances") << "kyecx"
                                  << "体检卡余额查询"
                                  << "导出Excel" << QStringList{"体检卡号", "卡编号",   "姓名",     "性别",   "年龄",
                                                                "联系电话", "充值金额", "消费金额", "卡余额", "卡状态"}
                                  << 1 << "ye"
                                  << "380.0";
    }
    void screensRunTheirQueryWhenShown()
    {
        QFETCH(QString, screen);
        QFETCH(QString, caption);
        QFETCH(QString, exportCaption);
        QFETCH(QStringList, columns);
        QFETCH(int, rows);
        QFETCH(QString, sumField);
        QFETCH(QString, sum);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        const std::unique_ptr<FinanceScreen> form = makeScreen(*db.data(), screen);
        form->show();
        QCOMPARE(form->windowTitle(), caption);
        // Every screen's export button is BitBtn7; only the balances screen gives it another
        // caption.
        QCOMPARE(child<QPushButton>(form, "BitBtn7")->text(), exportCaption);
        // Title only: no system buttons.
        QVERIFY(form->windowFlags().testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // Only date-range screens are checked for the default period and the hidden BitBtn8.
        if (auto *dates = qobject_cast<DateRangeScreen *>(form.get())) {
            QCOMPARE(child<QLineEdit>(dates, "Edit2")->text(), QStringLiteral("2024-02-14"));
            QCOMPARE(child<QLineEdit>(dates, "Edit3")->text(), QStringLiteral("2024-03-15"));
            QVERIFY(child<QPushButton>(dates, "BitBtn8")->isHidden());
        }
        QCOMPARE(titles(child<ListGrid>(form, "dbgrid1")), columns);
        QCOMPARE(child<ListGrid>(form, "dbgrid1")->dataset()->count(), rows);
        // Every column shown is one the query read.
        const Dataset *list = child<ListGrid>(form, "dbgrid1")->dataset();
        // Each visible field must be one the dataset read, so no column stays blank for lack of a
        // queried field.
        for (const QString &field : list->visibleFields())
            QVERIFY2(list->fieldNames().contains(field), qPrintable(field));
        // Running the query on show raises no message box.
        QVERIFY(desk.shown.isEmpty());
        QCOMPARE(child<ListGrid>(form, "dbgrid1")->isFooterVisible(), !sumField.isEmpty());
        if (!sumField.isEmpty()) {
            // The first column's footer carries the 合计： label, while the sum sits under sumField.
            const QString first = child<ListGrid>(form, "dbgrid1")->dataset()->fieldOfColumn(0);
            QCOMPARE(child<ListGrid>(form, "dbgrid1")->footerText(first), QStringLiteral("合计："));
            QCOMPARE(child<ListGrid>(form, "dbgrid1")->footerText(sumField), sum);
        }
    }

    void takingsScreenShowsTheStoredRow()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        TFormsftj form(*db.data());
        form.show();
        // Showing the screen stored and opened the default period's row: 100 by card and 120 in
        // all.
        const Dataset &row = *db.data()->qsfmxbd;
        QCOMPARE(row.displayText(0, "tjkje"), QStringLiteral("100"));
        QCOMPARE(row.displayText(0, "zje"), QStringLiteral("120"));
        QCOMPARE(row.displayText(0, "ksrq"), QStringLiteral("2024-02-14"));

        // With both dates cleared every sheet counts: 100 + 7 by card and 20 + 7 in cash, 134 in
        // all, with the open end stored as an empty jsrq.
        form.Edit2->clear();
        form.Edit3->clear();
        form.BitBtn1Click();
        // Still one row: the rerun replaced the earlier result.
        QCOMPARE(row.count(), 1);
        QCOMPARE(row.displayText(0, "zje"), QStringLiteral("134"));
        QCOMPARE(row.displayText(0, "jsrq"), QString());
    }

    void aDateThatIsNoDateIsShownAndLeavesTheListClosed_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("takings") << "sftj"
                                 << "2024-02-30"
                                 << "2024-03-15";
        QTest::newRow("by item") << "sfxmcx"
                                 << "2024-02-14"
                                 << "15/03/2024";
        QTest::newRow("by item without a last date") << "sfxmcx"
                                                     << "2024-02-14"
                                                     << "";
        QTest::newRow("by unit without a first date") << "dwtjgl"
                                                      << ""
                                                      << "2024-03-15";
        QTest::newRow("recharges") << "czcx"
                                   << "昨天"
                                   << "2024-03-15";
    }
    void aDateThatIsNoDateIsShownAndLeavesTheListClosed()
    {
        QFETCH(QString, screen);
        QFETCH(QString, from);
        QFETCH(QString, to);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        const std::unique_ptr<FinanceScreen> form = makeScreen(*db.data(), screen);
        // dates is used below without a check, so every screen in this table must be a
        // DateRangeScreen.
        auto *dates = qobject_cast<DateRangeScreen *>(form.get());
        form->show();
        // The list opened on show, so the later check proves the bad date closed it.
        QVERIFY(child<ListGrid>(form, "dbgrid1")->dataset()->isOpen());
        child<QLineEdit>(dates, "Edit2")->setText(from);
        child<QLineEdit>(dates, "Edit3")->setText(to);
        // The bad range yields one error box from the screen instead of an exception out of
        // BitBtn1Click.
        form->BitBtn1Click();
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
        QVERIFY(!child<ListGrid>(form, "dbgrid1")->dataset()->isOpen());
        // Footer sums stay active though the list is closed.
        QVERIFY(child<ListGrid>(form, "dbgrid1")->sumsActive());
    }

    void rechargeSearchNarrowsTheList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        addRecharge(db, "K002", "B2", "李四", QDate(2024, 3, 1), 70);
        TFormczcx form(*db.data());
        // Text left in Edit1 before show is cleared when the screen opens, so the first query
        // lists every recharge of the period: 30 + 70 = 100.
        form.Edit1->setText("left over");
        form.show();
        QCOMPARE(form.Edit1->text(), QString());
        QCOMPARE(form.dbgrid1->footerText("czje"), QStringLiteral("100"));
        // 李 matches only 李四's recharge, so the footer drops to 70.
        form.Edit1->setText("李");
        form.BitBtn1Click();
        QCOMPARE(db.data()->qkty->count(), 1);
        QCOMPARE(form.dbgrid1->footerText("czje"), QStringLiteral("70"));
    }

    void pickerWritesTheFirstDate()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormdwtjgl form(*db.data());
        form.show();
        // The handler answers only the date picker, selecting 2024-01-02 and accepting it.
        desk.dialogHandler = [](QDialog *dialog) {
            auto *picker = qobject_cast<TBrDateForm *>(dialog);
            if (!picker)
                return int(QDialog::Rejected);
            picker->Calendar->setSelectedDate(QDate(2024, 1, 2));
            return int(QDialog::Accepted);
        };
        // BitBtn8Click opens the picker for the first date although BitBtn8 itself is hidden, and
        // writes the chosen day into Edit2.
        form.BitBtn8Click();
        QCOMPARE(form.Edit2->text(), QStringLiteral("2024-01-02"));
        QVERIFY(form.BitBtn8->isHidden());
        // With the handler cleared, BitBtn9Click leaves Edit3 at the default 2024-03-15.
        desk.dialogHandler = {};
        form.BitBtn9Click();
        QCOMPARE(form.Edit3->text(), QStringLiteral("2024-03-15"));
    }

    void exportsDoNothingForAnEmptyList_data()
    {
        QTest::addColumn<QString>("screen");
        // sftj is left out because its takings query stores a row even for a period without
        // sheets.
        for (const char *screen : {"sfxmcx", "dwtjgl", "czcx", "kyecx"})
            QTest::newRow(screen) << screen;
    }
    void exportsDoNothingForAnEmptyList()
    {
        QFETCH(QString, screen);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        const std::unique_ptr<FinanceScreen> form = makeScreen(*db.data(), screen);
        form->show();
        // A file answer is ready, so the absence of a request shows the empty list stopped the
        // export before the file dialog.
        desk.files = {desktop::FileAnswer{db.folder() + "/list.xls", exportGridFilters().first()}};
        form->BitBtn7Click();
        QVERIFY(desk.fileRequests.isEmpty());
        QVERIFY(desk.shown.isEmpty());
    }

    void takingsExportToXls()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        TFormsftj form(*db.data());
        form.show();
        // The answer gives a name but no filter; the takings export offers a single one.
        desk.files = {desktop::FileAnswer{db.folder() + "/takings.xls", {}}};
        form.BitBtn7Click();
        QCOMPARE(desk.fileRequests.size(), 1);
        readers::XlsRows rows;
        // Row 0 holds the column titles, row 1 the stored takings row of the period.
        READ_OR_SKIP(readers::readXls(db.folder() + "/takings.xls", &rows));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].at(0).value.toString(), QStringLiteral("体检卡收费"));
        QCOMPARE(rows[0].at(4).value.toString(), QStringLiteral("截止日期"));
        QCOMPARE(rows[1].at(2).value.toDouble(), 120.0);
        QCOMPARE(rows[1].at(3).value.toString(), QStringLiteral("2024-02-14"));
    }

    void listExportOffersTheFiveFormats()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        Tformsfxmcx form(*db.data());
        form.show();
        const QStringList filters = exportGridFilters();
        // The third filter is chosen with a name lacking an extension; the file read back is
        // items.csv, so the screen adds the extension of that filter.
        desk.files = {desktop::FileAnswer{db.folder() + "/items", filters.at(2)}};
        form.BitBtn7Click();
        QCOMPARE(desk.fileRequests.size(), 1);
        // The file dialog is offered all of exportGridFilters, joined with the ;; separator Qt
        // file dialogs use.
        QCOMPARE(desk.fileRequests.first().filter, filters.join(";;"));
        readers::TextRows rows;
        // The CSV is read as GB18030 with commas; its rows are the titles and the two lines of the
        // period, the second being 胸透 at 40 × 2 = 80.
        READ_OR_SKIP(readers::readCsv(db.folder() + "/items.csv", "gb18030", ",", &rows));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (QStringList{"日期", "项目名称", "单价", "数量", "金额"}));
        QCOMPARE(rows[2].mid(1), (QStringList{"胸透", "40", "2", "80"}));
    }

    void eachScreenExportsThroughItsRoute_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("choiceOfFormats"); // false: the .xls writer alone
        QTest::newRow("takings") << "sftj" << false;
        QTest::newRow("by item") << "sfxmcx" << true;
        QTest::newRow("by unit") << "dwtjgl" << true;
        QTest::newRow("recharges") << "czcx" << true;
        QTest::newRow("balances") << "kyecx" << true;
    }
    void eachScreenExportsThroughItsRoute()
    {
        QFETCH(QString, screen);
        QFETCH(bool, choiceOfFormats);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        const std::unique_ptr<FinanceScreen> form = makeScreen(*db.data(), screen);
        form->show();
        desk.files = {desktop::FileAnswer{db.folder() + "/list.xls", exportGridFilters().first()}};
        form->BitBtn7Click();
        QCOMPARE(desk.fileRequests.size(), 1);
        const QString offered = desk.fileRequests.first().filter;
        // The takings screen alone offers a single filter naming xls; the others offer all of
        // exportGridFilters.
        if (choiceOfFormats)
            QCOMPARE(offered, exportGridFilters().join(";;"));
        else
            QVERIFY2(!offered.contains(";;") && offered.contains("xls"), qPrintable(offered));
        // Either route writes the file under the chosen name.
        QVERIFY(QFileInfo::exists(db.folder() + "/list.xls"));
    }

    void correctionFromThePopupMenu_data()
    {
        QTest::addColumn<QString>("zczje");
        QTest::addColumn<QString>("zxhje");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<bool>("dialogStayedOpen");
        QTest::newRow("new totals") << "500"
                                    << "120" << true << QList<double>{500, 120, 380} << false;
        // 返回 (BitBtn2) closes the dialog and leaves the card at 80, 30 and ye 50.
        QTest::newRow("cancelled with 返回") << "500"
                                             << "120" << false << QList<double>{80, 30, 50} << false;
        // Refused totals keep the dialog open, show one error box and leave the card unchanged.
        QTest::newRow("a minus sign inside a total") << "5-00"
                                                     << "120" << true << QList<double>{80, 30, 50} << true;
        QTest::newRow("three decimals") << "500"
                                        << "0.125" << true << QList<double>{80, 30, 50} << true;
        QTest::newRow("a thousand million") << "1000000000"
                                            << "0" << true << QList<double>{80, 30, 50} << true;
    }
    void correctionFromThePopupMenu()
    {
        QFETCH(QString, zczje);
        QFETCH(QString, zxhje);
        QFETCH(bool, confirm);
        QFETCH(QList<double>, expected);
        QFETCH(bool, dialogStayedOpen);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        // The list is sorted by card number, so row 1 is K002.
        addCard(db, "K001", "B1", "张三", "139", "正常", 10, 0);
        addCard(db, "K002", "B2", "李四", "138", "禁用", 80, 30);
        TFormkyecx form(*db.data());
        form.show();
        Dataset &list = *db.data()->qkty;
        list.setCurrentRow(1);
        QStringList shownInDialog;
        bool stayedOpen = false;
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *edit = qobject_cast<TFormxgkye *>(dialog);
            if (!edit)
                return int(QDialog::Rejected);
            // Edits are read in the dialog's order: card number, serial, name, then the two
            // totals.
            for (QLineEdit *e : {edit->Edit1, edit->Edit2, edit->Edit5, edit->Edit3, edit->Edit4})
                shownInDialog << e->text();
            edit->Edit3->setText(zczje);
            edit->Edit4->setText(zxhje);
            (confirm ? edit->BitBtn1 : edit->BitBtn2)->click();
            // result() stays 0, which is QDialog::Rejected, while the dialog is open, so a confirm
            // that left it there counts as refused.
            stayedOpen = dialog->result() == 0 && confirm;
            // Maps the dialog's own result to the value N1's handler receives.
            return dialog->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form.N1->trigger();
        QCOMPARE(shownInDialog, (QStringList{"K002", "B2", "李四", "80", "30"}));
        QCOMPARE(stayedOpen, dialogStayedOpen);
        QCOMPARE(desk.shown.size(), dialogStayedOpen ? 1 : 0);
        QCOMPARE(cardTotals(db, "K002"), expected);
        QCOMPARE(cardTotals(db, "K001"), (QList<double>{10, 0, 10}));
        if (confirm && !dialogStayedOpen) {
            // After a saved correction the list is queried again and returns to the first row;
            // K002 in row 1 now shows ye 380.0.
            QCOMPARE(list.currentRow(), 0);
            QCOMPARE(form.dbgrid1->displayText(1, "ye"), QStringLiteral("380.0"));
        }
    }

    // Another desk charged the card while the dialog was open: the correction is refused,
    // the operator is asked to query again, and the list shows the card as it is now.
    void correctionOfTotalsChangedMeanwhileIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", "B1", "张三", "139", "正常", 100, 0);
        TFormkyecx form(*db.data());
        form.show();
        auto other = db.secondDesk();
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *edit = qobject_cast<TFormxgkye *>(dialog);
            if (!edit)
                return int(QDialog::Rejected);
            // The second desk charges 60 after the dialog was filled, so the zxhje of 0 it shows
            // is stale when 150 is confirmed.
            sql::exec(other->main(), "update t_fkb set zxhje=zxhje+60, ye=ye-60 where tjkh='K001'");
            edit->Edit3->setText("150");
            edit->BitBtn1->click();
            return dialog->result();
        };
        form.N1->trigger();
        // Exactly one message is shown, the totalsChanged text for K001.
        QCOMPARE(desk.texts(), QStringList{"体检卡“K001”的金额已被其他收费台改变（或卡已不存在），本次修改没有保存！"
                                           "请重新查询后再修改。"});
        // The other desk's charge stays and the typed 150 is not written.
        QCOMPARE(cardTotals(db, "K001"), (QList<double>{100, 60, 40}));
        // The list was queried again, so its current row shows the ye of 40 now stored.
        QCOMPARE(db.data()->qkty->number("ye"), 40.0);
    }

    void correctionDialogFields()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        TFormxgkye form(*db.data());
        for (QLineEdit *grey : {form.Edit1, form.Edit2, form.Edit5})
            QVERIFY(grey->isReadOnly());
        QVERIFY(!form.Edit3->isReadOnly());
        // Edit3 drops letters and spaces but accepts digits, a minus sign and a point anywhere, so
        // text like 5-00 can still reach the check on confirm.
        QTest::keyClicks(form.Edit3, "1a2 -.5x");
        QCOMPARE(form.Edit3->text(), QStringLiteral("12-.5"));
        // A leading minus is kept in Edit4, so a negative total can be typed.
        QTest::keyClicks(form.Edit4, "-0.5");
        QCOMPARE(form.Edit4->text(), QStringLiteral("-0.5"));
    }

    void correctionNeedsARow()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        int dialogs = 0;
        desk.dialogHandler = [&](QDialog *) {
            ++dialogs;
            return int(QDialog::Rejected);
        };
        TFormkyecx form(*db.data());
        form.show();
        // With the list empty, N1Click opens no dialog and shows no message.
        form.N1Click();
        QCOMPARE(dialogs, 0);
        QVERIFY(desk.shown.isEmpty());
    }

    void closingFreesTheScreenAndClosesItsList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addPeriodRows(db);
        QPointer<TFormkyecx> form = new TFormkyecx(*db.data());
        form->show();
        QVERIFY(db.data()->qkty->isOpen());
        // BitBtn5Click closes qkty at once; the form goes only when sendPostedEvents runs the
        // deferred delete, which clears the QPointer.
        form->BitBtn5Click();
        QVERIFY(!db.data()->qkty->isOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        // The shared list shows these amounts as plain money texts again.
        QCOMPARE(db.data()->qkty->numberText("ye", 380), QStringLiteral("380"));
    }

    // Minimising an MDI screen hides it and restoring shows it again: the query does not
    // run again and what was typed stays.
    void typedTextStaysOverRestore_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("field");
        QTest::newRow("takings") << "sftj"
                                 << "Edit2";
        QTest::newRow("by item") << "sfxmcx"
                                 << "Edit3";
        QTest::newRow("by unit") << "dwtjgl"
                                 << "Edit2";
        QTest::newRow("recharges") << "czcx"
                                   << "Edit1";
        QTest::newRow("balances") << "kyecx"
                                  << "Edit1";
    }
    void typedTextStaysOverRestore()
    {
        QFETCH(QString, screen);
        QFETCH(QString, field);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        const std::unique_ptr<FinanceScreen> form = makeScreen(*db.data(), screen);
        form->show();
        // qPrintable's temporary lives until the end of the full expression, long enough for child
        // to look up the name.
        QLineEdit *edit = child<QLineEdit>(form, qPrintable(field));
        edit->setText(QStringLiteral("2024-01-01"));
        form->hide();
        // hide and show stand in for minimising and restoring the MDI window.
        form->show();
        QCOMPARE(edit->text(), QStringLiteral("2024-01-01"));
        QVERIFY(desk.shown.isEmpty());
    }

    void screensFitBesideTheNavigationPanel_data()
    {
        QTest::addColumn<QString>("screen");
        // All five screens are checked, the takings screen too.
        for (const char *screen : {"sftj", "sfxmcx", "dwtjgl", "czcx", "kyecx"})
            QTest::newRow(screen) << screen;
    }
    void screensFitBesideTheNavigationPanel()
    {
        QFETCH(QString, screen);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        const std::unique_ptr<FinanceScreen> form = makeScreen(*db.data(), screen);
        form->show();
        // A 1024 pixel wide main window leaves about 860 pixels beside its navigation panel.
        QVERIFY2(form->minimumSizeHint().width() <= 860, qPrintable(QString::number(form->minimumSizeHint().width())));
    }
};

QTEST_MAIN(TestFinanceScreens)
#include "test_finance_screens.moc"
