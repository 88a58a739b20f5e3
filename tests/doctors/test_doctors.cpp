/*
 * Tests the doctor functions (search, add, modify, delete, workbook import) directly on a fresh
 * database in each test. It then tests the list screen TFormygcx and the dialogs it opens through
 * FakeDesktop, whose dialogHandler stands in for each opened dialog. FakeDesktop's fields script
 * yes/no answers and file choices, and they collect shown texts and opened paths. The last tests
 * open a second desk on the same data, which changes a doctor between desk A reading its list and
 * writing from it. modifyDoctor and deleteDoctor receive the values desk A showed and refuse with
 * a message when the row under that iid no longer holds them.
 */
#include "business/doctors/doctors.h"
#include "business/doctors/drysxx.h"
#include "business/doctors/xgysxx.h"
#include "business/doctors/xzyg.h"
#include "business/doctors/ygcx.h"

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

// The doctors as "name=contact=remark" texts in the order stored; a NULL mnemonic adds "=null".
QStringList doctorRows(const QSqlDatabase &db)
{
    QStringList rows;
    // Ordering by iid returns rows in insertion order, so a replaced doctor shows up at the end.
    // The =null marker tells a NULL pyzjh, as the workbook import leaves it, from the empty text
    // addDoctor stores.
    QSqlQuery q = sql::exec(db, QStringLiteral("select ygxm, lxdh, bzsm, pyzjh from jf_ygb order by iid"));
    while (q.next()) {
        QString row =
            QStringLiteral("%1=%2=%3").arg(sql::toText(q.value(0)), sql::toText(q.value(1)), sql::toText(q.value(2)));
        if (q.value(3).isNull())
            row += QStringLiteral("=null");
        rows << row;
    }
    return rows;
}

// Doctors given as "name=contact=mnemonic".
void store(const QSqlDatabase &db, const QStringList &rows)
{
    // Each row needs three '='-separated parts, and an empty part is stored as empty text; for
    // example "李四==ls" gives an empty lxdh. bzsm is always stored empty.
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('='));
        sql::exec(db, QStringLiteral("insert into jf_ygb(ygxm,lxdh,pyzjh,bzsm) values(:ygxm,:lxdh,:pyzjh,:bzsm)"),
                  {{":ygxm", f.at(0)}, {":lxdh", f.at(1)}, {":pyzjh", f.at(2)}, {":bzsm", QString("")}});
    }
}

QStringList listed(const Dataset *list)
{
    QStringList names;
    // Gives the texts as the list displays them, in the dataset's row order.
    for (int r = 0; r < list->count(); ++r)
        names << list->displayText(r, QStringLiteral("ygxm"));
    return names;
}

void deleteClosed()
{
    // A form that deletes itself on close is only destroyed once posted DeferredDelete events run;
    // flushing them lets a QPointer to it turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestDoctors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void search_data();
    void search();
    void addReplacesByName();
    void failedAddKeepsTheStoredRows();
    void modifyByRow();
    void importWorkbook();
    void importTemplate();

    void listScreen();
    void newDoctorDialog();
    void modifyDialog();
    void importDialog();
    void exportToSpreadsheet();

    void writeFromStaleList_data();
    void writeFromStaleList();
    void screenModifyFromStaleList();
};

