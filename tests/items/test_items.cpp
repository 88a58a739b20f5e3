/*
 * Tests the single-item price list in two layers. The items functions are checked directly:
 * saving, refusing bad input, search, deleting, price parsing and workbook import. The screens
 * TFormsfxmgl, TFormxzsfxm and TFormdrsfxm are driven through FakeDesktop, which answers message
 * boxes, file requests and dialogs from the test's own lambdas. Each test opens fresh databases,
 * seeds rows through store in "name=price=mnemonic=kind" form, and reads them back through
 * priceList in iid order. The last group uses a second desk on the same data to change or delete
 * an item between desk A listing it and writing it, and checks that the stale write is refused.
 */
#include "business/items/drsfxm.h"
#include "screens/fieldvalue.h"
#include "business/items/items.h"
#include "business/items/sfxmgl.h"
#include "business/items/xzsfxm.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"
#include "support/filereaders.h"
#include "xlwtwriter.h"

#include "data/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"

#include <QPointer>
#include <QtTest>
#include <QtWidgets>

namespace {

// The price list as "name=price=mnemonic=kind" texts, in the order stored.
QStringList priceList(const QSqlDatabase &db)
{
    QStringList rows;
    // Ordered by iid, so a row saved again under a new iid moves to the end; the expected lists in
    // saveItem_data rely on this.
    QSqlQuery q = sql::exec(db, QStringLiteral("select tjmc, je, pyzjh, lb from t_jcxmb order by iid"));
    while (q.next())
        rows << QStringLiteral("%1=%2=%3=%4")
                    .arg(sql::toText(q.value(0)), QString::number(sql::toDouble(q.value(1))), sql::toText(q.value(2)),
                         sql::toText(q.value(3)));
    return rows;
}

// Rows given as "name=price=mnemonic=kind".
void store(const QSqlDatabase &db, const QStringList &rows)
{
    for (const QString &row : rows) {
        // Split on '=', so each row needs all four fields and no field may contain '='; an empty
        // field, as in a package's mnemonic, is bound as empty text.
        const QStringList f = row.split(QLatin1Char('='));
        sql::exec(db, QStringLiteral("insert into t_jcxmb(tjmc,je,pyzjh,lb) values(:tjmc,:je,:pyzjh,:lb)"),
                  {{":tjmc", f.at(0)}, {":je", f.at(1).toDouble()}, {":pyzjh", f.at(2)}, {":lb", f.at(3)}});
    }
}

QVariant iidOf(const QSqlDatabase &db, const QString &name)
{
    // A save that replaces a row gives the name a new iid, so comparing iids shows whether a row
    // was rewritten or left alone.
    return sql::scalar(db, QStringLiteral("select iid from t_jcxmb where tjmc= :tjmc"), {{":tjmc", name}});
}

QStringList listed(const Dataset *list)
{
    QStringList names;
    // Reads the Dataset as the list shows it, so this reflects what the screen holds, not what the
    // table holds now.
    for (int r = 0; r < list->count(); ++r)
        names << list->displayText(r, QStringLiteral("tjmc"));
    return names;
}

void deleteClosed()
{
    // Runs pending deleteLater calls, so a form closed during the test is destroyed before its
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestItems : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void saveItem_data();
    void saveItem();
    void badPriceWritesNothing_data();
    void badPriceWritesNothing();
    void failedSaveKeepsTheStoredRows();
    void search_data();
    void search();
    void deleteAllKeepsPackages();
    void importedPrice_data();
    void importedPrice();
    void importWorkbook();
    void importTemplate();

    void listScreen();
    void listKeepsItsSearchOverMinimise();
    void editDialogFields();
    void editDialogSaves();
    void importDialog();
    void listReconnectsAClosedConnection();
    void listExport();

    void writeFromStaleList_data();
    void writeFromStaleList();
    void screenModifyFromStaleList();
};

void TestItems::saveItem_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QStringList>("after");

