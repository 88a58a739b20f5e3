/*
 * Tests the charge list screen, Tformxhgl, against fresh test databases, with a FakeDesktop that
 * records messages and file requests, answers questions from a queue and runs dialogs through a
 * handler. Helpers write cards and stored sheets straight into t_fkb, t_xhmxb and t_xhhzb, keeping
 * each card's totals in step with the sheets charged to it. Each test seeds its own data, opens
 * the form and presses its buttons. It then checks the sheet list qtchz, the lines dataset qtcmx,
 * the grid footers and the card totals read back through cardaccounts. Several tests use a second
 * desk to change stored sheets while the form still shows an older reading.
 */
#include "data/dbhouse.h"
#include "business/chargelist/chargelist.h"
#include "business/chargelist/xhgl.h"
#include "business/examsheet/xzrk.h"
#include "../recharge/cardaccounts.h"
#include "common/exportgrid.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QtTest>

namespace {

// Card K### is stored with card number "S"+tjkh, holder 张三 and starting amount zczje. Later sheets
// raise its zxhje and recompute ye.
void addCard(const TestDatabases &db, const QString &tjkh, double zczje)
{
    cardaccounts::add(db, tjkh, "S" + tjkh, "张三", "正常", zczje);
}

// A stored sheet with one line per amount, its deduction charged to the card.
void addSheet(const TestDatabases &db, const QString &djh, const QDate &drq, const QString &tjkh, double kzkkje,
              const QList<double> &lines)
{
    // total becomes the header's zje, so the header always equals the sum of its lines. With jyje
    // fixed at 500, kxje is 500 - kzkkje and xjje is total - kzkkje. For example, {60, 40, 20}
    // with 100 gives zje 120, kxje 400 and xjje 20.
    double total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        total += lines.at(i);
        // Each line has quantity 1 and price equal to its amount, and is named 项目1, 项目2, … in
        // order.
        sql::exec(db.main(),
                  "insert into t_xhmxb (djh, drq, tjkh, kbh, xm, lxdh, xb, nl, xmmc, sl, dj, je, czy, zdjh) "
                  "values (:djh, :drq, :tjkh, :kbh, '张三', '13900000001', '男', '30', :xmmc, 1, :je, :je, "
                  "'admin', '')",
                  {{":djh", djh},
                   {":drq", drq},
                   {":tjkh", tjkh},
                   {":kbh", "S" + tjkh},
                   {":xmmc", QStringLiteral("项目%1").arg(i + 1)},
                   {":je", lines.at(i)}});
    }
    sql::exec(db.main(),
              "insert into t_xhhzb (djh, drq, tjkh, kbh, xm, xb, nl, lxdh, dwmc, ysxm, bzsm, zje, jyje, kzkkje, "
              "kxje, xjje, zlje, czy) values (:djh, :drq, :tjkh, :kbh, '张三', '男', '30', '13900000001', '一中', "
              "'', '', :zje, 500, :kzkkje, :kxje, :xjje, 0, 'admin')",
              {{":djh", djh},
               {":drq", drq},
               {":tjkh", tjkh},
               {":kbh", "S" + tjkh},
               {":zje", total},
               {":kzkkje", kzkkje},
               {":kxje", 500 - kzkkje},
               {":xjje", total - kzkkje}});
    // The two updates must run in this order: ye is recomputed from the zxhje just raised. For
    // example, K002 after 0.125 and then 30 holds zxhje 30.125 and ye 469.875.
    sql::exec(db.main(), "update t_fkb set zxhje=zxhje+:t0 where tjkh=:k", {{":t0", kzkkje}, {":k", tjkh}});
    sql::exec(db.main(), "update t_fkb set ye=zczje-zxhje where tjkh=:k", {{":k", tjkh}});
}

