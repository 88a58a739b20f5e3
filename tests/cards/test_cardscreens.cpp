/*
 * Drives the card screens and their dialogs against fresh test databases, pressing buttons by
 * calling their click methods directly and checking the rows stored and the list datasets
 * afterwards. FakeDesktop collects every message shown so fake.texts() can be compared, answers
 * yes/no questions from fake.answers in order, answers file requests from fake.files, and runs
 * each modal dialog a screen opens through fake.dialogHandler, which fills fields and returns the
 * dialog result. Several tests open a second desk on the same database and change rows between the
 * list being read and the write, expecting the write to be refused and the list re-read.
 * Data-driven slots pair a _data method, which declares columns and rows, with a body that fetches
 * the columns by name.
 */
#include "business/cards/bkgl.h"
#include "business/cards/cards.h"
#include "business/cards/dckxx.h"
#include "business/cards/drkkxx.h"
#include "business/cards/kpkgl.h"
#include "business/cards/tjkjygl.h"
#include "business/cards/xgbk.h"
#include "business/cards/xgkwh.h"
#include "business/cards/xzbk.h"
#include "business/cards/xzkwh.h"
#include "business/cards/xgkye.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"
#include "stockrows.h"
#include "xlwtwriter.h"

#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"

#include <QFile>
#include <QPointer>
#include <QtTest>
#include <QtWidgets>

namespace {

// Reads one column of the t_fkb row matching tjkh. The column name is pasted into the SQL text by
// arg(), so callers pass only literal column names; tjkh itself is bound as a parameter. An absent
// row yields whatever sql::toText makes of an empty scalar.
QString cardValue(const QSqlDatabase &db, const QString &tjkh, const QString &field)
{
    return sql::toText(
        sql::scalar(db, QStringLiteral("select %1 from t_fkb where tjkh= :tjkh").arg(field), {{":tjkh", tjkh}}));
}

// Issues a card with only tjkh, kbh, xm and a fixed bkrq set, the other CardFields left at their
// defaults. modifyKeepsTheFormOpenOnADuplicateNumber expects this same bkrq to appear in the
// modify form.
void issue(const QSqlDatabase &db, const QString &tjkh, const QString &kbh, const QString &xm)
{
    cards::CardFields c;
    c.tjkh = tjkh;
    c.kbh = kbh;
    c.xm = xm;
    c.bkrq = QStringLiteral("2024-01-02");
    cards::issueCard(db, c);
}

// Flushes pending DeferredDelete events, so widgets scheduled with deleteLater are destroyed now
// instead of on a later event loop pass. Without it a QPointer to a closed form would not yet be
// null.
void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each private slot is one test. QtTest runs initTestCase once before the others, and runs each
// slot named X once per row added by X_data.
class TestCardScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void stockScreenNewModifyDelete();
    void stockWriteFromARowChangedMeanwhile_data();
    void stockWriteFromARowChangedMeanwhile();
    void stockImportDialog();
    void stockImportRefusesUnreadableFile();
    void templateWorkbooksImport_data();
    void templateWorkbooksImport();
    void issueFromStockThroughThePicker();
    void modifyKeepsTheFormOpenOnADuplicateNumber();
    void modifyOfACardChangedMeanwhileClosesTheForm();
    void refusalSendsTheFocusToItsField_data();
    void refusalSendsTheFocusToItsField();
    void issueFormTabOrder_data();
    void issueFormTabOrder();
    void enterInASearchFieldRunsNoQuery_data();
    void enterInASearchFieldRunsNoQuery();
    void disableAndEnableScreens();
    void stateSwitchFromARowChangedMeanwhile_data();
    void stateSwitchFromARowChangedMeanwhile();
    void cardListExport();
    void totalsDialogChecksOnlyWhatWasTyped_data();
    void totalsDialogChecksOnlyWhatWasTyped();
    void listScreensKeepTypedTextOverRestore_data();
    void listScreensKeepTypedTextOverRestore();
    void screensFitA1024PixelScreen_data();
    void screensFitA1024PixelScreen();
};

void TestCardScreens::stockScreenNewModifyDelete()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    cards::addStockRow(db.main(), "K2", "S2");
    // Heap-allocated and held by a QPointer so the test can see the form destroyed after it is
    // closed.
    QPointer<TFormkpkgl> form = new TFormkpkgl(*db.data());
    // Text typed before show() is expected to be gone once the screen is shown.
    form->Edit1->setText("old search");
    form->show();
    QCOMPARE(form->Edit1->text(), QString());
    QCOMPARE(db.data()->qkty->count(), 1);
    QCOMPARE(form->dbgrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("体检卡号"));

    // New rows, one after another; a missing serial is refused.
    fake.dialogHandler = [](QDialog *d) {
        auto *f = qobject_cast<TFormxzkwh *>(d);
        f->Edit1->setText("K1");
        f->BitBtn1Click();
        f->Edit2->setText(" S1 ");
        f->BitBtn1Click();
        f->Edit1->setText("K2");
        f->Edit2->setText("S2b");
        f->BitBtn1Click();
        return int(QDialog::Rejected);
    };
    form->BitBtn2Click();
    QCOMPARE(fake.texts(), QStringList{"卡编号不能为空！"});
    QCOMPARE(stockRows(db.main()), QStringList({"K1= S1 ", "K2=S2b"}));
    QCOMPARE(db.data()->qkty->count(), 2);

    // Modify the current row (K1): "返回" writes nothing, "确定" writes both fields.
    fake.dialogHandler = [](QDialog *d) {
        auto *f = qobject_cast<TFormxgkwh *>(d);
        f->Edit2->setText("changed");
        return int(QDialog::Rejected);
    };
    form->BitBtn6Click();
    QCOMPARE(stockRows(db.main()), QStringList({"K1= S1 ", "K2=S2b"}));
    // Only a form filled from K1 is accepted, which checks that the current row passed to the
    // dialog is K1. An empty serial is accepted here, unlike in the new-row dialog.
    fake.dialogHandler = [](QDialog *d) {
        auto *f = qobject_cast<TFormxgkwh *>(d);
        if (f->Edit1->text() != "K1")
            return int(QDialog::Rejected);
        f->Edit1->setText("K0");
        f->Edit2->setText("");
        return int(QDialog::Accepted);
    };
    form->BitBtn6Click();
    QCOMPARE(stockRows(db.main()), QStringList({"K0=", "K2=S2b"}));

    // Delete asks first.
    fake.clear();
    // Answers are used in order: the first delete is declined and changes nothing, the second is
    // confirmed.
    fake.answers = {false, true};
    form->BitBtn3Click();
    QCOMPARE(db.data()->qkty->count(), 2);
    form->BitBtn3Click();
    QCOMPARE(fake.texts(), QStringList({"您确定要删除你选择的这条记录吗？", "您确定要删除你选择的这条记录吗？"}));
    QCOMPARE(stockRows(db.main()), QStringList{"K2=S2b"});

    // Search by prefix.
    form->Edit1->setText("K3");
    // A prefix with no match empties the list. Delete and modify on an empty list must then show
    // nothing at all, not even the question.
    form->BitBtn1Click();
    QCOMPARE(db.data()->qkty->count(), 0);
    fake.clear();
    form->BitBtn3Click();
    form->BitBtn6Click();
    QVERIFY(fake.shown.isEmpty());

    // BitBtn5Click closes the screen. After the deferred delete the form is gone and its dataset
    // qkty has been closed.
    form->BitBtn5Click();
    deleteClosed();
    QVERIFY(form.isNull());
    QVERIFY(!db.data()->qkty->isOpen());
}