void TestDoctors::search_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("found");

    // With both filters empty, the four doctors stored below are listed in insertion order.
    QTest::newRow("everyone in the order stored") << ""
                                                  << "" << QStringList{"王芳", "张伟", "张三丰", "李四"};
    QTest::newRow("start of the name") << "张"
                                       << "" << QStringList{"张伟", "张三丰"};
    // Names and mnemonics match only from their start, so 伟 inside 张伟 finds nothing.
    QTest::newRow("second character finds nothing") << "伟"
                                                    << "" << QStringList{};
    // The mnemonic zsf starts with zs once case is ignored; zw does not.
    QTest::newRow("start of the mnemonic, any case") << "ZS"
                                                     << "" << QStringList{"张三丰"};
    QTest::newRow("phone equals the contact") << ""
                                              << "13800000001" << QStringList{"张伟"};
    // The phone must equal the whole contact, not a prefix of it.
    QTest::newRow("part of a phone finds nothing") << ""
                                                   << "138" << QStringList{};
    // Both filters must match: 李四 has no contact, and 张伟 does not start with 李.
    QTest::newRow("name and phone together") << "李"
                                             << "13800000001" << QStringList{};
    // The underscore stands for any one character, so z_ takes the mnemonics zw and zsf and leaves
    // wf and ls.
    QTest::newRow("an underscore matches any character") << "z_"
                                                         << "" << QStringList{"张伟", "张三丰"};
    // The backslash escapes nothing here, and no mnemonic starts with a backslash followed by z.
    QTest::newRow("a backslash is a plain character") << "\\z"
                                                      << "" << QStringList{};
}

void TestDoctors::search()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QStringList, found);
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"王芳=13900000000=wf", "张伟=13800000001=zw", "张三丰=13800000002=zsf", "李四==ls"});
    // query fills db.data()->qygcx, which listed reads back.
    doctors::query(*db.data(), name, phone);
    QCOMPARE(listed(db.data()->qygcx), found);
}

void TestDoctors::addReplacesByName()
{
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"张伟=1=zw", "李四=2=ls", "张伟=3=zw"});
    // An empty name is refused with a returned message text rather than an exception; a saved
    // doctor returns an empty text.
    QCOMPARE(doctors::addDoctor(db.main(), "", "x", "y"), QStringLiteral("员工姓名不能为空！"));
    // Both stored 张伟 rows give way to one new row, which lands after 李四 because it gets a later
    // iid.
    QCOMPARE(doctors::addDoctor(db.main(), "张伟", "139", "内科"), QString());
    QCOMPARE(doctors::addDoctor(db.main(), "王芳", "", ""), QString());
    QCOMPARE(doctorRows(db.main()), QStringList({"李四=2=", "张伟=139=内科", "王芳=="}));
    // addDoctor stores an empty, non-NULL pyzjh: toText gives empty text, and the raw value
    // checked next is not null.
    QCOMPARE(sql::toText(sql::scalar(db.main(), "select pyzjh from jf_ygb where ygxm= :n", {{":n", "王芳"}})),
             QString());
    QVERIFY(!sql::scalar(db.main(), "select pyzjh from jf_ygb where ygxm= :n", {{":n", "王芳"}}).isNull());
}

void TestDoctors::failedAddKeepsTheStoredRows()
{
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"张伟=1=zw", "张伟=2=zw"});
    // The insert cannot run, so the rows of the name removed before it come back.
    QSqlQuery rename(db.main());
    QVERIFY(rename.exec("alter table jf_ygb rename column bzsm to bzsm_old"));
    // A database failure escapes as sql::Error, unlike the returned text used for refusals.
    QVERIFY_THROWS_EXCEPTION(sql::Error, doctors::addDoctor(db.main(), "张伟", "139", "内科"));
    QStringList contacts;
    QSqlQuery q = sql::exec(db.main(), "select lxdh from jf_ygb where ygxm= :n order by iid", {{":n", "张伟"}});
    while (q.next())
        contacts << sql::toText(q.value(0));
    // Both original rows remain, in iid order.
    QCOMPARE(contacts, QStringList({"1", "2"}));
}

void TestDoctors::modifyByRow()
{
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"张伟=1=zw", "李四=2=ls"});
    const QVariant iid = sql::scalar(db.main(), "select iid from jf_ygb where ygxm= :n", {{":n", "李四"}});
    // modifyDoctor takes the row's iid, the values the list showed, and the new values; the new
    // values are written as given, here with an empty name.
    doctors::modifyDoctor(db.main(), iid, {"李四", "2", ""}, {QString(), "x", "y"});
    QCOMPARE(doctorRows(db.main()), QStringList({"张伟=1=", "=x=y"}));
    // The empty name is stored as empty text, since comparing with '' finds exactly one row.
    QCOMPARE(sql::number(db.main(), "select count(*) from jf_ygb where ygxm= :n", {{":n", ""}}), 1.0);
    // Renaming to a name another row holds merges nothing: two 张伟 rows remain, and the changed one
    // keeps its place.
    doctors::modifyDoctor(db.main(), iid, {"", "x", "y"}, {"张伟", "", "外科"});
    QCOMPARE(doctorRows(db.main()), QStringList({"张伟=1=", "张伟==外科"}));
}