    // saveItem below always passes the mnemonic "mn", so every written row shows it instead of a
    // mnemonic derived from the name.
    QTest::newRow("new name") << QStringList{"血常规=15=xcg=非套餐"} << "心电图"
                              << "30" << false << QStringList{"血常规=15=xcg=非套餐", "心电图=30=mn=非套餐"};
    QTest::newRow("same name replaces") << QStringList{"血常规=15=xcg=非套餐", "肝功能=60=ggn=非套餐"} << "血常规"
                                        << "18.5" << true
                                        << QStringList{"肝功能=60=ggn=非套餐", "血常规=18.5=mn=非套餐"};
    // A package row of the same name counts as replaced, and the rewritten row takes the
    // single-item kind.
    QTest::newRow("package of that name becomes a single item") << QStringList{"入职套餐=200==是套餐"} << "入职套餐"
                                                                << "99" << true << QStringList{"入职套餐=99=mn=非套餐"};
    // Both rows of a duplicated name are removed and exactly one row is written.
    QTest::newRow("two rows of the name leave one") << QStringList{"B超=80=Bc=非套餐", "B超=90=Bc=非套餐"} << "B超"
                                                    << "85" << true << QStringList{"B超=85=mn=非套餐"};
    QTest::newRow("negative price") << QStringList{} << "退费"
                                    << "-12.5" << false << QStringList{"退费=-12.5=mn=非套餐"};
}

void TestItems::saveItem()
{
    QFETCH(QStringList, before);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(bool, replaced);
    QFETCH(QStringList, after);
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), before);
    // Replaced rows are re-inserted, which is why "same name replaces" expects 血常规 after 肝功能 in
    // iid order.
    const items::SaveResult result = items::saveItem(db.main(), name, "mn", price);
    QVERIFY(result.stored());
    QCOMPARE(result.replaced, replaced);
    QCOMPARE(priceList(db.main()), after);
}

void TestItems::badPriceWritesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("refusal"); // empty: an input error

    QTest::newRow("no name") << ""
                             << "15"
                             << "收费项目不能为空！";
    QTest::newRow("no price") << "血常规"
                              << ""
                              << "单价不能为空！";
    QTest::newRow("lone minus") << "血常规"
                                << "-"
                                << "";
    QTest::newRow("two points") << "血常规"
                                << "1.2.3"
                                << "";
}

void TestItems::badPriceWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, refusal);
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"血常规=15=xcg=非套餐"});
    const QVariant iid = iidOf(db.main(), "血常规");
    // An empty refusal means the price text cannot be parsed; saveItem reports that by throwing
    // fieldvalue::InputError instead of returning a refusal.
    if (refusal.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, items::saveItem(db.main(), name, "x", price));
    } else {
        QCOMPARE(items::saveItem(db.main(), name, "x", price).refusal, refusal);
    }
    // Both the row text and 血常规's iid must be unchanged, which shows the row was not deleted and
    // re-inserted with the same values.
    QCOMPARE(priceList(db.main()), QStringList{"血常规=15=xcg=非套餐"});
    QCOMPARE(iidOf(db.main(), "血常规"), iid);
}

void TestItems::failedSaveKeepsTheStoredRows()
{
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"血常规=15=xcg=非套餐", "血常规=16=xcg=是套餐"});
    // The insert cannot run, so the rows of the name removed before it come back.
    QSqlQuery rename(db.main());
    // Renaming pyzjh breaks only the insert statement; the delete by tjmc can still run, so
    // getting both rows back shows the delete was rolled back with the failed insert.
    QVERIFY(rename.exec("alter table t_jcxmb rename column pyzjh to pyzjh_old"));
    QVERIFY_THROWS_EXCEPTION(sql::Error, items::saveItem(db.main(), "血常规", "xcg", "20"));
    QStringList rows;
    // Reads je and lb directly because priceList selects pyzjh, which no longer exists after the
    // rename.
    QSqlQuery q = sql::exec(db.main(), "select je, lb from t_jcxmb where tjmc= :n order by iid", {{":n", "血常规"}});
    while (q.next())
        rows << QString::number(sql::toDouble(q.value(0))) + " " + sql::toText(q.value(1));
    QCOMPARE(rows, QStringList({"15 非套餐", "16 是套餐"}));
}