// The list shows K1/S1; another desk acts on that row before the operator's modify (while
// its dialog is open) or delete: only a row still holding what the list showed is written.
void TestCardScreens::stockWriteFromARowChangedMeanwhile_data()
{
    // deleting picks delete or modify. meanwhile holds SQL run from the second desk, with
    // statements separated by ';'. after is the expected stock rows and texts the expected
    // messages in order.
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("texts");
    const QString modifyRefused = QStringLiteral(
        "卡库中的卡号“K1”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。");
    const QString deleteRefused = QStringLiteral(
        "卡库中的卡号“K1”已被其他收费台修改或删除，没有删除！请重新查询后再删除。");
    const QString ask = QStringLiteral("您确定要删除你选择的这条记录吗？");
    QTest::newRow("modify, nothing") << false << "" << QStringList{"K9=S9"} << QStringList{};
    QTest::newRow("modify, serial changed")
        << false << "update t_kwhb set kbh='S2'" << QStringList{"K1=S2"} << QStringList{modifyRefused};
    QTest::newRow("modify, deleted") << false << "delete from t_kwhb" << QStringList{} << QStringList{modifyRefused};
    // Refused even though the row again holds K1/S1. The check is therefore expected to notice a
    // row that was replaced, not only changed values.
    QTest::newRow("modify, deleted and the number stored again")
        << false << "delete from t_kwhb; insert into t_kwhb(tjkh,kbh) values('K1','S1')" << QStringList{"K1=S1"}
        << QStringList{modifyRefused};
    // With nothing changed, delete asks once and removes the row. In the refused cases the refusal
    // follows the question.
    QTest::newRow("delete, nothing") << true << "" << QStringList{} << QStringList{ask};
    QTest::newRow("delete, number changed")
        << true << "update t_kwhb set tjkh='K2'" << QStringList{"K2=S1"} << QStringList{ask, deleteRefused};
    QTest::newRow("delete, deleted") << true << "delete from t_kwhb" << QStringList{}
                                     << QStringList{ask, deleteRefused};
}

void TestCardScreens::stockWriteFromARowChangedMeanwhile()
{
    QFETCH(bool, deleting);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, after);
    QFETCH(QStringList, texts);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    cards::addStockRow(db.main(), "K1", "S1");
    TFormkpkgl form(*db.data());
    form.show();
    QCOMPARE(db.data()->qkty->count(), 1);
    // A second connection on the same databases, acting as another desk.
    auto other = db.secondDesk();
    // Splits on ';' and skips empty parts, so an empty string runs nothing and the two-statement
    // case runs both in order.
    const auto actMeanwhile = [&] {
        for (const QString &statement : meanwhile.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            sql::exec(other->main(), statement);
    };
    // Delete has no dialog, so the other desk acts before the press. Modify acts inside the
    // handler, after the dialog has been filled from the list but before it is accepted.
    if (deleting) {
        actMeanwhile();
        fake.answers = {true};
        form.BitBtn3Click();
    } else {
        fake.dialogHandler = [&](QDialog *d) {
            auto *f = qobject_cast<TFormxgkwh *>(d);
            actMeanwhile();
            f->Edit1->setText("K9");
            f->Edit2->setText("S9");
            return int(QDialog::Accepted);
        };
        form.BitBtn6Click();
    }
    QCOMPARE(fake.texts(), texts);
    QCOMPARE(stockRows(db.main()), after);
    // The list shows what is stored now.
    QCOMPARE(db.data()->qkty->count(), after.size());
}