void TestDoctors::importWorkbook()
{
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"张伟=1=zw", "李四=2=ls"});
    const QString path = db.folder() + "/doctors.xls";
    // The header row is skipped and a fourth cell is ignored. A padded name is trimmed, and the
    // blank row and the row without a name are passed over.
    QCOMPARE(xlwtwriter::write(path, {{"医生姓名", "联系电话", "备注说明"},
                                      {"王芳", 13900000000.0, "内科", "ignored"},
                                      {" 张伟 "},
                                      {},
                                      {QVariant(), "139", "no name"},
                                      {"王芳", "", "外科"}}),
             QString());
    // 3 counts the rows that have a name: 王芳, 张伟 and 王芳 again. Each replaces the stored rows of
    // its name, so the second 王芳 drops the first and the final order is 李四, 张伟, 王芳, with a NULL
    // pyzjh on the imported rows.
    QCOMPARE(workbookimport::importFile(db.main(), path, doctors::importDoctorRow), 3);
    QCOMPARE(doctorRows(db.main()), QStringList({"李四=2=", "张伟===null", "王芳==外科=null"}));
}

void TestDoctors::importTemplate()
{
    EXAMDESK_FRESH_DATABASES(db);
    // The template under data/导入模板 must import as its two sample rows.
    QCOMPARE(workbookimport::importFile(db.main(), TestDatabases::sourceDir() + "/data/导入模板/医生记录导入格式.xls",
                                        doctors::importDoctorRow),
             2);
    QCOMPARE(doctorRows(db.main()), QStringList({"张医生=13800000001=内科=null", "李医生=13800000002=外科=null"}));
}

void TestDoctors::listScreen()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"张伟=1=zw", "李四=2=ls", "王芳=3=wf"});
    // A QPointer is used because closing the form below deletes it, and the test checks that it is
    // gone.
    QPointer<TFormygcx> form = new TFormygcx(*db.data());
    form->show();
    Dataset *list = db.data()->qygcx;
    QCOMPARE(listed(list), QStringList({"张伟", "李四", "王芳"}));
    // Status part 0 holds the label, and part 1 holds the list's row count.
    QCOMPARE(form->statusText(0), QStringLiteral("总记录数："));
    QCOMPARE(form->statusText(1), QStringLiteral("3"));
    QStringList titles;
    for (int c = 0; c < list->columnCount(); ++c)
        titles << list->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"医生姓名", "联系方式", "备注说明"}));

    // The search button runs the hidden one.
    form->Edit1->setText("李");
    form->spSkinButton4->click();
    QCOMPARE(listed(list), QStringList{"李四"});
    QCOMPARE(form->statusText(1), QStringLiteral("1"));

    // Delete asks first; the count follows the list.
    form->Edit1->clear();
    // With the name filter cleared, BitBtn1Click queries again and the list is full.
    form->BitBtn1Click();
    QVERIFY(list->locate("ygxm", "李四"));
    // Answers are used in order: the first delete is declined and leaves 3 rows, and the second is
    // confirmed.
    fake.answers = {false, true};
    form->spSkinButton3Click();
    QCOMPARE(list->count(), 3);
    form->spSkinButton3Click();
    QCOMPARE(fake.texts(), QStringList({"您确定要删除选中的记录吗？", "您确定要删除选中的记录吗？"}));
    QCOMPARE(listed(list), QStringList({"张伟", "王芳"}));
    QCOMPARE(form->statusText(1), QStringLiteral("2"));

    // Modify, delete and export do nothing on an empty list.
    form->Edit2->setText("no such phone");
    form->BitBtn1Click();
    QCOMPARE(form->statusText(1), QStringLiteral("0"));
    fake.clear();
    bool opened = false;
    fake.dialogHandler = [&](QDialog *) {
        opened = true;
        return int(QDialog::Rejected);
    };
    form->spSkinButton2Click();
    form->spSkinButton3Click();
    form->spSkinButton7Click();
    QVERIFY(!opened);
    QVERIFY(fake.shown.isEmpty());
    QVERIFY(fake.fileRequests.isEmpty());

    // Closing deletes the form and closes the shared list dataset qygcx.
    form->spSkinButton6Click();
    deleteClosed();
    QVERIFY(form.isNull());
    QVERIFY(!list->isOpen());
}