// Three sheets on two cards: one on 2024-03-10 with a deduction of 0.125, finer than a cent, and
// two on 2024-03-15. K001 ends at zxhje 100, ye 400.
void addSheets(const TestDatabases &db)
{
    addCard(db, "K001", 500);
    addCard(db, "K002", 500);
    addSheet(db, "TJ240310010001", QDate(2024, 3, 10), "K002", 0.125, {10});
    addSheet(db, "TJ240315010001", QDate(2024, 3, 15), "K001", 100, {60, 40, 20});
    addSheet(db, "TJ240315010002", QDate(2024, 3, 15), "K002", 30, {30, 5});
}

// Returns the distinct djh values of qtcmx in order of first appearance. Tests use it to confirm
// that the lines dataset holds only the current sheet's lines.
QStringList lineSheets(const TestDatabases &db)
{
    QStringList list;
    const Dataset &lines = *db.data()->qtcmx;
    for (int r = 0; r < lines.count(); ++r)
        list << lines.value(r, "djh").toString();
    list.removeDuplicates();
    return list;
}

} // namespace

// Each private slot is one test, and each test builds its own databases, so no state carries over
// between tests.
class TestChargeListScreens : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once, before the first test.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void opensOnLastThirtyDaysWithLinesAndFooters()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        // The extra sheet of 2024-02-13 lies one day before the opening range. The three seeded
        // sheets fill the list and the extra one is left out.
        addSheet(db, "TJ240213010001", QDate(2024, 2, 13), "K001", 1, {1});
        Tformxhgl form(*db.data());
        form.show();
        QCOMPARE(form.Edit2->text(), QStringLiteral("2024-02-14"));
        QCOMPARE(form.Edit3->text(), QStringLiteral("2024-03-15"));
        // The footer sums follow from the seeded sheets: zje 10 + 120 + 35 = 165 and kzkkje 0.125
        // + 100 + 30 = 130.125. The first row is the 03-10 sheet, so the lines show its single 10.
        QCOMPARE(db.data()->qtchz->count(), 3);
        QCOMPARE(lineSheets(db), QStringList{"TJ240310010001"});
        QCOMPARE(form.dbgrid1->footerText("drq"), QStringLiteral("合计："));
        QCOMPARE(form.dbgrid1->footerText("zje"), QStringLiteral("165.0"));
        QCOMPARE(form.dbgrid1->footerText("kzkkje"), QStringLiteral("130.125"));
        QCOMPARE(form.DBGrid2->footerText("je"), QStringLiteral("10.0"));
        QCOMPARE(form.dbgrid1->displayText(1, "zje"), QStringLiteral("120.0"));

        // A name that matches no sheet empties both datasets, and the footers must still show the
        // money format.
        form.Edit1->setText("无此人");
        form.BitBtn1Click();
        QCOMPARE(db.data()->qtchz->count(), 0);
        QCOMPARE(db.data()->qtcmx->count(), 0);
        // One money format in both footers.
        for (const char *sum : {"zje", "kzkkje", "xjje"})
            QCOMPARE(form.dbgrid1->footerText(sum), QStringLiteral("0.0"));
        QCOMPARE(form.DBGrid2->footerText("je"), QStringLiteral("0.0"));
        // The lines dataset is shared with the package screen, which shows plain prices.
        form.close();
        // After close, the shared dataset formats a price of 10 as "10", not "10.0".
        QCOMPARE(db.data()->qtcmx->numberText("dj", 10), QStringLiteral("10"));
        // With an empty list, delete, modify and both exports must do nothing: no message and no
        // file dialog.
        form.BitBtn3Click();
        form.BitBtn6Click();
        form.BitBtn4Click();
        form.BitBtn7Click();
        QVERIFY(desk.shown.isEmpty());
        QVERIFY(desk.fileRequests.isEmpty());
    }

    void fitsTheWorkAreaOfA1024PixelScreen()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Tformxhgl form(*db.data());
        form.show();
        // Beside the navigation panel a 1024 pixel wide main window leaves about 860 pixels.
        QVERIFY2(form.minimumSizeHint().width() <= 860, qPrintable(QString::number(form.minimumSizeHint().width())));
    }

    // At 1024x768, with the test's font and with the program's own, every title of the
    // sheet list shows whole on two lines at most, and the money columns stay in view.
    void titlesReadableBesideTheNavigationPanel_data()
    {
        QTest::addColumn<QString>("family");
        // An empty family leaves the "宋体" mapping untouched.
        QTest::newRow("the test's font") << "";
        QTest::newRow("the program's font") << "Noto Sans CJK SC";
    }
    void titlesReadableBesideTheNavigationPanel()
    {
        QFETCH(QString, family);
        // The layouts ask for "宋体"; the program maps it to a CJK font of the system.
        if (!family.isEmpty())
            QFont::insertSubstitution(QStringLiteral("宋体"), family);
        // The guard removes the substitution when the function returns, including on an early
        // return from a failed check, so the next data row starts unmapped.
        const auto restore = qScopeGuard([] { QFont::removeSubstitutions(QStringLiteral("宋体")); });
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addCard(db, "K001", 100000);
        // Forty sheets numbered TJ240315010000 to …39 (two-digit padding), each with a five-digit
        // amount, to fill the list with long money text.
        for (int i = 0; i < 40; ++i)
            addSheet(db, QStringLiteral("TJ2403150100%1").arg(i, 2, 10, QLatin1Char('0')), QDate(2024, 3, 15), "K001",
                     1000, {12345.5});
        Tformxhgl form(*db.data());
        form.resize(877, 690);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QHeaderView *titles = form.dbgrid1->horizontalHeader();
        const QFontMetrics metrics = titles->fontMetrics();
        const Dataset &sheets = *db.data()->qtchz;
        for (const QString &field : sheets.visibleFields()) {
            const int column = sheets.columnOfField(field);
            const QString title = sheets.caption(field);
            // Where the style draws the title of that column.
            QStyleOptionHeader option;
            option.initFrom(titles);
            // The header option is sized to this column, so subElementRect returns the area the
            // style leaves for the label inside the section.
            option.rect = QRect(0, 0, titles->sectionSize(column), titles->height());
            option.text = title;
            const QRect label = titles->style()->subElementRect(QStyle::SE_HeaderLabel, &option, titles);
            // line is the title's height unwrapped in a 1000-pixel box, the unit for "two lines".
            const int line = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, title).height();
            // needed is the title wrapped to the label width. It must fit within two lines and
            // within the label's height.
            const QRect needed = metrics.boundingRect(QRect(0, 0, label.width(), 1000),
                                                      Qt::AlignCenter | Qt::TextWordWrap, title);
            QVERIFY2(needed.height() <= 2 * line && needed.height() <= label.height(),
                     qPrintable(QStringLiteral("%1 takes %2 pixels of %3 in a column of %4")
                                    .arg(title)
                                    .arg(needed.height())
                                    .arg(label.height())
                                    .arg(titles->sectionSize(column))));
        }
        // A money column passes only if its right edge, viewport position plus width, lies within
        // the viewport, so it is visible without scrolling sideways.
        const int right = form.dbgrid1->viewport()->width();
        for (const char *money : {"zje", "jyje", "kzkkje", "kxje", "xjje", "zlje"}) {
            const int column = sheets.columnOfField(QString::fromLatin1(money));
            const int end = form.dbgrid1->columnViewportPosition(column) + form.dbgrid1->columnWidth(column);
            QVERIFY2(end <= right, qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(money).arg(end).arg(right)));
        }
    }

    void clickAndKeyboardShowTheLinesOfTheRow()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        Tformxhgl form(*db.data());
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ListGrid *grid = form.dbgrid1;
        // The click lands in row 1, the K001 sheet. Its lines sum to 60 + 40 + 20 = 120.
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(form.currentDocNo(), QStringLiteral("TJ240315010001"));
        QCOMPARE(lineSheets(db), QStringList{"TJ240315010001"});
        QCOMPARE(form.DBGrid2->footerText("je"), QStringLiteral("120.0"));

        grid->setFocus();
        // Moving down by key must reload the lines just as a click does.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(db.data()->qtchz->text("djh"), QStringLiteral("TJ240315010002"));
        QCOMPARE(lineSheets(db), QStringList{"TJ240315010002"});

        // Delete acts on the sheet whose lines are shown.
        desk.answers = {true};
        form.BitBtn3Click();
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhhzb where djh='TJ240315010002'")), 0);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhhzb")), 2);
    }

    void deleteRefundsRoundedDeduction_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteRefundsRoundedDeduction()
    {
        QFETCH(bool, yes);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        Tformxhgl form(*db.data());
        form.show();
        // On opening, the current row is the 03-10 sheet of K002.
        QCOMPARE(db.data()->qtchz->text("djh"), QStringLiteral("TJ240310010001"));
        desk.answers = {yes};
        form.BitBtn3Click();
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().title, QStringLiteral("询问"));
        QCOMPARE(desk.shown.first().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
        // K002 carries 0.125 + 30: the delete gives 0.12 back.
        QCOMPARE(cardaccounts::totals(db, "K002").zxhje, yes ? 30.005 : 30.125);
        // ye is zczje 500 minus zxhje. Answering "no" keeps the sheet, its line and both totals.
        QCOMPARE(cardaccounts::totals(db, "K002").ye, yes ? 469.995 : 469.875);
        QCOMPARE(db.data()->qtchz->count(), yes ? 2 : 3);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhmxb where djh='TJ240310010001'")), yes ? 0 : 1);
    }

    // The list was read before another desk deleted its first sheet (and another holder's
    // sheet took the number): the delete says so and changes nothing.
    void deleteOfSheetDeletedElsewhereSaysSo_data()
    {
        QTest::addColumn<bool>("numberTaken");
        QTest::newRow("deleted") << false;
        QTest::newRow("number taken by another holder's sheet") << true;
    }
    void deleteOfSheetDeletedElsewhereSaysSo()
    {
        QFETCH(bool, numberTaken);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        addCard(db, "K003", 500);
        Tformxhgl form(*db.data());
        form.show();
        QCOMPARE(db.data()->qtchz->text("djh"), QStringLiteral("TJ240310010001"));
        // The second desk deletes the sheet by its iid while the form still holds the earlier
        // list.
        auto other = db.secondDesk();
        QVERIFY(chargelist::remove(*other, db.data()->qtchz->field("iid").toLongLong()));
        if (numberTaken)
            addSheet(db, "TJ240310010001", QDate(2024, 3, 10), "K003", 50, {50});
        // Both cards' totals are taken after the outside change, so the test can show that the
        // refused delete moves neither.
        const cardaccounts::Totals k2 = cardaccounts::totals(db, "K002");
        const cardaccounts::Totals k3 = cardaccounts::totals(db, "K003");
        desk.answers = {true};
        form.BitBtn3Click();
        // The texts are the confirmation question first, then the refusal naming the sheet.
        QCOMPARE(desk.texts(), (QStringList{"您确定要删除你选择的这条记录吗？",
                                            "体检单TJ240310010001已被其他收费台删除或重新保存，没有删除！"
                                            "请重新查询后再操作。"}));
        QCOMPARE(cardaccounts::totals(db, "K002"), k2);
        QCOMPARE(cardaccounts::totals(db, "K003"), k3);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhhzb where djh='TJ240310010001'")),
                 numberTaken ? 1 : 0);
        // The list shows what is stored now.
        QCOMPARE(db.data()->qtchz->count(), numberTaken ? 3 : 2);
    }

    // The list was read before another desk deleted its first sheet (and another holder's
    // sheet took the number): 修改 opens no sheet and says why.
    void modifyOfSheetDeletedElsewhereSaysSo_data()
    {
        QTest::addColumn<bool>("numberTaken");
        QTest::newRow("deleted") << false;
        QTest::newRow("number taken by another holder's sheet") << true;
    }
    void modifyOfSheetDeletedElsewhereSaysSo()
    {
        QFETCH(bool, numberTaken);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        addCard(db, "K003", 500);
        Tformxhgl form(*db.data());
        form.show();
        QCOMPARE(db.data()->qtchz->text("djh"), QStringLiteral("TJ240310010001"));
        auto other = db.secondDesk();
        QVERIFY(chargelist::remove(*other, db.data()->qtchz->field("iid").toLongLong()));
        if (numberTaken)
            addSheet(db, "TJ240310010001", QDate(2024, 3, 10), "K003", 50, {50});
        bool opened = false;
        // The handler stands in for running any dialog. It notes that one opened and rejects it.
        desk.dialogHandler = [&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        };
        form.BitBtn6Click();
        QVERIFY(!opened);
        QCOMPARE(desk.texts(), QStringList{"体检单TJ240310010001已被其他收费台删除或重新保存，没有打开！"
                                           "请重新查询后再操作。"});
        // The list shows what is stored now.
        QCOMPARE(db.data()->qtchz->count(), numberTaken ? 3 : 2);
    }

    void newSheetOpensTheSheetFormOnANewNumber()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        Tformxhgl form(*db.data());
        form.show();
        QString number;
        int scratch = -1;
        // While the sheet form is open, the handler reads its number from Edit2 and the row count
        // of qxhmxbd, then rejects.
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *sheet = qobject_cast<TFormxzrk *>(dialog);
            if (!sheet)
                return int(QDialog::Rejected);
            number = sheet->Edit2->text();
            scratch = db.data()->qxhmxbd->count();
            return int(QDialog::Rejected);
        };
        form.BitBtn2Click();
        // Numbers in this suite start with TJ plus yymmdd, so a new number is expected under
        // 2024-03-15.
        QVERIFY2(number.startsWith("TJ240315"), qPrintable(number));
        QCOMPARE(scratch, 50);
        QVERIFY(db.data()->qtchz->isOpen());
    }

    void modifiedSheetSavedAgainKeepsCardTotalsRight()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        // Totals compare as {zczje, zxhje, ye}.
        QCOMPARE(cardaccounts::totals(db, "K001"), (cardaccounts::Totals{500, 100, 400}));
        Tformxhgl form(*db.data());
        form.show();
        db.data()->qtchz->setCurrentRow(1);
        QCOMPARE(lineSheets(db), QStringList{"TJ240315010001"});
        QStringList shown;
        int scratch = -1;
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *sheet = qobject_cast<TFormxzrk *>(dialog);
            if (!sheet)
                return int(QDialog::Rejected);
            // shown holds the edit form's fields for the K001 sheet: number, date, card, card
            // number, name, dwmc, zje 120, jyje 500, kzkkje 100 and xjje 20.
            shown = QStringList{sheet->Edit2->text(),  sheet->Edit1->text(),  sheet->Edit9->text(),
                                sheet->Edit17->text(), sheet->Edit19->text(), sheet->Edit25->text(),
                                sheet->Edit26->text(), sheet->Edit27->text(), sheet->Edit28->text(),
                                sheet->Edit30->text()};
            scratch = db.data()->qxhmxbd->count();
            // A new deduction of 80 plus 40 in Edit30 still adds up to the total of 120.
            sheet->Edit28->setText("80");
            sheet->Edit30->setText("40");
            sheet->BitBtn6Click();
            // Returning the sheet's own result lets the list treat the dialog as saved or
            // cancelled.
            return sheet->result();
        };
        form.BitBtn6Click();
        QCOMPARE(shown, (QStringList{"TJ240315010001", "2024-03-15", "K001", "SK001", "张三", "一中", "120", "500",
                                     "100", "20"}));
        QCOMPARE(scratch, 53);
        QCOMPARE(desk.texts(), QStringList{"修改成功！"});
        // Saving with a deduction of 80 instead of 100 gives the card zxhje 80 and ye 420.
        QCOMPARE(cardaccounts::totals(db, "K001"), (cardaccounts::Totals{500, 80, 420}));
        QCOMPARE(sql::number(db.main(), "select kzkkje from t_xhhzb where djh='TJ240315010001'"), 80.0);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhmxb where djh='TJ240315010001'")), 3);
        // Back on the modified sheet, with its lines.
        QCOMPARE(db.data()->qtchz->text("djh"), QStringLiteral("TJ240315010001"));
        QCOMPARE(lineSheets(db), QStringList{"TJ240315010001"});
        // The grid's current row follows the dataset back to the modified sheet.
        QCOMPARE(form.dbgrid1->currentIndex().row(), db.data()->qtchz->currentRow());
    }

    // The edit form the list opened replaces only that stored sheet: here another desk
    // deleted it and stored another patient's sheet under its number meanwhile.
    void editOfASheetReplacedMeanwhileIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        auto other = db.secondDesk();
        Tformxhgl form(*db.data());
        form.show();
        db.data()->qtchz->setCurrentRow(1);
        QString number;
        desk.dialogHandler = [&](QDialog *dialog) {
            auto *sheet = qobject_cast<TFormxzrk *>(dialog);
            if (!sheet)
                return int(QDialog::Rejected);
            number = sheet->Edit2->text();
            // While the form is open, the other desk removes the original, and this desk stores a
            // K002 sheet under the same number.
            chargelist::remove(*other, db.data()->qtchz->field("iid").toLongLong());
            addSheet(db, number, QDate(2024, 3, 15), "K002", 30, {30});
            sheet->Edit28->setText("80");
            sheet->Edit30->setText("40");
            sheet->BitBtn6Click();
            return sheet->result();
        };
        form.BitBtn6Click();
        QCOMPARE(number, QStringLiteral("TJ240315010001"));
        QCOMPARE(desk.texts().size(), 1);
        QVERIFY2(desk.texts().first().contains("已被其他收费台删除或重新保存"), qPrintable(desk.texts().first()));
        // The removal refunded K001's 100 in full. K002 gains the replacement's 30: 0.125 + 30 +
        // 30 = 60.125, and ye is 439.875.
        QCOMPARE(cardaccounts::totals(db, "K001"), (cardaccounts::Totals{500, 0, 500}));
        QCOMPARE(cardaccounts::totals(db, "K002"), (cardaccounts::Totals{500, 60.125, 439.875}));
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select tjkh from t_xhhzb where djh='TJ240315010001'")),
                 QStringLiteral("K002"));
        // Only the replacement's single line remains under the number, so the refused save wrote
        // no lines.
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhmxb where djh='TJ240315010001'")), 1);
    }

    void exportsWriteEitherList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addSheets(db);
        Tformxhgl form(*db.data());
        form.show();
        const QString sheets = db.folder() + "/汇总.htm";
        const QString lines = db.folder() + "/明细.txt";
        // The file requests are answered in order: the sheet-list export (BitBtn4) gets the .htm
        // path with filter 3, and the lines export (BitBtn7) gets the .txt path with filter 1.
        desk.files = {{sheets, exportGridFilters().at(3)}, {lines, exportGridFilters().at(1)}};
        form.BitBtn4Click();
        form.BitBtn7Click();
        QVERIFY(QFile::exists(sheets));
        QVERIFY(QFile::exists(lines));
    }
};

// QTEST_MAIN creates the application and runs every slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestChargeListScreens)
#include "test_chargelist_screens.moc"