void TestCardScreens::stockImportDialog()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    const QString path = db.folder() + "/卡库.xls";
    // Rows: a header, a good row, an empty row, a row with no number, numeric cells, and K1 again
    // with S9. write() returns an empty string on success. The expected stock keeps neither the
    // empty row nor the numberless one, writes 123456789012345.0 as 123456789012345, and lets the
    // later K1 row win.
    QCOMPARE(xlwtwriter::write(path, {{"体检卡号", "卡编号"},
                                      {"K1", "S1"},
                                      {},
                                      {QVariant(), "no number"},
                                      {123456789012345.0, 7},
                                      {"K1", "S9"}}),
             QString());
    // The next file request is answered with this path.
    fake.files = {desktop::FileAnswer{path, {}}};

    TFormkpkgl form(*db.data());
    form.show();
    int progressMaximum = -1;
    int progressValue = -1;
    int result = -1;
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormdrkkxx *>(d);
        // Label2Click opens the template folder, checked through openedPaths below. BitBtn1Click
        // then asks for the file and imports it.
        f->Label2Click();
        f->BitBtn1Click();
        progressMaximum = f->pg1->maximum();
        progressValue = f->pg1->value();
        result = f->result();
        return result;
    };
    form.BitBtn7Click();
    QCOMPARE(fake.texts(), QStringList{"导入成功"});
    QCOMPARE(result, int(QDialog::Accepted));
    // A maximum of 3 matches the three data rows that carry a number. The bar is expected back at
    // 0 once the import is done.
    QCOMPARE(progressMaximum, 3);
    QCOMPARE(progressValue, 0);
    QCOMPARE(fake.fileRequests.first().directory, desktop::programFolder());
    QVERIFY(fake.fileRequests.first().filter.contains("*.xls"));
    QCOMPARE(fake.openedPaths, QStringList{desktop::programFolder() + "/导入模板"});
    QCOMPARE(stockRows(db.main()), QStringList({"123456789012345=7", "K1=S9"}));
    QCOMPARE(db.data()->qkty->count(), 2);

    // Emptying the stock asks, says so and closes the dialog.
    fake.clear();
    // Inside the dialog the first empty-stock press is declined and the second confirmed. answers
    // is replaced between presses because each press asks once.
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormdrkkxx *>(d);
        fake.answers = {false};
        f->BitBtn2Click();
        fake.answers = {true};
        f->BitBtn2Click();
        return f->result();
    };
    form.BitBtn7Click();
    QCOMPARE(fake.texts(),
             QStringList({"您确定要删除所有的卡库记录吗？", "您确定要删除所有的卡库记录吗？", "删除成功！"}));
    QVERIFY(stockRows(db.main()).isEmpty());
    QCOMPARE(db.data()->qkty->count(), 0);
}

void TestCardScreens::stockImportRefusesUnreadableFile()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    cards::addStockRow(db.main(), "K0", "S0");
    // The bytes begin with the ZIP local-file signature and then filler, so the file has an xlsx
    // name and header but cannot be read as a workbook.
    QFile bad(db.folder() + "/stock.xlsx");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("PK\x03\x04", 4) + QByteArray(1000, 'z'));
    bad.close();
    fake.files = {desktop::FileAnswer{bad.fileName(), {}}};

    TFormdrkkxx dialog(*db.data());
    // The refusal is a single error box that names the file. The dialog result stays 0 and the
    // existing stock row is untouched.
    dialog.BitBtn1Click();
    QCOMPARE(fake.shown.size(), 1);
    QCOMPARE(fake.shown.first().kind, desktop::BoxKind::Error);
    QVERIFY(fake.lastText().contains("stock.xlsx"));
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(stockRows(db.main()), QStringList{"K0=S0"});

    // Cancelling the open dialog does nothing.
    fake.clear();
    dialog.BitBtn1Click();
    QVERIFY(fake.shown.isEmpty());
}

void TestCardScreens::templateWorkbooksImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");
    QTest::newRow("card stock") << "卡库记录导入格式.xls" << 2;
    QTest::newRow("price list") << "收费项目记录导入格式.xls" << 2;
    QTest::newRow("doctors") << "医生记录导入格式.xls" << 3;
}

void TestCardScreens::templateWorkbooksImport()
{
    QFETCH(QString, name);
    QFETCH(int, columns);
    // Reads the templates shipped in the source tree. Each template must have data rows below its
    // header, the stated column count, and a non-empty first cell in every data row.
    const workbook::Sheet sheet = workbook::readFirstSheet(TestDatabases::sourceDir() + "/data/导入模板/" + name);
    QVERIFY(sheet.rowCount() > 1);
    QCOMPARE(sheet.columnCount(), columns);
    for (int r = 1; r < sheet.rowCount(); ++r)
        QVERIFY(!sheet.cell(r, 0).isEmpty());
    // Only the card stock template is imported. importFile is expected to return the number of
    // rows stored, which is every row below the header.
    if (name.startsWith(QStringLiteral("卡库"))) {
        EXAMDESK_FRESH_DATABASES(db);
        QCOMPARE(workbookimport::importFile(db.main(), TestDatabases::sourceDir() + "/data/导入模板/" + name,
                                            cards::importStockRow),
                 sheet.rowCount() - 1);
        QCOMPARE(stockRows(db.main()).first(), QStringLiteral("100000000000001=A0001"));
    }
}