void TestDoctors::newDoctorDialog()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"张伟=1=zw", "李四=2=ls"});
    TFormygcx form(*db.data());
    form.show();
    QStringList fields;
    // The first save has no name and is refused, but the fields are kept, as the stored 139 shows.
    // The second save succeeds and empties the fields, which fields then records.
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxzyg *>(d);
        f->Edit3->setText("139");
        f->spSkinButton4Click();
        f->Edit1->setText("张伟");
        f->Edit4->setText("内科");
        f->spSkinButton4Click();
        fields = QStringList{f->Edit1->text(), f->Edit3->text(), f->Edit4->text()};
        // Rejected is returned, yet the list is still refreshed below.
        return int(QDialog::Rejected);
    };
    form.spSkinButton1Click();
    // The list refreshes once the dialog is closed.
    const int current = db.data()->qygcx->currentRow();
    QCOMPARE(fake.texts(), QStringList({"员工姓名不能为空！", "保存成功！"}));
    QCOMPARE(fields, QStringList({"", "", ""}));
    // The replaced doctor moves to the end, where the list stands.
    QCOMPARE(listed(db.data()->qygcx), QStringList({"李四", "张伟"}));
    QCOMPARE(current, 1);
    QCOMPARE(form.statusText(1), QStringLiteral("2"));
    QCOMPARE(doctorRows(db.main()), QStringList({"李四=2=", "张伟=139=内科"}));

    // Shown again, the dialog starts empty.
    TFormxzyg dialog(*db.data());
    dialog.Edit1->setText("left over");
    dialog.show();
    QCOMPARE(dialog.Edit1->text(), QString());
}

void TestDoctors::modifyDialog()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"张伟=1=zw", "李四=2=ls"});
    TFormygcx form(*db.data());
    form.show();
    Dataset *list = db.data()->qygcx;
    // This places the list on 李四, the row the modify dialog opens with.
    QVERIFY(list->locate("ygxm", "李四"));

    // "返回" writes nothing.
    QStringList fields;
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxgysxx *>(d);
        // The dialog opens with the current row's values: 李四, 2 and an empty remark.
        fields = QStringList{f->Edit1->text(), f->Edit3->text(), f->Edit4->text()};
        f->Edit1->setText("changed");
        f->BitBtn2->click();
        return f->result();
    };
    form.spSkinButton2Click();
    QCOMPARE(fields, QStringList({"李四", "2", ""}));
    QCOMPARE(doctorRows(db.main()), QStringList({"张伟=1=", "李四=2="}));

    // "确定" writes the row as typed, even under another's name or with no name.
    QString name;
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormxgysxx *>(d);
        f->Edit1->setText(name);
        f->Edit4->setText("外科");
        f->BitBtn1->click();
        return f->result();
    };
    // A name another row already uses is saved anyway, which makes two 张伟 rows.
    name = "张伟";
    form.spSkinButton2Click();
    QCOMPARE(doctorRows(db.main()), QStringList({"张伟=1=", "张伟=2=外科"}));
    // The list stays on the changed row and shows its new remark.
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(list->text("bzsm"), QStringLiteral("外科"));
    // An empty name is also saved, and no message is shown.
    name.clear();
    form.spSkinButton2Click();
    QCOMPARE(fake.texts(), QStringList{});
    QCOMPARE(doctorRows(db.main()), QStringList({"张伟=1=", "=2=外科"}));
}