void TestItems::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    // Expected in pinyin order (cai, gan, xin, xue), not in storage order or code-point order.
    QTest::newRow("empty lists every single item in pinyin order")
        << "" << QStringList{"彩超", "肝功能", "心电图", "血常规"};
    QTest::newRow("inside the name") << "功" << QStringList{"肝功能"};
    QTest::newRow("inside the mnemonic only") << "dt" << QStringList{"心电图"};
    // The mnemonic match ignores case: "XC" finds xcg.
    QTest::newRow("mnemonic in another case") << "XC" << QStringList{"血常规"};
    QTest::newRow("packages are never listed") << "套餐" << QStringList{};
    // '_' is left as a LIKE wildcard, so x_g matches xcg.
    QTest::newRow("an underscore matches any character") << "x_g" << QStringList{"血常规"};
    // No stored name or mnemonic holds a backslash, so the list is empty only if '\' is not taken
    // as an escape that would make \c match the c in cc or xcg.
    QTest::newRow("a backslash is a plain character") << "\\c" << QStringList{};
}

void TestItems::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"血常规=15=xcg=非套餐", "心电图=30=xdt=非套餐", "彩超=80=cc=非套餐", "肝功能=60=ggn=非套餐",
                      "入职套餐=200=rztc=是套餐"});
    // items::query refills the shared qsfxmcx dataset, which listed then reads.
    items::query(*db.data(), text);
    QCOMPARE(listed(db.data()->qsfxmcx), found);
}

void TestItems::deleteAllKeepsPackages()
{
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"血常规=15=xcg=非套餐", "入职套餐=200==是套餐", "心电图=30=xdt=非套餐"});
    items::deleteAllSingleItems(db.main());
    QCOMPARE(priceList(db.main()), QStringList{"入职套餐=200==是套餐"});
}

void TestItems::importedPrice_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("price");
    QTest::newRow("number") << "45.5" << 45.5;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("blank") << "" << 0.0;
    // Only text that parses whole as a number counts: "12元" gives 0 rather than 12, and blank text
    // also gives 0.
    QTest::newRow("number and a unit") << "12元" << 0.0;
    QTest::newRow("text") << "免费" << 0.0;
}

void TestItems::importedPrice()
{
    QFETCH(QString, cell);
    QFETCH(double, price);
    QCOMPARE(items::importedPrice(cell), price);
}

void TestItems::importWorkbook()
{
    EXAMDESK_FRESH_DATABASES(db);
    // 血常规 starts as a package with mnemonic x; the import replaces it with a single item and the
    // mnemonic xcg derived from its name.
    store(db.main(), {"血常规=10=x=是套餐", "尿常规=5=ncg=非套餐"});
    const QString path = db.folder() + "/items.xls";
    // The rows cover padding spaces, an extra third cell, an empty row, a row with no name, a
    // price with a unit, and a repeated name whose later price must win.
    QCOMPARE(xlwtwriter::write(path, {{"收费项目名称", "单价"},
                                      {"血常规", 15},
                                      {" 心电图 ", "30.5", "ignored"},
                                      {},
                                      {QVariant(), 99},
                                      {"B超", "80元"},
                                      {"心电图", 32}}),
             QString());
    // Four rows have a name: 血常规, 心电图, B超 and 心电图 again; the empty row and the nameless row are
    // not counted.
    QCOMPARE(workbookimport::importFile(db.main(), path, items::importItemRow), 4);
    // 尿常规 is absent from the book and stays first; 心电图 is last because its second import replaced
    // the first under a new iid.
    QCOMPARE(priceList(db.main()),
             QStringList({"尿常规=5=ncg=非套餐", "血常规=15=xcg=非套餐", "B超=0=Bc=非套餐", "心电图=32=xdt=非套餐"}));
}

void TestItems::importTemplate()
{
    EXAMDESK_FRESH_DATABASES(db);
    // Reads the template kept under data/导入模板 in the source tree and expects exactly these three
    // items from it.
    QCOMPARE(workbookimport::importFile(db.main(),
                                        TestDatabases::sourceDir() + "/data/导入模板/收费项目记录导入格式.xls",
                                        items::importItemRow),
             3);
    QCOMPARE(priceList(db.main()),
             QStringList({"血常规=15=xcg=非套餐", "肝功能=60=ggn=非套餐", "胸部正位片=45.5=xbzwp=非套餐"}));
}