void TestCardScreens::issueFromStockThroughThePicker()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    cards::addStockRow(db.main(), "1001", "A1");
    cards::addStockRow(db.main(), "1002", "A2");
    cards::addStockRow(db.main(), "2001", "B1");
    // 2001 is already issued, so the list starts with one card and a later save of 2001 is refused
    // as a duplicate.
    issue(db.main(), "2001", "B1", "已有");

    TFormbkgl list(*db.data());
    list.show();
    QCOMPARE(db.data()->qbkcx->count(), 1);

    QStringList pickerRows;
    QList<int> pickerNarrowed;
    // Runs inside the modal TFormxzbk dialog opened by the list's BitBtn2Click.
    auto issueSteps = [&](TFormxzbk *f) {
        // Reset before showing: today's date, empty fields.
        QCOMPARE(f->Edit5->text(), QStringLiteral("2024-03-15"));
        QCOMPARE(f->Edit1->text(), QString());

        // Enter in an empty number does nothing; "10" offers two rows in the picker.
        f->Edit1KeyPress();
        QVERIFY(pickerRows.isEmpty());
        f->Edit1->setText("10");
        // "10" matches 1001 and 1002, so the picker opens. The picker handler below narrows to 2
        // rows with "1" and to 1 row with "1002", then double-clicks to choose 1002, which fills
        // both fields and closes the picker's dataset.
        f->Edit1KeyPress();
        QCOMPARE(pickerRows, QStringList({"1001", "1002"}));
        QCOMPARE(pickerNarrowed, QList<int>({2, 1}));
        QCOMPARE(f->Edit1->text(), QStringLiteral("1002"));
        QCOMPARE(f->Edit2->text(), QStringLiteral("A2"));
        QVERIFY(!db.data()->qdcty->isOpen());

        f->Edit6->setText("王五");
        f->ComboBox1->setEditText("男");
        f->Edit3->setText("41");
        f->Edit4->setText("13900001111");
        f->ComboBox2->setEditText("第二中学");
        f->Memo1->setPlainText("团体");
        f->BitBtn2Click();
        // Stored without a message; reset for the next card with the new unit listed.
        if (!fake.shown.isEmpty())
            return;
        QCOMPARE(f->Edit1->text(), QString());
        QVERIFY(f->ComboBox2->findText("第二中学") >= 0);
        QCOMPARE(db.data()->qbkcx->count(), 2);
        // The new card is listed and made the current row.
        QCOMPARE(db.data()->qbkcx->currentRow(), 1);

        // One match fills both fields at once; an issued number is refused on save.
        f->Edit1->setText("200");
        // A single stock match fills the serial directly, without the picker. The save of this
        // already-issued number gives the first of the three expected messages.
        f->BitBtn4Click();
        QCOMPARE(f->Edit2->text(), QStringLiteral("B1"));
        f->BitBtn2Click();
        // No stock row matches.
        f->Edit1->setText("9");
        // No stock row starts with "9", which gives the second message. Saving with an empty
        // number gives the third.
        f->BitBtn4Click();
        f->Edit1->clear();
        f->BitBtn2Click();
    };
    // One handler serves both dialogs. The picker is recognised by qobject_cast; it only opens
    // from inside the issue form, so any other dialog here is the issue form.
    fake.dialogHandler = [&](QDialog *d) -> int {
        if (auto *picker = qobject_cast<TFormdckxx *>(d)) {
            pickerRows.clear();
            for (int r = 0; r < db.data()->qdcty->count(); ++r)
                pickerRows << db.data()->qdcty->value(r, "tjkh").toString();
            // Its own search narrows the rows by the start of the number or serial.
            picker->Edit1->setText("1");
            picker->BitBtn3Click();
            pickerNarrowed << db.data()->qdcty->count();
            picker->Edit1->setText("1002");
            picker->BitBtn3Click();
            pickerNarrowed << db.data()->qdcty->count();
            picker->dbgrid1DblClick();
            return picker->result();
        }
        issueSteps(qobject_cast<TFormxzbk *>(d));
        return int(QDialog::Rejected);
    };
    list.BitBtn2Click();
    QCOMPARE(fake.texts(), QStringList({"存在相同的体检卡号！", "请先到体检卡库里添加好记录！", "体检卡号不能为空！"}));
    QCOMPARE(cardValue(db.main(), "1002", "kbh"), QStringLiteral("A2"));
    QCOMPARE(cardValue(db.main(), "1002", "xm"), QStringLiteral("王五"));
    QCOMPARE(cardValue(db.main(), "1002", "dwmc"), QStringLiteral("第二中学"));
    // lb is stored as "正常" although the form never set it. The stock row stays after issuing, so
    // the count is still 3.
    QCOMPARE(cardValue(db.main(), "1002", "lb"), QStringLiteral("正常"));
    QCOMPARE(sql::toDate(sql::scalar(db.main(), "select bkrq from t_fkb where tjkh='1002'")), QDate(2024, 3, 15));
    QCOMPARE(stockRows(db.main()).size(), 3);
}

void TestCardScreens::modifyKeepsTheFormOpenOnADuplicateNumber()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    issue(db.main(), "100", "A1", "张三");
    issue(db.main(), "200", "A2", "李四");
    TFormbkgl list(*db.data());
    list.show();
    // Searching Edit2 for "2" leaves only card 200 in the list, so the modify form opens on it.
    list.Edit2->setText("2");
    list.BitBtn1Click();
    QCOMPARE(db.data()->qbkcx->count(), 1);

    QStringList seen; // number and date each time the form is shown
    // First show: renames to the taken number 100 and changes the name, which is refused, and the
    // form is shown again. Second show: renames to 201, which is stored. A third show would
    // reject, but it is not expected.
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxgbk *>(d);
        seen << f->Edit1->text() + " " + f->Edit5->text();
        if (seen.size() == 1) {
            f->Edit1->setText("100");
            f->Edit6->setText("李四改");
            return int(QDialog::Accepted);
        }
        if (seen.size() == 2) {
            f->Edit1->setText("201");
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    list.BitBtn6Click();
    // Shown again with what was typed after the refusal.
    QCOMPARE(seen, QStringList({"200 2024-01-02", "100 2024-01-02"}));
    QCOMPARE(fake.texts(), QStringList{"存在相同的体检卡号！"});
    // The name typed at the first show survives the refusal and is saved under 201, while card 100
    // keeps its own name.
    QCOMPARE(cardValue(db.main(), "201", "xm"), QStringLiteral("李四改"));
    QCOMPARE(cardValue(db.main(), "100", "xm"), QStringLiteral("张三"));
}

// The form was filled from the list before another desk changed the card: nothing is
// written, the operator is told, and the list shows the card as it is now.
void TestCardScreens::modifyOfACardChangedMeanwhileClosesTheForm()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    issue(db.main(), "200", "A2", "李四");
    TFormbkgl list(*db.data());
    list.show();
    QCOMPARE(db.data()->qbkcx->count(), 1);
    auto other = db.secondDesk();
    int shown = 0;
    // The other desk changes the phone after the form was filled and before it is accepted. shown
    // staying 1 means the form is closed rather than shown again, xm is not written, and the list
    // is re-read with the new phone.
    fake.dialogHandler = [&](QDialog *d) {
        ++shown;
        sql::exec(other->main(), "update t_fkb set lxdh='13700000000' where tjkh='200'");
        auto *f = qobject_cast<TFormxgbk *>(d);
        f->Edit6->setText("李四改");
        return int(QDialog::Accepted);
    };
    list.BitBtn6Click();
    QCOMPARE(shown, 1);
    QCOMPARE(fake.texts(), QStringList{"体检卡“200”的资料已被其他收费台修改，本次修改没有保存！请重新查询后再修改。"});
    QCOMPARE(cardValue(db.main(), "200", "xm"), QStringLiteral("李四"));
    QCOMPARE(db.data()->qbkcx->text("lxdh"), QStringLiteral("13700000000"));
}