void TestDoctors::importDialog()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"张伟=1=zw"});
    const QString path = db.folder() + "/doctors.xls";
    QCOMPARE(xlwtwriter::write(path, {{"医生姓名", "联系电话", "备注说明"}, {"王芳", "139", "内科"}}), QString());
    // The file chooser will return this path.
    fake.files = {desktop::FileAnswer{path, {}}};

    TFormygcx form(*db.data());
    form.show();
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormdrysxx *>(d);
        // Label2Click opens the template folder, and BitBtn1Click imports the chosen file.
        f->Label2Click();
        f->BitBtn1Click();
        return f->result();
    };
    form.spSkinButton5Click();
    QCOMPARE(fake.texts(), QStringList{"导入成功"});
    QCOMPARE(fake.openedPaths, QStringList{desktop::programFolder() + "/导入模板"});
    QCOMPARE(listed(db.data()->qygcx), QStringList({"张伟", "王芳"}));
    // After the dialog closes, the list holds the imported 王芳 after 张伟, and the count is 2.
    QCOMPARE(form.statusText(1), QStringLiteral("2"));

    fake.clear();
    fake.dialogHandler = [&](QDialog *d) {
        auto *f = qobject_cast<TFormdrysxx *>(d);
        // Answers are set before each click: the first delete-all is declined, and the second goes
        // ahead.
        fake.answers = {false};
        f->BitBtn2Click();
        fake.answers = {true};
        f->BitBtn2Click();
        return f->result();
    };
    form.spSkinButton5Click();
    QCOMPARE(fake.texts(),
             QStringList({"您确定要删除所有的医生记录吗？", "您确定要删除所有的医生记录吗？", "删除成功！"}));
    QVERIFY(doctorRows(db.main()).isEmpty());
    QCOMPARE(form.statusText(1), QStringLiteral("0"));
}

void TestDoctors::exportToSpreadsheet()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"张伟=13800000001=zw"});
    TFormygcx form(*db.data());
    form.show();
    // The path is given without an extension; the export adds .xls and then opens the written
    // file.
    const QString path = db.folder() + "/doctors-out";
    fake.files = {desktop::FileAnswer{path, {}}};
    form.spSkinButton7Click();
    QCOMPARE(fake.openedPaths, QStringList{path + ".xls"});
    readers::XlsRows rows;
    READ_OR_SKIP(readers::readXls(path + ".xls", &rows));
    QCOMPARE(rows.size(), 2);
    QStringList cells;
    for (const QList<readers::XlsCell> &row : rows)
        for (const readers::XlsCell &cell : row)
            cells << cell.value.toString();
    // There is a header plus one row; the contact stays the text 13800000001, and the empty remark
    // is an empty cell.
    QCOMPARE(cells, QStringList({"医生姓名", "联系方式", "备注说明", "张伟", "13800000001", ""}));
}

// What desk A does from its list after desk B changed the doctor it shows.
enum class FromList { Modify, Delete };
// Meanwhile is what desk B did first. AddedAgain re-adds 李四 with the shown values, which replaces
// the row under desk A's iid with a new one.
enum class Meanwhile { Modified, Deleted, AddedAgain, Nothing };