void TestItems::listScreen()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"血常规=15=xcg=非套餐", "心电图=30=xdt=非套餐", "入职套餐=200==是套餐"});
    // QPointer lets the test see that the form is deleted after BitBtn5Click closes it.
    QPointer<TFormsfxmgl> form = new TFormsfxmgl(*db.data());
    form->Edit1->setText("old search");
    form->show();
    Dataset *list = db.data()->qsfxmcx;
    // Showing the form clears the old search text and lists only single items, so the package row
    // is absent.
    QCOMPARE(form->Edit1->text(), QString());
    QCOMPARE(listed(list), QStringList({"心电图", "血常规"}));
    QStringList titles;
    for (int c = 0; c < list->columnCount(); ++c)
        titles << list->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"项目名称", "单价", "拼音助记符"}));

    // Delete asks first; No keeps the row.
    fake.answers = {false, true};
    // locate makes 心电图 the current row, and that is the row BitBtn3Click asks about and deletes.
    QVERIFY(list->locate("tjmc", "心电图"));
    form->BitBtn3Click();
    QCOMPARE(list->count(), 2);
    form->BitBtn3Click();
    QCOMPARE(fake.texts(), QStringList({"您确定要删除你选择的这条记录吗？", "您确定要删除你选择的这条记录吗？"}));
    QCOMPARE(priceList(db.main()), QStringList({"血常规=15=xcg=非套餐", "入职套餐=200==是套餐"}));
    QCOMPARE(listed(list), QStringList{"血常规"});

    // Modify, delete and export do nothing on an empty list.
    form->Edit1->setText("none");
    // BitBtn1Click with text that matches nothing leaves the list empty, so the following buttons
    // have no current row to act on.
    form->BitBtn1Click();
    QVERIFY(list->isEmpty());
    fake.clear();
    bool opened = false;
    // Records whether any dialog opens; none may open, and no box or file request may appear
    // either.
    fake.dialogHandler = [&](QDialog *) {
        opened = true;
        return int(QDialog::Rejected);
    };
    form->BitBtn6Click();
    form->BitBtn3Click();
    form->BitBtn4Click();
    QVERIFY(!opened);
    QVERIFY(fake.shown.isEmpty());
    QVERIFY(fake.fileRequests.isEmpty());

    // Closing the form also closes the qsfxmcx dataset it filled, as the last check requires.
    form->BitBtn5Click();
    deleteClosed();
    QVERIFY(form.isNull());
    QVERIFY(form.isNull());
    QVERIFY(!list->isOpen());
}

// Restoring a minimised screen neither empties the search nor runs it again.
void TestItems::listKeepsItsSearchOverMinimise()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"血常规=15=xcg=非套餐", "心电图=30=xdt=非套餐"});
    QMdiArea area;
    auto *form = new TFormsfxmgl(*db.data());
    QMdiSubWindow *frame = area.addSubWindow(form);
    area.show();
    frame->showMaximized();
    form->Edit1->setText("血");
    // The list still shows both items from when it was opened, so typing alone did not query; if
    // restoring re-ran the query, this new row would change the list.
    store(db.main(), {"血小板=20=xxb=非套餐"});
    frame->showMinimized();
    QVERIFY(!form->isVisible());
    frame->showNormal();
    QVERIFY(form->isVisible());
    QCOMPARE(form->Edit1->text(), QStringLiteral("血"));
    QCOMPARE(listed(db.data()->qsfxmcx), QStringList({"心电图", "血常规"}));
}

void TestItems::editDialogFields()
{
    EXAMDESK_FRESH_DATABASES(db);
    TFormxzsfxm form(*db.data());
    form.show();
    // Typing a name fills the mnemonic from it, and clearing the name also clears a mnemonic typed
    // by hand.
    form.Edit1->setText("心电图");
    QCOMPARE(form.Edit2->text(), QStringLiteral("xdt"));
    form.Edit2->setText("mine");
    form.Edit1->clear();
    QCOMPARE(form.Edit2->text(), QString());

    // The price takes '-', '.', digits and Backspace; Escape neither types nor closes.
    QTest::keyClicks(form.Edit3, "1a2,.5-x");
    // Letters and the comma are dropped, so "1a2,.5-x" becomes "12.5-"; the minus is accepted even
    // after digits.
    QCOMPARE(form.Edit3->text(), QStringLiteral("12.5-"));
    QTest::keyClick(form.Edit3, Qt::Key_Backspace);
    QTest::keyClick(form.Edit3, Qt::Key_Escape);
    QCOMPARE(form.Edit3->text(), QStringLiteral("12.5"));
    QVERIFY(form.isVisible());

    // ini empties all three fields at once.
    form.ini->click();
    QCOMPARE(form.Edit1->text() + form.Edit2->text() + form.Edit3->text(), QString());
}