void TestCardScreens::refusalSendsTheFocusToItsField_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("tjkh");
    QTest::addColumn<QString>("kbh");
    QTest::addColumn<QString>("bkrq");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // form picks the dialog. tjkh, kbh and bkrq are typed, message is the one expected refusal,
    // and focus is the objectName that must hold the focus afterwards. The bad-date rows use an
    // impossible month and an impossible day.
    QTest::newRow("new stock row, no number") << "xzkwh"
                                              << ""
                                              << "S1"
                                              << ""
                                              << "体检卡号不能为空！"
                                              << "Edit1";
    QTest::newRow("new stock row, no serial") << "xzkwh"
                                              << "K1"
                                              << ""
                                              << ""
                                              << "卡编号不能为空！"
                                              << "Edit2";
    QTest::newRow("issue, no number") << "xzbk"
                                      << ""
                                      << "S1"
                                      << "2024-01-02"
                                      << "体检卡号不能为空！"
                                      << "Edit1";
    QTest::newRow("issue, no serial") << "xzbk"
                                      << "K1"
                                      << ""
                                      << "2024-01-02"
                                      << "卡编号不能为空！"
                                      << "Edit2";
    QTest::newRow("issue, no date") << "xzbk"
                                    << "K1"
                                    << "S1"
                                    << ""
                                    << "办卡日期不能为空！"
                                    << "Edit5";
    QTest::newRow("issue, bad date") << "xzbk"
                                     << "K1"
                                     << "S1"
                                     << "2024-13-01"
                                     << "“2024-13-01”不是有效的日期！"
                                     << "Edit5";
    QTest::newRow("modify, number taken") << "xgbk"
                                          << "100"
                                          << "A2"
                                          << "2024-01-02"
                                          << "存在相同的体检卡号！"
                                          << "Edit1";
    QTest::newRow("modify, bad date") << "xgbk"
                                      << "200"
                                      << "A2"
                                      << "2024-02-30"
                                      << "“2024-02-30”不是有效的日期！"
                                      << "Edit5";
}

// A refused input leaves the form open with the focus on the field it names.
void TestCardScreens::refusalSendsTheFocusToItsField()
{
    QFETCH(QString, form);
    QFETCH(QString, tjkh);
    QFETCH(QString, kbh);
    QFETCH(QString, bkrq);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    QString focused;
    // Focus is first put on a field the refusal does not name, so a move to the named field can be
    // seen.
    if (form == "xzkwh") {
        TFormxzkwh f(*db.data());
        f.show();
        f.Edit1->setText(tjkh);
        f.Edit2->setText(kbh);
        f.BitBtn2->setFocus();
        f.BitBtn1Click();
        focused = f.focusWidget()->objectName();
    } else if (form == "xzbk") {
        TFormxzbk f(*db.data());
        f.show();
        f.Edit1->setText(tjkh);
        f.Edit2->setText(kbh);
        f.Edit5->setText(bkrq);
        f.Memo1->setFocus();
        f.BitBtn2Click();
        focused = f.focusWidget()->objectName();
    } else {
        // Modify runs through the list. The first show types the values and accepts; the refusal
        // shows the form again, and that second show records the focused field and rejects. shown
        // must reach 2.
        issue(db.main(), "100", "A1", "张三");
        issue(db.main(), "200", "A2", "李四");
        TFormbkgl list(*db.data());
        list.show();
        list.Edit2->setText("2");
        list.BitBtn1Click();
        int shown = 0;
        fake.dialogHandler = [&](QDialog *d) {
            auto *f = qobject_cast<TFormxgbk *>(d);
            if (++shown > 1) {
                focused = f->focusWidget()->objectName();
                return int(QDialog::Rejected);
            }
            f->Edit1->setText(tjkh);
            f->Edit5->setText(bkrq);
            f->Memo1->setFocus();
            return int(QDialog::Accepted);
        };
        list.BitBtn6Click();
        QCOMPARE(shown, 2);
    }
    QCOMPARE(fake.texts(), QStringList{message});
    QCOMPARE(focused, focus);
}

void TestCardScreens::issueFormTabOrder_data()
{
    QTest::addColumn<bool>("issue");
    QTest::addColumn<QStringList>("order");
    // Edit6 and Edit7 come after the buttons in the tab chain, and the combo box line edits are
    // filtered out below.
    QTest::newRow("issue") << true << QStringList{"Edit1",   "Edit2",     "ComboBox1", "Edit3",   "Edit4",
                                                  "Edit5",   "ComboBox2", "Memo1",     "BitBtn1", "BitBtn2",
                                                  "BitBtn3", "BitBtn4",   "BitBtn5",   "Edit6",   "Edit7"};
    // An empty order checks only the Tab key in the remark field.
    QTest::newRow("modify") << false << QStringList{};
}

void TestCardScreens::issueFormTabOrder()
{
    QFETCH(bool, issue);
    QFETCH(QStringList, order);
    EXAMDESK_FRESH_DATABASES(db);
    std::unique_ptr<QDialog> form;
    if (issue)
        form = std::make_unique<TFormxzbk>(*db.data());
    else
        form = std::make_unique<TFormxgbk>(*db.data());
    auto *memo = form->findChild<QPlainTextEdit *>("Memo1");
    // Tab leaves the remark field instead of typing a tab into it.
    QTest::keyClick(memo, Qt::Key_Tab);
    QCOMPARE(memo->toPlainText(), QString());
    if (order.isEmpty())
        return;
    QStringList chain;
    // Walks the focus chain from the first expected widget and collects those that accept Tab
    // focus. The walk stops on returning to the start, or after 40 entries in case the chain never
    // returns.
    QWidget *w = form->findChild<QWidget *>(order.first());
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form->findChild<QWidget *>(order.first()) && chain.size() < 40);
    // The line edits inside editable combo boxes have no names of their own.
    chain.removeIf([](const QString &name) { return name.isEmpty() || name.startsWith("qt_"); });
    QCOMPARE(chain, order);
}