void TestDoctors::writeFromStaleList_data()
{
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("after");

    // These are the refusal texts for a stale modify and a stale delete; an empty refusal means
    // the write must go through.
    const QString changed = "医生“李四”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。";
    const QString notDeleted = "医生“李四”已被其他收费台修改或删除，没有删除！请重新查询后再操作。";
    QTest::newRow("modify over a modify")
        << int(Meanwhile::Modified) << int(FromList::Modify) << changed << QStringList{"张伟=1=", "李四=3=外科"};
    QTest::newRow("modify of a deleted doctor")
        << int(Meanwhile::Deleted) << int(FromList::Modify) << changed << QStringList{"张伟=1="};
    // Desk B's add replaced the row, so the values match but desk A's iid no longer exists. The
    // modify is refused, and B's new row stays.
    QTest::newRow("modify of a doctor added again")
        << int(Meanwhile::AddedAgain) << int(FromList::Modify) << changed << QStringList{"张伟=1=", "李四=2="};
    QTest::newRow("delete after a modify")
        << int(Meanwhile::Modified) << int(FromList::Delete) << notDeleted << QStringList{"张伟=1=", "李四=3=外科"};
    QTest::newRow("delete of a deleted doctor")
        << int(Meanwhile::Deleted) << int(FromList::Delete) << notDeleted << QStringList{"张伟=1="};
    // Desk A's write lands only when nothing changed in between.
    QTest::newRow("modify, nothing changed")
        << int(Meanwhile::Nothing) << int(FromList::Modify) << QString() << QStringList{"张伟=1=", "李四=9=内科"};
    QTest::newRow("delete, nothing changed")
        << int(Meanwhile::Nothing) << int(FromList::Delete) << QString() << QStringList{"张伟=1="};
}

void TestDoctors::writeFromStaleList()
{
    QFETCH(int, meanwhile);
    QFETCH(int, write);
    QFETCH(QString, refusal);
    QFETCH(QStringList, after);
    EXAMDESK_FRESH_DATABASES(db);
    store(db.main(), {"张伟=1=zw", "李四=2=ls"});
    // Desk A's list shows 李四.
    const QVariant iid = sql::scalar(db.main(), "select iid from jf_ygb where ygxm= :n", {{":n", "李四"}});
    // These are the values desk A's list showed for 李四; each write passes them so they can be
    // checked against the stored row.
    const doctors::Doctor shown{"李四", "2", ""};
    {
        // Desk B's connection exists only in this block, so it is gone before desk A writes.
        auto other = db.secondDesk();
        const QSqlDatabase b = other->main();
        switch (Meanwhile(meanwhile)) {
        case Meanwhile::Modified:
            doctors::modifyDoctor(b, iid, shown, {"李四", "3", "外科"});
            break;
        case Meanwhile::Deleted:
            doctors::deleteDoctor(b, iid, shown);
            break;
        case Meanwhile::AddedAgain:
            QCOMPARE(doctors::addDoctor(b, "李四", "2", ""), QString());
            break;
        case Meanwhile::Nothing:
            break;
        }
    }
    QString refused;
    try {
        if (FromList(write) == FromList::Modify)
            doctors::modifyDoctor(db.main(), iid, shown, {"李四", "9", "内科"});
        else
            doctors::deleteDoctor(db.main(), iid, shown);
    } catch (const InputRefused &e) {
        refused = e.message();
    }
    QCOMPARE(refused, refusal);
    QCOMPARE(doctorRows(db.main()), after);
}

// Another desk changes the doctor while the modify dialog is open.
void TestDoctors::screenModifyFromStaleList()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    store(db.main(), {"张伟=1=zw", "李四=2=ls"});
    TFormygcx form(*db.data());
    form.show();
    Dataset *list = db.data()->qygcx;
    QVERIFY(list->locate("ygxm", "李四"));
    auto other = db.secondDesk();
    fake.dialogHandler = [&](QDialog *d) {
        // Desk B's change runs while the dialog is open, before the dialog's save.
        doctors::modifyDoctor(other->main(), list->field("iid"), {"李四", "2", ""}, {"李四", "3", ""});
        auto *f = qobject_cast<TFormxgysxx *>(d);
        f->Edit4->setText("外科");
        f->BitBtn1->click();
        return f->result();
    };
    form.spSkinButton2Click();
    // The save is refused with the stale-modify text. The stored row keeps desk B's contact
    // without the 外科 remark, and the refreshed list shows 3.
    QCOMPARE(fake.texts(), QStringList{"医生“李四”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。"});
    QCOMPARE(doctorRows(db.main()), QStringList({"张伟=1=", "李四=3="}));
    QCOMPARE(list->text("lxdh"), QStringLiteral("3"));
}

QTEST_MAIN(TestDoctors)
#include "test_doctors.moc"