void TestItems::editDialogSaves()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"血常规=0.30000000000000004=xcg=非套餐"});
    TFormsfxmgl list(*db.data());
    list.show();

    // "修改" fills the fields from the row; the price in its shortest text.
    QStringList fields;
    // The handler runs in place of the dialog's modal run, so it can read or drive the dialog and
    // returns the result code the list receives.
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxzsfxm *>(d);
        fields = QStringList{f->Edit1->text(), f->Edit2->text(), f->Edit3->text()};
        return int(QDialog::Rejected);
    };
    list.BitBtn6Click();
    QCOMPARE(fields, QStringList({"血常规", "xcg", "0.3"}));

    // A changed name is a new item: the dialog stays open and empty; the old row stays.
    const QVariant oldIid = iidOf(db.main(), "血常规");
    int result = -1;
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxzsfxm *>(d);
        // Renaming inside a modify dialog saves a second item instead of changing the listed one.
        f->Edit1->setText("血常规五分类");
        f->BitBtn1Click();
        fields = QStringList{f->Edit1->text(), f->Edit2->text(), f->Edit3->text()};
        result = f->result();
        return result;
    };
    list.BitBtn6Click();
    QCOMPARE(fake.texts(), QStringList{"新增成功！"});
    QCOMPARE(fields, QStringList({"", "", ""}));
    // 0 is QDialog::Rejected: the dialog was not accepted and stays open, emptied, for another
    // entry.
    QCOMPARE(result, 0);
    QCOMPARE(iidOf(db.main(), "血常规"), oldIid);
    QCOMPARE(listed(db.data()->qsfxmcx), QStringList({"血常规", "血常规五分类"}));

    // The unchanged item from "修改" is stored again under a new iid, and the dialog closes.
    fake.clear();
    // Makes 血常规 the current row again, because the previous save changed the list.
    QVERIFY(db.data()->qsfxmcx->locate("tjmc", "血常规"));
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxzsfxm *>(d);
        // Only the price changes, yet the save re-inserts the row, which is why its iid differs
        // afterwards.
        f->Edit3->setText("20");
        f->BitBtn1Click();
        result = f->result();
        return result;
    };
    list.BitBtn6Click();
    QCOMPARE(fake.texts(), QStringList{"修改成功！"});
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(iidOf(db.main(), "血常规") != oldIid);
    // 血常规 now comes last because it was re-inserted; 血常规五分类 kept the 0.3 that the dialog copied
    // and got its own mnemonic.
    QCOMPARE(priceList(db.main()), QStringList({"血常规五分类=0.3=xcgwfl=非套餐", "血常规=20=xcg=非套餐"}));

    // Refusals keep what was typed; a price that is not a number is an error box.
    fake.clear();
    // Three presses: with nothing typed, with a name but no price, and with a lone minus as the
    // price; each is refused and nothing is stored.
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxzsfxm *>(d);
        f->BitBtn1Click();
        f->Edit1->setText("尿常规");
        f->BitBtn1Click();
        f->Edit3->setText("-");
        f->BitBtn1Click();
        fields = QStringList{f->Edit1->text(), f->Edit3->text()};
        return int(QDialog::Rejected);
    };
    list.BitBtn2Click();
    QCOMPARE(fake.texts().mid(0, 2), QStringList({"收费项目不能为空！", "单价不能为空！"}));
    // Exactly three boxes appear, and the third is of kind Error because "-" fails parsing, as in
    // the InputError case of badPriceWritesNothing.
    QCOMPARE(fake.shown.size(), 3);
    QCOMPARE(fake.shown.at(2).kind, desktop::BoxKind::Error);
    QCOMPARE(fields, QStringList({"尿常规", "-"}));
    // Still two rows: none of the three refused presses wrote anything.
    QCOMPARE(priceList(db.main()).size(), 2);
}