void TestCardScreens::enterInASearchFieldRunsNoQuery_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("field");
    QTest::newRow("card stock") << "kpkgl"
                                << "Edit1";
    QTest::newRow("card list, name") << "bkgl"
                                     << "Edit1";
    QTest::newRow("card list, number") << "bkgl"
                                       << "Edit2";
    QTest::newRow("card state, number") << "tjkjygl"
                                        << "Edit2";
}

void TestCardScreens::enterInASearchFieldRunsNoQuery()
{
    QFETCH(QString, screen);
    QFETCH(QString, field);
    EXAMDESK_FRESH_DATABASES(db);
    cards::addStockRow(db.main(), "K1", "S1");
    issue(db.main(), "K1", "S1", "张三");
    std::unique_ptr<QWidget> form;
    if (screen == "kpkgl")
        form = std::make_unique<TFormkpkgl>(*db.data());
    else if (screen == "bkgl")
        form = std::make_unique<TFormbkgl>(*db.data());
    else
        form = std::make_unique<TFormtjkjygl>(*db.data());
    form->show();
    // The stock screen lists through qkty, the others through qbkcx.
    Dataset *list = screen == "kpkgl" ? db.data()->qkty : db.data()->qbkcx;
    QCOMPARE(list->count(), 1);
    auto *edit = form->findChild<QLineEdit *>(field);
    edit->setText("no such card");
    // Return on text that matches nothing must leave the list as it was, so the count stays 1.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(list->count(), 1);
}

void TestCardScreens::disableAndEnableScreens()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    issue(db.main(), "100", "A1", "张三");
    issue(db.main(), "200", "A2", "李四");

    TFormtjkjygl disable(*db.data());
    QCOMPARE(disable.windowTitle(), QStringLiteral("体检卡禁用管理"));
    QCOMPARE(disable.BitBtn2->text(), QStringLiteral("设置禁用"));
    disable.show();
    // The default filter "所有" lists both cards.
    QCOMPARE(disable.ComboBox1->currentText(), QStringLiteral("所有"));
    QCOMPARE(db.data()->qbkcx->count(), 2);

    // With the filter "正常" the current row is card 100. The first press is declined and changes
    // nothing; the second is confirmed.
    disable.ComboBox1->setCurrentText("正常");
    disable.BitBtn1Click();
    fake.answers = {false};
    disable.BitBtn2Click();
    QCOMPARE(cardValue(db.main(), "100", "lb"), QStringLiteral("正常"));
    fake.answers = {true};
    disable.BitBtn2Click();
    QCOMPARE(cardValue(db.main(), "100", "lb"), QStringLiteral("禁用"));
    // The re-run list with the filter "正常" no longer holds it.
    QCOMPARE(db.data()->qbkcx->count(), 1);
    QCOMPARE(db.data()->qbkcx->text("tjkh"), QStringLiteral("200"));
    QCOMPARE(fake.shown.last().kind, desktop::BoxKind::Question);
    QCOMPARE(fake.shown.last().title, QStringLiteral("询问"));
    QCOMPARE(fake.lastText(), QStringLiteral("您确定要设置你选择的这张体检卡为禁用状态吗？"));

    // Card 100 is already disabled. With no answers queued, the press is expected to show only the
    // already-disabled notice and ask nothing.
    disable.ComboBox1->setCurrentText("禁用");
    disable.BitBtn1Click();
    fake.clear();
    disable.BitBtn2Click();
    QCOMPARE(fake.texts(), QStringList{"此休检卡状态已为禁用状态，不用再设置！"});
    disable.close();

    // TFormtjkktgl converts to TFormtjkjygl, as the unique_ptr below needs, and switches cards to
    // "正常" instead.
    TFormtjkktgl enable(*db.data());
    QCOMPARE(enable.windowTitle(), QStringLiteral("体检卡开通管理(卡状态设置为：正常)"));
    QCOMPARE(enable.BitBtn2->text(), QStringLiteral("设置卡正常"));
    enable.show();
    // Searching by "李" finds card 200, which is still "正常", so only the notice appears. Searching
    // by "10" then finds the disabled card 100, which is asked about and switched.
    enable.Edit1->setText("李");
    enable.BitBtn1Click();
    fake.clear();
    enable.BitBtn2Click();
    QCOMPARE(fake.texts(), QStringList{"此休检卡状态已为正常状态，不用再设置！"});
    enable.Edit1->clear();
    enable.Edit2->setText("10");
    enable.BitBtn1Click();
    fake.clear();
    fake.answers = {true};
    enable.BitBtn2Click();
    QCOMPARE(fake.texts(), QStringList{"您确定要设置你选择的这张体检卡为正常状态吗？"});
    QCOMPARE(cardValue(db.main(), "100", "lb"), QStringLiteral("正常"));
}

// The list shows 张三's card 100; another desk acts before the press. The switch changes the
// row's own card only while it still holds the number and state the row showed.
void TestCardScreens::stateSwitchFromARowChangedMeanwhile_data()
{
    QTest::addColumn<bool>("disabling");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("switched");
    // Each case runs in both directions. addRow puts the button caption into the row name, and
    // switched says whether the listed card's own state changes.
    for (const bool disabling : {true, false}) {
        const char *twin = disabling ? "设置禁用" : "设置卡正常";
        QTest::addRow("%s, nothing", twin) << disabling << "" << true;
        // A phone change does not block the switch. Only changes to the number or the state the
        // row showed do.
        QTest::addRow("%s, phone changed", twin) << disabling << "phone" << true;
        QTest::addRow("%s, renumbered 300, 100 issued to 李四", twin) << disabling << "renumber reissue" << false;
        QTest::addRow("%s, renumbered 300", twin) << disabling << "renumber" << false;
        QTest::addRow("%s, switched elsewhere", twin) << disabling << "switch" << false;
    }
}