void TestItems::importDialog()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"入职套餐=200==是套餐"});
    const QString path = db.folder() + "/items.xls";
    QCOMPARE(xlwtwriter::write(path, {{"收费项目名称", "单价"}, {"血常规", 15}, {"心电图", 30}}), QString());
    // One queued file answer, which the import in BitBtn1Click uses.
    fake.files = {desktop::FileAnswer{path, {}}};

    TFormsfxmgl list(*db.data());
    list.show();
    int maximum = -1;
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormdrsfxm *>(d);
        // Label2Click opens the template folder under the program folder, as openedPaths shows;
        // then BitBtn1Click imports the chosen file.
        f->Label2Click();
        f->BitBtn1Click();
        // The progress bar's maximum is the two data rows; the header row is not counted.
        maximum = f->pg1->maximum();
        return f->result();
    };
    list.BitBtn7Click();
    QCOMPARE(fake.texts(), QStringList{"导入成功"});
    QCOMPARE(maximum, 2);
    QCOMPARE(fake.fileRequests.first().directory, desktop::programFolder());
    QCOMPARE(fake.openedPaths, QStringList{desktop::programFolder() + "/导入模板"});
    QCOMPARE(listed(db.data()->qsfxmcx), QStringList({"心电图", "血常规"}));

    // Deleting all single items asks, keeps the packages and closes the dialog.
    fake.clear();
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormdrsfxm *>(d);
        // Answers are set just before each press, so the first confirmation declines and the
        // second accepts.
        fake.answers = {false};
        f->BitBtn2Click();
        fake.answers = {true};
        f->BitBtn2Click();
        return f->result();
    };
    list.BitBtn7Click();
    QCOMPARE(fake.texts(),
             QStringList({"您确定要删除所有的收费项目记录吗？", "您确定要删除所有的收费项目记录吗？", "删除成功！"}));
    QCOMPARE(priceList(db.main()), QStringList{"入职套餐=200==是套餐"});
    QVERIFY(db.data()->qsfxmcx->isEmpty());
}

void TestItems::listReconnectsAClosedConnection()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"血常规=15=xcg=非套餐"});
    // Closing the shared connection first shows that opening the list reconnects by itself and
    // shows no box.
    db.data()->main().close();
    QVERIFY(!db.data()->isMainConnected());
    TFormsfxmgl list(*db.data());
    list.show();
    QVERIFY(db.data()->isMainConnected());
    QCOMPARE(listed(db.data()->qsfxmcx), QStringList{"血常规"});
    QVERIFY(fake.shown.isEmpty());
}

void TestItems::listExport()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"血常规=15.5=xcg=非套餐"});
    TFormsfxmgl list(*db.data());
    list.show();
    const QString path = db.folder() + "/items-out.xls";
    fake.files = {desktop::FileAnswer{path, {}}};
    list.BitBtn4Click();
    // After writing, the export opens the folder that holds the saved file.
    QCOMPARE(fake.openedPaths, QStringList{db.folder()});
    readers::XlsRows rows;
    READ_OR_SKIP(readers::readXls(path, &rows));
    // One header row plus the single stored item.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(0).value.toString(), QStringLiteral("项目名称"));
    QCOMPARE(rows.at(1).at(0).value.toString(), QStringLiteral("血常规"));
    QCOMPARE(rows.at(1).at(1).value.toDouble(), 15.5);
    QCOMPARE(rows.at(1).at(2).value.toString(), QStringLiteral("xcg"));
}

// What desk A does from its list after desk B acted on the item it shows.
enum class FromList { Modify, Delete };
// What desk B did in between; Ticked only sets sfxz, a column priceList does not show.
enum class Meanwhile { Saved, Deleted, Ticked, Nothing };