void TestCardScreens::stateSwitchFromARowChangedMeanwhile()
{
    QFETCH(bool, disabling);
    QFETCH(QString, meanwhile);
    QFETCH(bool, switched);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    const QString from = disabling ? QStringLiteral("正常") : QStringLiteral("禁用");
    const QString to = disabling ? QStringLiteral("禁用") : QStringLiteral("正常");
    issue(db.main(), "100", "A1", "张三");
    // Every card starts in the from state, so the confirm text and the final checks know the
    // starting value.
    sql::exec(db.main(), "update t_fkb set lb=:lb", {{":lb", from}});
    const qint64 iid = sql::scalar(db.main(), "select iid from t_fkb").toLongLong();
    std::unique_ptr<TFormtjkjygl> screen = disabling ? std::make_unique<TFormtjkjygl>(*db.data())
                                                     : std::make_unique<TFormtjkktgl>(*db.data());
    screen->show();
    QCOMPARE(db.data()->qbkcx->count(), 1);

    auto other = db.secondDesk();
    if (meanwhile == "phone") {
        sql::exec(other->main(), "update t_fkb set lxdh='13700000000'");
    } else if (meanwhile.startsWith("renumber")) {
        // shown holds what the row showed and typed differs only in tjkh. modifyCard from the
        // other desk renumbers the card to 300 under the same iid.
        cards::CardFields shown{"100", "A1", "张三", "", "", "", "", "2024-01-02", "", ""};
        cards::CardFields typed = shown;
        typed.tjkh = "300";
        cards::modifyCard(*other, iid, shown, typed);
        if (meanwhile.endsWith("reissue")) {
            // A new card takes number 100 in the from state with a different iid. The switch must
            // still refuse, because the number matches but the row is another card.
            issue(other->main(), "100", "A9", "李四");
            sql::exec(other->main(), "update t_fkb set lb=:lb where tjkh='100'", {{":lb", from}});
        }
    } else if (meanwhile == "switch") {
        // The other desk switches from to to and then to "挂失", so the card ends in a third state.
        cards::setCardState(other->main(), cards::ListedCard{iid, "100", from}, to);
        cards::setCardState(other->main(), cards::ListedCard{iid, "100", to}, "挂失");
    }
    fake.answers = {true};
    screen->BitBtn2Click();

    const QString confirm = QStringLiteral("您确定要设置你选择的这张体检卡为%1状态吗？").arg(to);
    if (switched) {
        QCOMPARE(fake.texts(), QStringList{confirm});
    } else {
        QCOMPARE(fake.texts(), (QStringList{confirm, "体检卡“100”已被其他收费台修改（卡号或状态已改变，或卡已不存在），"
                                                     "状态没有设置！请重新查询后再设置。"}));
    }
    const QString own = sql::toText(sql::scalar(db.main(), "select lb from t_fkb where iid=:i", {{":i", iid}}));
    // The own card ends in to when switched, in "挂失" after the switch elsewhere, and otherwise
    // keeps from.
    QCOMPARE(own, switched ? to : meanwhile == "switch" ? QStringLiteral("挂失") : from);
    // No other card changed; the list shows the cards as they are now.
    QCOMPARE(
        sql::number(db.main(), "select count(*) from t_fkb where iid<>:i and lb<>:lb", {{":i", iid}, {":lb", from}}),
        0.0);
    // The list is re-read: the reissue case shows both cards. The listed card is located by iid
    // and must show the stored state.
    QCOMPARE(db.data()->qbkcx->count(), meanwhile.endsWith("reissue") ? 2 : 1);
    QVERIFY(db.data()->qbkcx->locate("iid", iid));
    QCOMPARE(db.data()->qbkcx->text("lb"), own);
}

// A card may hold totals of 1,000,000,000 or more; the dialog shows them, and only a total
// the operator typed has to be an amount of money.
void TestCardScreens::totalsDialogChecksOnlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("shownRecharged");
    QTest::addColumn<QString>("typedRecharged"); // empty: left as shown
    QTest::addColumn<QString>("typedCharged");
    QTest::addColumn<QString>("message");
    // Values shown above the limit or with three decimals pass when left untouched. A typed
    // 1000000000 is refused, so the limit excludes 1000000000 itself.
    QTest::newRow("a total above the limit left as shown") << "1200000000"
                                                           << ""
                                                           << "5"
                                                           << "";
    QTest::newRow("three decimals left as shown") << "10.125"
                                                  << ""
                                                  << "5"
                                                  << "";
    QTest::newRow("a total above the limit typed") << "1200000000"
                                                   << "1300000000"
                                                   << "5"
                                                   << "总充值金额“1300000000”超出了金额的范围（小于1000000000）！";
    QTest::newRow("the charge total typed above the limit")
        << "1200000000"
        << ""
        << "1000000000"
        << "总消费金额“1000000000”超出了金额的范围（小于1000000000）！";
    QTest::newRow("three decimals typed") << "1200000000"
                                          << "10.125"
                                          << "5"
                                          << "总充值金额“10.125”最多只能有两位小数！";
}

void TestCardScreens::totalsDialogChecksOnlyWhatWasTyped()
{
    QFETCH(QString, shownRecharged);
    QFETCH(QString, typedRecharged);
    QFETCH(QString, typedCharged);
    QFETCH(QString, message);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    TFormxgkye form(*db.data());
    // Fields set before show() act as the shown values; what is set after show() counts as typed.
    form.Edit1->setText("K1");
    form.Edit3->setText(shownRecharged);
    form.Edit4->setText("0");
    form.show();
    if (!typedRecharged.isEmpty())
        form.Edit3->setText(typedRecharged);
    form.Edit4->setText(typedCharged);
    form.BitBtn1Click();
    QCOMPARE(fake.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // Without a message the dialog accepts; a refusal leaves the result at 0 and the dialog open.
    QCOMPARE(form.result(), message.isEmpty() ? int(QDialog::Accepted) : 0);
}

void TestCardScreens::cardListExport()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    TFormtjkjygl screen(*db.data());
    screen.show();
    fake.files = {desktop::FileAnswer{db.folder() + "/cards.xls", {}}};
    // With the list empty no file is even requested.
    screen.BitBtn4Click(); // an empty list exports nothing
    QVERIFY(fake.fileRequests.isEmpty());

    // BitBtn1Click re-runs the list so the new card is exported.
    issue(db.main(), "123456789012345", "A1", "张三");
    screen.BitBtn1Click();
    screen.BitBtn4Click();
    QCOMPARE(fake.texts(), QStringList{"数据导出完毕！"});

    // Read back by a reader nobody here wrote.
    QProcess xlrd;
    // python3 with xlrd opens the exported file and prints the first sheet's header row followed
    // by the first data row, joined by '|'.
    xlrd.start("/usr/bin/python3", {"-c",
                                    "import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                                    "print('|'.join(str(v) for v in s.row_values(0) + s.row_values(1)))",
                                    db.folder() + "/cards.xls"});
    QVERIFY(xlrd.waitForFinished(180000)); // python3 starts slowly on a loaded machine
    const QString cells = QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed();
    // Data starts at section 9, so the header has nine cells. xlrd would print a numeric cell with
    // a trailing .0, so the exact match shows the long number was written as text.
    QCOMPARE(cells.section('|', 0, 5), QStringLiteral("体检卡状态|体检卡号|卡编号|姓名|身份证号|联系电话"));
    QCOMPARE(cells.section('|', 9, 12), QStringLiteral("正常|123456789012345|A1|张三"));
}

void TestCardScreens::listScreensKeepTypedTextOverRestore_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("card stock") << "kpkgl";
    QTest::newRow("card list") << "bkgl";
    QTest::newRow("card disable") << "tjkjygl";
    QTest::newRow("card enable") << "tjkktgl";
}

void TestCardScreens::listScreensKeepTypedTextOverRestore()
{
    QFETCH(QString, screen);
    EXAMDESK_FRESH_DATABASES(db);
    cards::addStockRow(db.main(), "K1", "S1");
    issue(db.main(), "K1", "S1", "张三");
    // Screen is the common base that all four list screens convert to.
    std::unique_ptr<Screen> form;
    if (screen == "kpkgl")
        form = std::make_unique<TFormkpkgl>(*db.data());
    else if (screen == "bkgl")
        form = std::make_unique<TFormbkgl>(*db.data());
    else if (screen == "tjkjygl")
        form = std::make_unique<TFormtjkjygl>(*db.data());
    else
        form = std::make_unique<TFormtjkktgl>(*db.data());
    form->show();
    Dataset *list = screen == "kpkgl" ? db.data()->qkty : db.data()->qbkcx;
    QCOMPARE(list->count(), 1);
    auto *edit = form->findChild<QLineEdit *>("Edit1");
    edit->setText("no such card");
    // Minimising hides the screen; restoring shows it again without running its search.
    form->showMinimized();
    form->hide();
    form->showNormal();
    QCOMPARE(edit->text(), QStringLiteral("no such card"));
    QCOMPARE(list->count(), 1);
}

void TestCardScreens::screensFitA1024PixelScreen_data()
{
    QTest::addColumn<QString>("screen");
    // mdi marks screens shown inside the main window. The others are dialogs.
    QTest::addColumn<bool>("mdi");
    QTest::newRow("card stock") << "kpkgl" << true;
    QTest::newRow("card list") << "bkgl" << true;
    QTest::newRow("card state") << "tjkjygl" << true;
    QTest::newRow("new stock row") << "xzkwh" << false;
    QTest::newRow("modify stock row") << "xgkwh" << false;
    QTest::newRow("stock import") << "drkkxx" << false;
    QTest::newRow("stock picker") << "dckxx" << false;
    QTest::newRow("issue") << "xzbk" << false;
    QTest::newRow("modify card") << "xgbk" << false;
    QTest::newRow("card totals") << "xgkye" << false;
}

void TestCardScreens::screensFitA1024PixelScreen()
{
    QFETCH(QString, screen);
    QFETCH(bool, mdi);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    std::unique_ptr<QWidget> form;
    if (screen == "kpkgl")
        form = std::make_unique<TFormkpkgl>(*db.data());
    else if (screen == "bkgl")
        form = std::make_unique<TFormbkgl>(*db.data());
    else if (screen == "tjkjygl")
        form = std::make_unique<TFormtjkjygl>(*db.data());
    else if (screen == "xzkwh")
        form = std::make_unique<TFormxzkwh>(*db.data());
    else if (screen == "xgkwh")
        form = std::make_unique<TFormxgkwh>(*db.data());
    else if (screen == "drkkxx")
        form = std::make_unique<TFormdrkkxx>(*db.data());
    else if (screen == "dckxx")
        form = std::make_unique<TFormdckxx>(*db.data());
    else if (screen == "xzbk")
        form = std::make_unique<TFormxzbk>(*db.data());
    else if (screen == "xgbk")
        form = std::make_unique<TFormxgbk>(*db.data());
    else
        form = std::make_unique<TFormxgkye>(*db.data());
    form->show();
    // An MDI screen gets about 860 by 540 pixels beside the navigation panel of a 1024 by 768
    // main window; a dialog has the screen less its title bar and the task bar.
    const QSize room = mdi ? QSize(860, 540) : QSize(1024, 700);
    // QSize() is invalid, with width and height -1, so expandedTo leaves an MDI screen's
    // minimumSizeHint unchanged. A dialog is also held to the size it actually opened at. The
    // failure message prints the size needed.
    const QSize need = form->minimumSizeHint().expandedTo(mdi ? QSize() : form->size());
    QVERIFY2(need.width() <= room.width() && need.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(need.width()).arg(need.height())));
}

// QTEST_MAIN supplies main(). The moc include is needed because this Q_OBJECT class is declared in
// the .cpp file.
QTEST_MAIN(TestCardScreens)
#include "test_cardscreens.moc"