void TestItems::writeFromStaleList_data()
{
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("after");

    const QString changed = "收费项目“血常规”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。";
    const QString notDeleted = "收费项目“血常规”已被其他收费台修改或删除，没有删除！请重新查询后再操作。";
    const QStringList saved{"尿常规=15=ncg=非套餐", "血常规=30=xcg=非套餐"};
    // B's save re-inserts the item under a new iid, so the iid in A's list no longer exists and
    // A's write is refused.
    QTest::newRow("modify over a save") << int(Meanwhile::Saved) << int(FromList::Modify) << changed << saved;
    QTest::newRow("modify of a deleted item")
        << int(Meanwhile::Deleted) << int(FromList::Modify) << changed << QStringList{"尿常规=15=ncg=非套餐"};
    QTest::newRow("delete after a save") << int(Meanwhile::Saved) << int(FromList::Delete) << notDeleted << saved;
    QTest::newRow("delete of a deleted item")
        << int(Meanwhile::Deleted) << int(FromList::Delete) << notDeleted << QStringList{"尿常规=15=ncg=非套餐"};
    // A package's tick is no change of the item.
    QTest::newRow("modify after a tick") << int(Meanwhile::Ticked) << int(FromList::Modify) << QString()
                                         << QStringList{"尿常规=15=ncg=非套餐", "血常规=25=xcg=非套餐"};
    QTest::newRow("modify, nothing changed") << int(Meanwhile::Nothing) << int(FromList::Modify) << QString()
                                             << QStringList{"尿常规=15=ncg=非套餐", "血常规=25=xcg=非套餐"};
    QTest::newRow("delete, nothing changed")
        << int(Meanwhile::Nothing) << int(FromList::Delete) << QString() << QStringList{"尿常规=15=ncg=非套餐"};
}

void TestItems::writeFromStaleList()
{
    QFETCH(int, meanwhile);
    QFETCH(int, write);
    QFETCH(QString, refusal);
    QFETCH(QStringList, after);
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"血常规=20=xcg=非套餐", "尿常规=15=ncg=非套餐"});
    // Desk A's list shows 血常规.
    const items::Listed shown{iidOf(db.main(), "血常规"), "血常规"};
    {
        // B's connection lives only inside this block, so it is released before desk A writes.
        auto other = db.secondDesk();
        const QSqlDatabase b = other->main();
        switch (Meanwhile(meanwhile)) {
        case Meanwhile::Saved:
            // items::Listed{shown} makes B's own save pass the same stale check; it succeeds
            // because nothing has changed yet.
            QVERIFY(items::saveItem(b, "血常规", "xcg", "30", items::Listed{shown}).replaced);
            break;
        case Meanwhile::Deleted:
            items::deleteItem(b, shown);
            break;
        case Meanwhile::Ticked:
            // Only the package tick changes, and the expected rows show that A's modify still goes
            // through.
            sql::exec(b, "update t_jcxmb set sfxz= :t where iid= :iid", {{":t", true}, {":iid", shown.iid}});
            break;
        case Meanwhile::Nothing:
            break;
        }
    }
    QString refused;
    // A stale write arrives as InputRefused; an empty refused string means the write went through.
    try {
        if (FromList(write) == FromList::Modify)
            QVERIFY(items::saveItem(db.main(), "血常规", "xcg", "25", shown).replaced);
        else
            items::deleteItem(db.main(), shown);
    } catch (const InputRefused &e) {
        refused = e.message();
    }
    QCOMPARE(refused, refusal);
    QStringList stored = priceList(db.main());
    // Sorted because a successful modify re-inserts 血常规 after 尿常规 in iid order, while the expected
    // lists are in text order.
    stored.sort();
    QCOMPARE(stored, after);
}

// Another desk saves the item again while the modify dialog is open.
void TestItems::screenModifyFromStaleList()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"血常规=20=xcg=非套餐"});
    TFormsfxmgl list(*db.data());
    list.show();
    QVERIFY(db.data()->qsfxmcx->locate("tjmc", "血常规"));
    auto other = db.secondDesk();
    int result = -1;
    fake.dialogHandler = [&](QDialog *d) {
        // B saves before A presses save, so A's dialog still holds the row as it was listed.
        items::saveItem(other->main(), "血常规", "xcg", "30");
        auto *f = qobject_cast<TFormxzsfxm *>(d);
        f->Edit3->setText("25");
        f->BitBtn1Click();
        result = f->result();
        return int(QDialog::Rejected);
    };
    list.BitBtn6Click();
    QCOMPARE(fake.texts(),
             QStringList{"收费项目“血常规”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。"});
    // The dialog was not accepted: after the refusal it stays open.
    QCOMPARE(result, 0);
    // Only B's row remains, so A's refused save removed nothing.
    QCOMPARE(priceList(db.main()), QStringList{"血常规=30=xcg=非套餐"});
    // The list shows what is stored now.
    QCOMPARE(db.data()->qsfxmcx->number("je"), 30.0);
}

QTEST_MAIN(TestItems)
#include "test_items.moc"
