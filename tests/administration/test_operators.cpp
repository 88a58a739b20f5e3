/*
 * Tests the operators module, which checks, adds, updates, renames and removes userk rows together
 * with their yhqxb rights, and the Tuserfm screen built on it. The first group calls operators
 * functions straight on a fresh main database. The screen tests press Tuserfm's buttons and type
 * into its fields while FakeDesktop records message boxes and answers dialogs through
 * dialogHandler. The last group uses db.secondDesk() as a second desk that changes an operator
 * between this desk reading it with operators::stored and writing from that Listed value; the
 * write must then throw operators::Changed and change nothing.
 */
#include "administration/dialogfm.h"
#include "administration/mmlr1.h"
#include "administration/operators.h"
#include "administration/userfm.h"
#include "administration/xgxm.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"

#include "data/dbhouse.h"
#include "data/password.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using operators::Operator;

// The raw pd value of the userk row whose dm matches, hash or plain as stored.
QString storedPassword(const QSqlDatabase &db, const QString &code)
{
    return sql::toText(
        sql::scalar(db, QStringLiteral("select pd from userk where dm=:dm"), {{QStringLiteral(":dm"), code}}));
}

// Counts yhqxb rows by loginuser equal to the code, which is how rights follow a changed code.
int rightsOf(const QSqlDatabase &db, const QString &code)
{
    return int(sql::number(db, QStringLiteral("select count(*) from yhqxb where loginuser=:c"),
                           {{QStringLiteral(":c"), code}}));
}

// Inserts straight into userk, so pd is stored exactly as given: a plain value from before
// hashing, or a hash made by the test. Every operator added this way has the same name.
void addPlain(const QSqlDatabase &db, const QString &code, const QString &id, const QString &pd)
{
    sql::exec(db, QStringLiteral("insert into userk (dm, loginuser, pd, userid) values (:dm, :n, :pd, :id)"),
              {{QStringLiteral(":dm"), code},
               {QStringLiteral(":n"), QStringLiteral("张三")},
               {QStringLiteral(":pd"), pd},
               {QStringLiteral(":id"), id}});
}

// The Listed value a desk holds after listing; writes take it back so a change made since the
// listing can be detected.
operators::Listed listedOf(const QSqlDatabase &db, const QString &code)
{
    return operators::stored(db, code);
}

// A modal dialog answered by typing into its fields and pressing its first button.
std::function<int(QDialog *)> typeAndConfirm(const QStringList &texts)
{
    // The texts fill Edit1, Edit2 and so on in order, BitBtn1 confirms, and the dialog's result is
    // returned in place of a modal exec.
    return [texts](QDialog *dialog) {
        for (int i = 0; i < texts.size(); ++i)
            dialog->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(i + 1))->setText(texts[i]);
        dialog->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        return dialog->result();
    };
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void checkRefuses_data();
    void checkRefuses();
    void addStoresHashAndRefusesTakenCode();
    void updateMovesRightsWithCode();
    void updateOfMissingOperatorWritesNothing();
    void removeTakesRights();
    void changePassword_data();
    void changePassword();

    void screenAddsOperator();
    void screenShowsWhyASaveFailed();
    void screenCancelledPasswordSavesNothing();
    void screenSuperUserIsProtected();
    void screenDeleteRefusals();
    void screenPasswordChange();
    void screenRename();
    void screenCodeTypedWhileBrowsingIsSaved();
    void screenAddStartsInCodeField();
    void screenPasswordWithoutOld_data();
    void screenPasswordWithoutOld();
    void screenKeepsTypedTextOverRestore();

    void writeFromStaleList_data();
    void writeFromStaleList();
    void screenSaveFromStaleList();
    void screenRenameOfChangedCode();
    void passwordChangeOverAnotherDesksChange();
    void lastTwoOperatorsDeletedAtTwoDesks();
};

void TestOperators::checkRefuses_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("original"); // "-" adds a new operator
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("box");

    // Box kinds are compared as ints; accepted rows carry 0, which is never compared since they
    // throw nothing.
    const int information = int(InputRefused::Box::Information);
    const int plain = int(InputRefused::Box::Message);
    QTest::newRow("new operator") << "li"
                                  << "李四"
                                  << "02"
                                  << "-"
                                  << ""
                                  << "" << 0;
    QTest::newRow("code empty") << ""
                                << "李四"
                                << "02"
                                << "-"
                                << "请输入用户代号!"
                                << "code" << information;
    QTest::newRow("name empty") << "li"
                                << ""
                                << "02"
                                << "-"
                                << "请输入用户姓名!"
                                << "name" << information;
    QTest::newRow("id empty") << "li"
                              << "李四"
                              << ""
                              << "-"
                              << "请输入用户ID号!"
                              << "id" << information;
    // An id must have two characters; 2 has one.
    QTest::newRow("id of one character") << "li"
                                         << "李四"
                                         << "2"
                                         << "-"
                                         << "输入用户ID号长度应为2位!"
                                         << "id" << information;
    // One wide character is accepted, though it is a single QString character.
    QTest::newRow("id of a wide character") << "li"
                                            << "李四"
                                            << "李"
                                            << "-"
                                            << ""
                                            << "" << 0;
    // 01 belongs to admin in a fresh database.
    QTest::newRow("id of the super user") << "li"
                                          << "李四"
                                          << "01"
                                          << "-"
                                          << "用户ID不能重复！"
                                          << "id" << plain;
    QTest::newRow("changed id of another") << "zs"
                                           << "张三"
                                           << "01"
                                           << "zs"
                                           << "用户ID不能重复！"
                                           << "id" << plain;
    // Keeping one's own id is no duplicate, since the original code leaves the row itself out of
    // the check.
    QTest::newRow("own id kept") << "zs"
                                 << "张三"
                                 << "05"
                                 << "zs"
                                 << ""
                                 << "" << 0;
    // The super user may keep its code and change only its name.
    QTest::newRow("super user renamed") << "admin"
                                        << "主管"
                                        << "01"
                                        << "admin"
                                        << ""
                                        << "" << 0;
    QTest::newRow("super user code changed") << "boss"
                                             << "主管"
                                             << "01"
                                             << "admin"
                                             << "超级用户不能修改！"
                                             << "code" << information;
}

void TestOperators::checkRefuses()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, original);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(int, box);
    EXAMDESK_FRESH_DATABASES(db);
    // zs with id 05 gives the rows an operator other than admin.
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), QStringLiteral("1"));
    // The dash row becomes a null original code, meaning a new operator.
    const QString originalCode = original == QLatin1String("-") ? QString() : original;
    // check returns normally only for accepted rows; QVERIFY2 fails a row whose expected refusal
    // never came and prints it.
    try {
        operators::check(db.main(), {code, name, id}, originalCode);
        QVERIFY2(message.isEmpty(), qPrintable(message));
    } catch (const operators::Refused &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.field(), field);
        QCOMPARE(int(e.box()), box);
    }
}

void TestOperators::addStoresHashAndRefusesTakenCode()
{
    EXAMDESK_FRESH_DATABASES(db);
    // add stores a hash that verifies against the typed password, not the password itself.
    operators::add(db.main(), db.data()->dialect(),
                   {QStringLiteral("li"), QStringLiteral("李四"), QStringLiteral("02")}, QStringLiteral("123"));
    const QString stored = storedPassword(db.main(), QStringLiteral("li"));
    QVERIFY(password::isHash(stored));
    QVERIFY(password::verify(stored, QStringLiteral("123")));
    try {
        // A second add under the same code throws Refused for the code field.
        operators::add(db.main(), db.data()->dialect(),
                       {QStringLiteral("li"), QStringLiteral("另一"), QStringLiteral("03")}, QStringLiteral("9"));
        QFAIL("a taken code was stored");
    } catch (const operators::Refused &e) {
        QCOMPARE(e.message(), QStringLiteral("用户重复，请重新输入!"));
        QCOMPARE(e.field(), QStringLiteral("code"));
    }
    // Two operators: admin from the fresh database and li.
    QCOMPARE(operators::count(db.main()), 2);
}

void TestOperators::updateMovesRightsWithCode()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), QStringLiteral("1"));
    // One right for zs.
    sql::exec(db.main(),
              QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values ('zs', 'N25', '办卡登记')"));
    // Changing the code moves its rights rows to the new code and stores a hash of the new
    // password.
    operators::update(db.main(), db.data()->dialect(), listedOf(db.main(), QStringLiteral("zs")),
                      {QStringLiteral("zs2"), QStringLiteral("张三丰"), QStringLiteral("06")}, QStringLiteral("77"));
    QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")), 0);
    QCOMPARE(rightsOf(db.main(), QStringLiteral("zs2")), 1);
    QVERIFY(password::verify(storedPassword(db.main(), QStringLiteral("zs2")), QStringLiteral("77")));
    // A code that is taken fails and leaves both operators as they were.
    QVERIFY_THROWS_EXCEPTION(
        operators::Refused,
        operators::update(db.main(), db.data()->dialect(), listedOf(db.main(), QStringLiteral("zs2")),
                          {QStringLiteral("admin"), QStringLiteral("x"), QStringLiteral("06")}, QStringLiteral("1")));
    // The refused update leaves zs2 with its right and the count unchanged.
    QCOMPARE(rightsOf(db.main(), QStringLiteral("zs2")), 1);
    QCOMPARE(operators::count(db.main()), 2);
}

void TestOperators::updateOfMissingOperatorWritesNothing()
{
    EXAMDESK_FRESH_DATABASES(db);
    // A Listed value for a code that is not stored makes update throw Changed; only admin stays.
    QVERIFY_THROWS_EXCEPTION(
        operators::Changed,
        operators::update(db.main(), db.data()->dialect(), listedOf(db.main(), QStringLiteral("gone")),
                          {QStringLiteral("gone"), QStringLiteral("x"), QStringLiteral("09")}, QStringLiteral("1")));
    QCOMPARE(operators::count(db.main()), 1);
}

void TestOperators::removeTakesRights()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), QStringLiteral("1"));
    sql::exec(db.main(),
              QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values ('zs', 'N25', '办卡登记')"));
    // remove deletes the operator's rights as well, and leaves admin's rights in place.
    operators::remove(db.main(), db.data()->dialect(), listedOf(db.main(), QStringLiteral("zs")));
    QCOMPARE(operators::count(db.main()), 1);
    QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")), 0);
    QVERIFY(rightsOf(db.main(), QStringLiteral("admin")) > 0);
}

void TestOperators::changePassword_data()
{
    QTest::addColumn<QString>("stored"); // "#" + plain: stored as a hash
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("old");
    QTest::addColumn<bool>("changed");

    QTest::newRow("hash, right old password") << "#123"
                                              << "zs"
                                              << "123" << true;
    QTest::newRow("hash, wrong old password") << "#123"
                                              << "zs"
                                              << "124" << false;
    // A plain pd from before hashing is still checked, and on success replaced by a hash.
    QTest::newRow("plain value from before") << "456"
                                             << "zs"
                                             << "456" << true;
    QTest::newRow("plain value, wrong") << "456"
                                        << "zs"
                                        << "45" << false;
    // An unknown code gives false and leaves zs unchanged.
    QTest::newRow("no such operator") << "#123"
                                      << "nobody"
                                      << "123" << false;
}

void TestOperators::changePassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, code);
    QFETCH(QString, old);
    QFETCH(bool, changed);
    EXAMDESK_FRESH_DATABASES(db);
    // Rows starting with # store a hash of the rest; the others store the value plain.
    const QString value = stored.startsWith(QLatin1Char('#')) ? password::hash(stored.mid(1)) : stored;
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), value);
    QCOMPARE(operators::changePassword(db.main(), code, old, QStringLiteral("999")), changed);
    const QString after = storedPassword(db.main(), QStringLiteral("zs"));
    // Success always leaves a hash of the new password; failure leaves the stored value exactly as
    // it was.
    if (changed) {
        QVERIFY(password::isHash(after));
        QVERIFY(password::verify(after, QStringLiteral("999")));
    } else {
        QCOMPARE(after, value);
    }
}

void TestOperators::screenAddsOperator()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    // Timer1Timer is called directly instead of waiting for Timer1; afterwards the screen browses
    // admin's row.
    form.Timer1Timer();
    QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    QCOMPARE(form.DBEdit1->text(), QStringLiteral("admin"));
    // In browse mode the name field cannot be edited.
    QVERIFY(form.DBEdit2->isReadOnly());

    form.spSkinButton1->click();
    QCOMPARE(form.mode(), Tuserfm::Mode::Add);
    form.DBEdit1->setText(QStringLiteral("li"));
    form.DBEdit2->setText(QStringLiteral("李四"));
    form.DBEdit3->setText(QStringLiteral("01"));
    // The password dialog the save opens is answered with 321.
    desk.dialogHandler = typeAndConfirm({QStringLiteral("321")});
    form.spSkinButton5->click();
    // Id 01 is admin's, so only the duplicate-id box appears; fixing just the id and saving again
    // succeeds.
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("用户ID不能重复！")});

    desk.clear();
    form.DBEdit3->setText(QStringLiteral("02"));
    form.spSkinButton5->click();
    QVERIFY2(desk.texts().isEmpty(), qPrintable(desk.texts().join(';')));
    QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    // The list dataset now holds both operators.
    QCOMPARE(db.data()->quserk->count(), 2);
    QVERIFY(password::verify(storedPassword(db.main(), QStringLiteral("li")), QStringLiteral("321")));

    // The same code again is refused by the database.
    form.spSkinButton1->click();
    form.DBEdit1->setText(QStringLiteral("li"));
    form.DBEdit2->setText(QStringLiteral("又一个"));
    form.DBEdit3->setText(QStringLiteral("03"));
    form.spSkinButton5->click();
    // check passes for the new id, and the taken code is reported when the row is written.
    QCOMPARE(desk.lastText(), QStringLiteral("用户重复，请重新输入!"));
    QCOMPARE(operators::count(db.main()), 2);

    form.close();
    // Closing the screen closes quserk as well.
    QVERIFY(!db.data()->quserk->isOpen());
}

void TestOperators::screenShowsWhyASaveFailed()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    desk.dialogHandler = typeAndConfirm({QStringLiteral("321")});
    // Starts an add, fills code, name and id, clears the desk and saves, so each call's boxes are
    // seen alone.
    const auto add = [&](const QString &code, const QString &id) {
        form.spSkinButton1->click();
        form.DBEdit1->setText(code);
        form.DBEdit2->setText(QStringLiteral("李四"));
        form.DBEdit3->setText(id);
        desk.clear();
        form.spSkinButton5->click();
    };

    // A database error is shown as what it is, not as a taken code.
    sql::faults::failWrite(1);
    add(QStringLiteral("li"), QStringLiteral("02"));
    // Reset before any check, so a failing comparison cannot leave the injected fault on for later
    // tests.
    sql::faults::failWrite(0);
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    // The box text is the injected database error itself.
    QVERIFY2(sql::faults::injected(desk.lastText()), qPrintable(desk.lastText()));
    // After a database error the screen is back in browse mode and nothing is stored.
    QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    QCOMPARE(operators::count(db.main()), 1);

    // A taken code: an information box, back in the code field.
    add(QStringLiteral("admin"), QStringLiteral("02"));
    QCOMPARE(desk.shown.size(), 1);
    // A taken code gives an information box, not an error box.
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Information);
    QCOMPARE(desk.lastText(), QStringLiteral("用户重复，请重新输入!"));
    QCOMPARE(operators::count(db.main()), 1);
}

void TestOperators::screenCancelledPasswordSavesNothing()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    const QString before = storedPassword(db.main(), QStringLiteral("admin"));
    form.spSkinButton2->click(); // admin's row: refused
    QCOMPARE(desk.lastText(), QStringLiteral("超级用户不能修改！"));

    form.spSkinButton1->click();
    form.DBEdit1->setText(QStringLiteral("li"));
    form.DBEdit2->setText(QStringLiteral("李四"));
    form.DBEdit3->setText(QStringLiteral("02"));
    desk.clear();
    form.spSkinButton5->click(); // the default handler cancels the password dialog
    QVERIFY(desk.texts().isEmpty());
    // Cancelling the password keeps the add open with what was typed.
    QCOMPARE(form.mode(), Tuserfm::Mode::Add);
    QCOMPARE(operators::count(db.main()), 1);

    // spSkinButton4 gives up the add and shows admin's row again.
    form.spSkinButton4->click();
    QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    QCOMPARE(form.DBEdit1->text(), QStringLiteral("admin"));
    // admin's password is untouched by the refused edit and the cancelled add.
    QCOMPARE(storedPassword(db.main(), QStringLiteral("admin")), before);
}

void TestOperators::screenSuperUserIsProtected()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), QStringLiteral("1"));
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    Dataset *list = db.data()->quserk;
    // locate moves the list's current row, and DBGrid1CellClick makes that row the clicked one.
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("admin")));
    form.DBGrid1CellClick(list->currentRow());
    // The clicked code is reported in upper case.
    QCOMPARE(form.clickedUserCode(), QStringLiteral("ADMIN"));
    // With the super user clicked, the code field cannot be edited.
    QVERIFY(form.DBEdit1->isReadOnly());

    // Refused for every row until another row is clicked.
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
    // The list sits on zs, but the clicked row is still admin, so spSkinButton2 is refused.
    form.spSkinButton2->click();
    QCOMPARE(desk.lastText(), QStringLiteral("超级用户不能修改！"));
    form.DBGrid1CellClick(list->currentRow());
    desk.clear();
    form.spSkinButton2->click();
    QVERIFY(desk.texts().isEmpty());
    // Clicking zs first lets modify mode open with the code field editable.
    QCOMPARE(form.mode(), Tuserfm::Mode::Modify);
    QVERIFY(!form.DBEdit1->isReadOnly());

    // A changed code takes effect on save, the password is asked again.
    form.DBEdit2->setText(QStringLiteral("张三丰"));
    QTest::keyClick(form.DBEdit2, Qt::Key_End); // a typed change marks the row
    QTest::keyClicks(form.DBEdit2, QStringLiteral("x"));
    // The save asks for the password again, answered with 55.
    desk.dialogHandler = typeAndConfirm({QStringLiteral("55")});
    form.spSkinButton5->click();
    QVERIFY2(desk.texts().isEmpty(), qPrintable(desk.texts().join(';')));
    // The stored name is the text set plus the typed x.
    QCOMPARE(sql::toText(sql::scalar(db.main(), QStringLiteral("select loginuser from userk where dm='zs'"))),
             QStringLiteral("张三丰x"));

    // Nothing typed: the save fails as a duplicate would.
    form.spSkinButton5->click();
    QCOMPARE(desk.lastText(), QStringLiteral("用户重复，请重新输入!"));
}

void TestOperators::screenDeleteRefusals()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    // With admin the only operator, deleting is refused before any question.
    form.spSkinButton3->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("系统至少要有一条用户登录记录!")});

    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), QStringLiteral("1"));
    // requery lets the list see zs, added behind its back.
    db.data()->quserk->requery();
    Dataset *list = db.data()->quserk;
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("admin")));
    desk.clear();
    form.spSkinButton3->click();
    // On admin's row the question comes first, FakeDesktop's default answer lets it go on, and the
    // super user refusal follows.
    QCOMPARE(desk.texts(),
             (QStringList{QStringLiteral("您确定要删除该记录吗？!"), QStringLiteral("超级用户，不能删除!")}));

    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
    // The first question is answered no, so zs stays; the next click gets the default answer and
    // deletes it.
    desk.answers = {false};
    form.spSkinButton3->click();
    QCOMPARE(operators::count(db.main()), 2);
    form.spSkinButton3->click();
    QCOMPARE(operators::count(db.main()), 1);
    // The list follows the delete.
    QCOMPARE(list->count(), 1);
}

void TestOperators::screenPasswordChange()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();

    // Old, new and confirmed password: 22 and 23 do not match.
    desk.dialogHandler = typeAndConfirm({QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("23")});
    form.spSkinButton6->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("新密码与确认密码不相符,请重输！")});

    desk.clear();
    // A wrong old password; the next attempt shows admin's current password is 1.
    desk.dialogHandler = typeAndConfirm({QStringLiteral("9"), QStringLiteral("22"), QStringLiteral("22")});
    form.spSkinButton6->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("原密码输入不对！")});

    desk.clear();
    // The right old password with matching new ones changes the password and stores a hash of 22.
    desk.dialogHandler = typeAndConfirm({QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("22")});
    form.N1->trigger();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("密码成功更改！")});
    QVERIFY(password::verify(storedPassword(db.main(), QStringLiteral("admin")), QStringLiteral("22")));

    // Closed without confirming: nothing happens, also after a change that succeeded.
    desk.clear();
    // An empty handler leaves the dialog unconfirmed.
    desk.dialogHandler = {};
    form.spSkinButton6->click();
    QVERIFY(desk.texts().isEmpty());
}

void TestOperators::screenRename()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    // Answers only a TFormxgxm opened for admin, setting the new name in Edit2 and confirming; any
    // other dialog is rejected.
    desk.dialogHandler = [](QDialog *dialog) {
        auto *rename = qobject_cast<TFormxgxm *>(dialog);
        if (!rename || rename->Edit1->text() != QLatin1String("admin"))
            return int(QDialog::Rejected);
        rename->Edit2->setText(QStringLiteral("主管"));
        rename->BitBtn1->click();
        return rename->result();
    };
    form.BitBtn8->click();
    // The new name is shown on the screen and stored.
    QCOMPARE(form.DBEdit2->text(), QStringLiteral("主管"));
    QCOMPARE(sql::toText(sql::scalar(db.main(), QStringLiteral("select loginuser from userk where dm='admin'"))),
             QStringLiteral("主管"));
}

// A code typed over the one shown while browsing is what "保存" stores.
void TestOperators::screenCodeTypedWhileBrowsingIsSaved()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), QStringLiteral("1"));
    sql::exec(db.main(),
              QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values ('zs', 'N25', '办卡登记')"));
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    Dataset *list = db.data()->quserk;
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
    // Clicking zs in browse mode leaves its code field editable.
    form.DBGrid1CellClick(list->currentRow());
    QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    QVERIFY(!form.DBEdit1->isReadOnly());
    form.DBEdit1->setFocus();
    form.DBEdit1->selectAll();
    // Typing over the selection replaces zs with ww and marks the row pending.
    QTest::keyClicks(form.DBEdit1, QStringLiteral("ww"));
    QVERIFY(form.isPending());
    desk.dialogHandler = typeAndConfirm({QStringLiteral("5")});
    form.spSkinButton5->click();
    QVERIFY2(desk.texts().isEmpty(), qPrintable(desk.texts().join(';')));
    // The count stays at two, so the code was changed on the row rather than added as a new one.
    QCOMPARE(operators::count(db.main()), 2);
    // The right moves to ww, and the password typed in the dialog is stored for it.
    QCOMPARE(rightsOf(db.main(), QStringLiteral("ww")), 1);
    QVERIFY(password::verify(storedPassword(db.main(), QStringLiteral("ww")), QStringLiteral("5")));
}

void TestOperators::screenAddStartsInCodeField()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    // Waiting for the window to become active makes the focus check meaningful.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Timer1Timer();
    form.spSkinButton1->click();
    // Add puts the focus in the code field, so typing lands there and not in the name.
    QCOMPARE(form.focusWidget(), form.DBEdit1);
    QTest::keyClicks(form.DBEdit1, QStringLiteral("li"));
    QCOMPARE(form.DBEdit1->text(), QStringLiteral("li"));
    QVERIFY(form.DBEdit2->text().isEmpty());
}

// Typing an id and Enter saves the row shown with the password typed next: only the super
// user may set another operator's password that way; anyone else must type the one stored.
void TestOperators::screenPasswordWithoutOld_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("super user, another operator") << "admin"
                                                  << "zs"
                                                  << "777" << true;
    QTest::newRow("operator, own row") << "zs"
                                       << "zs"
                                       << "777" << true;
    QTest::newRow("operator, the super user's row") << "zs"
                                                    << "admin"
                                                    << "777" << false;
    QTest::newRow("operator, another operator") << "zs"
                                                << "ls"
                                                << "777" << false;
    // Knowing ls's stored password 3 is enough to set it.
    QTest::newRow("operator, another, knowing its password") << "zs"
                                                             << "ls"
                                                             << "3" << true;
    // Only the code admin is the super user; an operator coded ADMIN gains nothing from it.
    QTest::newRow("operator coded ADMIN is not the super user") << "ADMIN"
                                                                << "ls"
                                                                << "777" << false;
}
void TestOperators::screenPasswordWithoutOld()
{
    QFETCH(QString, actor);
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    EXAMDESK_FRESH_DATABASES(db);
    // zs, ls and ADMIN hold hashes of the passwords 2, 3 and 4.
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), password::hash(QStringLiteral("2")));
    addPlain(db.main(), QStringLiteral("ls"), QStringLiteral("06"), password::hash(QStringLiteral("3")));
    addPlain(db.main(), QStringLiteral("ADMIN"), QStringLiteral("07"), password::hash(QStringLiteral("4")));
    const QString before = storedPassword(db.main(), row);
    // The row's own id, typed back unchanged as keys so the row becomes pending.
    const QString id = sql::toText(sql::scalar(db.main(), QStringLiteral("select userid from userk where dm=:dm"),
                                               {{QStringLiteral(":dm"), row}}));
    db.data()->CurrentUserCode = actor;
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    Dataset *list = db.data()->quserk;
    QVERIFY(list->locate(QStringLiteral("dm"), row));
    form.DBGrid1CellClick(list->currentRow());
    form.DBEdit3->setFocus();
    form.DBEdit3->selectAll();
    QTest::keyClicks(form.DBEdit3, id.left(1));
    QTest::keyClicks(form.DBEdit3, id.mid(1));
    desk.dialogHandler = typeAndConfirm({typed});
    // Enter in the id field saves, asking for a password that the handler fills with typed.
    QTest::keyClick(form.DBEdit3, Qt::Key_Return);
    if (saved) {
        QVERIFY2(desk.texts().isEmpty(), qPrintable(desk.texts().join(';')));
        QVERIFY(password::verify(storedPassword(db.main(), row), typed));
        QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    } else {
        // A refused save shows the wrong-old-password box, stores nothing and keeps the row
        // pending.
        QCOMPARE(desk.texts(), QStringList{QStringLiteral("原密码输入不对！")});
        QCOMPARE(storedPassword(db.main(), row), before);
        QVERIFY(form.isPending());
    }
}

// Minimising an MDI screen hides it and restoring shows it again: what was typed stays.
void TestOperators::screenKeepsTypedTextOverRestore()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    form.spSkinButton1->click();
    form.DBEdit1->setText(QStringLiteral("li"));
    form.DBEdit2->setText(QStringLiteral("李四"));
    form.hide();
    form.show();
    // The add mode and both typed fields survive being shown again, and Timer1 does not restart.
    QCOMPARE(form.mode(), Tuserfm::Mode::Add);
    QCOMPARE(form.DBEdit1->text(), QStringLiteral("li"));
    QCOMPARE(form.DBEdit2->text(), QStringLiteral("李四"));
    QVERIFY(!form.Timer1->isActive());
}

// What desk A does from its list, after desk B changed the operator it shows.
enum class FromList { Save, Rename, Delete };
// What desk B did to zs in the meantime.
enum class Meanwhile { Rename, NewCode, CodeGivenAgain, NewPassword };

void TestOperators::writeFromStaleList_data()
{
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("refusal"); // empty: written

    // Saves and renames share one refusal text; deletes have their own.
    const QString changed = QStringLiteral(
        "用户“zs”已被其他收费台修改或删除，本次修改没有保存！请看重新列出的用户后再改。");
    const QString notDeleted = QStringLiteral("用户“zs”已被其他收费台修改或删除，没有删除！请看重新列出的用户后再删。");
    const auto row = [](const char *name, Meanwhile m, FromList w, const QString &refusal) {
        QTest::newRow(name) << int(m) << int(w) << refusal;
    };
    row("save over a rename", Meanwhile::Rename, FromList::Save, changed);
    row("save of a changed code", Meanwhile::NewCode, FromList::Save, changed);
    row("save of a code given again", Meanwhile::CodeGivenAgain, FromList::Save, changed);
    row("save over a new password", Meanwhile::NewPassword, FromList::Save, changed);
    row("rename over a rename", Meanwhile::Rename, FromList::Rename, changed);
    row("rename of a changed code", Meanwhile::NewCode, FromList::Rename, changed);
    row("rename of a code given again", Meanwhile::CodeGivenAgain, FromList::Rename, changed);
    // A new password alone leaves a rename or delete from the old list allowed, while a save over
    // it is refused.
    row("rename after a new password", Meanwhile::NewPassword, FromList::Rename, QString());
    row("delete after a rename", Meanwhile::Rename, FromList::Delete, notDeleted);
    row("delete of a code given again", Meanwhile::CodeGivenAgain, FromList::Delete, notDeleted);
    row("delete after a new password", Meanwhile::NewPassword, FromList::Delete, QString());
}

void TestOperators::writeFromStaleList()
{
    QFETCH(int, meanwhile);
    QFETCH(int, write);
    QFETCH(QString, refusal);
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), password::hash(QStringLiteral("1")));
    sql::exec(db.main(),
              QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values ('zs', 'N25', '办卡登记')"));
    // Desk A's list is read first.
    const operators::Listed shown = listedOf(db.main(), QStringLiteral("zs"));
    QCOMPARE(shown.name, QStringLiteral("张三"));

    // Desk B changes the operator on its own connections.
    {
        // other goes out of scope at the end of this block, so B's writes are done before A
        // writes.
        auto other = db.secondDesk();
        const QSqlDatabase b = other->main();
        const Dialect &dialect = other->dialect();
        switch (Meanwhile(meanwhile)) {
        case Meanwhile::Rename:
            operators::rename(b, dialect, operators::stored(b, QStringLiteral("zs")), QStringLiteral("张三丰"));
            break;
        case Meanwhile::NewCode:
            operators::update(b, dialect, operators::stored(b, QStringLiteral("zs")),
                              {QStringLiteral("zs2"), QStringLiteral("张三"), QStringLiteral("05")},
                              QStringLiteral("1"));
            break;
        // zs moves to zs2 and a new zs with id 07 is added, so the code matches again but names
        // another row.
        case Meanwhile::CodeGivenAgain:
            operators::update(b, dialect, operators::stored(b, QStringLiteral("zs")),
                              {QStringLiteral("zs2"), QStringLiteral("张三"), QStringLiteral("05")},
                              QStringLiteral("1"));
            operators::add(b, dialect, {QStringLiteral("zs"), QStringLiteral("张三"), QStringLiteral("07")},
                           QStringLiteral("2"));
            break;
        case Meanwhile::NewPassword:
            // B changes the password from 1 to 3; the rename case checks that it survives.
            QVERIFY(operators::changePassword(b, QStringLiteral("zs"), QStringLiteral("1"), QStringLiteral("3")));
            break;
        }
    }
    // Lists every userk row and every right as text in a fixed order, so a refused write is shown
    // to change nothing at all.
    const auto snapshot = [&] {
        QStringList rows;
        QSqlQuery q = sql::exec(db.main(), QStringLiteral("select dm, loginuser, userid, pd from userk order by dm"));
        while (q.next())
            rows << QStringList{sql::toText(q.value(0)), sql::toText(q.value(1)), sql::toText(q.value(2)),
                                sql::toText(q.value(3))}
                        .join(QLatin1Char('|'));
        q = sql::exec(db.main(),
                      QStringLiteral("select loginuser, funcename from yhqxb order by loginuser, funcename"));
        while (q.next())
            rows << sql::toText(q.value(0)) + QLatin1Char('/') + sql::toText(q.value(1));
        return rows;
    };
    const QStringList before = snapshot();

    // Only Changed is caught; any other exception fails the test.
    QString refused;
    try {
        switch (FromList(write)) {
        case FromList::Save:
            operators::update(db.main(), db.data()->dialect(), shown,
                              {QStringLiteral("zs"), QStringLiteral("张老三"), QStringLiteral("05")},
                              QStringLiteral("9"));
            break;
        case FromList::Rename:
            operators::rename(db.main(), db.data()->dialect(), shown, QStringLiteral("张老三"));
            break;
        case FromList::Delete:
            operators::remove(db.main(), db.data()->dialect(), shown);
            break;
        }
    } catch (const operators::Changed &e) {
        refused = e.message();
    }
    QCOMPARE(refused, refusal);
    // A refused write leaves both tables equal to the snapshot.
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(), before);
    } else if (FromList(write) == FromList::Rename) {
        // The rename is written and B's password 3 is kept.
        QCOMPARE(operators::stored(db.main(), QStringLiteral("zs")).name, QStringLiteral("张老三"));
        // The other desk's password stays.
        QVERIFY(password::verify(storedPassword(db.main(), QStringLiteral("zs")), QStringLiteral("3")));
    } else {
        // The delete rows end here: zs and its right are gone and only admin remains.
        QCOMPARE(operators::count(db.main()), 1);
        QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")), 0);
    }
}

// The second desk renames the operator while the save's password dialog is open.
void TestOperators::screenSaveFromStaleList()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), password::hash(QStringLiteral("1")));
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    Dataset *list = db.data()->quserk;
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
    form.DBGrid1CellClick(list->currentRow());
    // spSkinButton2 opens modify mode on the clicked zs.
    form.spSkinButton2->click();
    QCOMPARE(form.mode(), Tuserfm::Mode::Modify);
    form.DBEdit2->setFocus();
    // A typed key marks the row changed, then setText puts in the full name.
    QTest::keyClicks(form.DBEdit2, QStringLiteral("x"));
    form.DBEdit2->setText(QStringLiteral("张老三"));
    QVERIFY(form.isPending());
    auto other = db.secondDesk();
    // B renames zs while the password dialog is open, then the dialog is confirmed with 9, so A's
    // save comes after the rename.
    desk.dialogHandler = [&](QDialog *dialog) {
        operators::rename(other->main(), other->dialect(), operators::stored(other->main(), QStringLiteral("zs")),
                          QStringLiteral("张三丰"));
        return typeAndConfirm({QStringLiteral("9")})(dialog);
    };
    form.spSkinButton5->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral(
                               "用户“zs”已被其他收费台修改或删除，本次修改没有保存！请看重新列出的用户后再改。")});
    const operators::Listed stored = operators::stored(db.main(), QStringLiteral("zs"));
    QCOMPARE(stored.name, QStringLiteral("张三丰"));
    // Neither A's name nor its password was written.
    QVERIFY(password::verify(stored.pd, QStringLiteral("1")));
    // The list shows what is stored now.
    QCOMPARE(form.mode(), Tuserfm::Mode::Browse);
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
    QCOMPARE(form.DBEdit2->text(), QStringLiteral("张三丰"));

    // Saved again from the list as it is now, the change is written.
    desk.clear();
    desk.dialogHandler = typeAndConfirm({QStringLiteral("9")});
    // A second try from the reread list, with the same steps, writes the change.
    form.spSkinButton2->click();
    form.DBEdit2->setFocus();
    QTest::keyClicks(form.DBEdit2, QStringLiteral("x"));
    form.DBEdit2->setText(QStringLiteral("张老三"));
    form.spSkinButton5->click();
    QVERIFY2(desk.texts().isEmpty(), qPrintable(desk.texts().join(';')));
    QCOMPARE(operators::stored(db.main(), QStringLiteral("zs")).name, QStringLiteral("张老三"));
}

// The second desk gives the operator another code while the rename dialog is open.
void TestOperators::screenRenameOfChangedCode()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), password::hash(QStringLiteral("1")));
    FakeDesktop desk;
    Tuserfm form(*db.data());
    form.show();
    form.Timer1Timer();
    Dataset *list = db.data()->quserk;
    QVERIFY(list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
    auto other = db.secondDesk();
    // B moves zs to zs2 inside the dialog, before the new name is confirmed.
    desk.dialogHandler = [&](QDialog *dialog) {
        operators::update(other->main(), other->dialect(), operators::stored(other->main(), QStringLiteral("zs")),
                          {QStringLiteral("zs2"), QStringLiteral("张三"), QStringLiteral("05")}, QStringLiteral("1"));
        auto *rename = qobject_cast<TFormxgxm *>(dialog);
        rename->Edit2->setText(QStringLiteral("张老三"));
        rename->BitBtn1->click();
        return rename->result();
    };
    form.BitBtn8->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral(
                               "用户“zs”已被其他收费台修改或删除，本次修改没有保存！请看重新列出的用户后再改。")});
    // The new name went nowhere, to zs2 neither.
    QCOMPARE(sql::number(db.main(), QStringLiteral("select count(*) from userk where loginuser='张老三'")), 0.0);
    QCOMPARE(operators::stored(db.main(), QStringLiteral("zs2")).name, QStringLiteral("张三"));
    // The list was reread and no longer holds zs.
    QVERIFY(!list->locate(QStringLiteral("dm"), QStringLiteral("zs")));
}

// Another desk sets a new password between this desk's check of the old one and its write.
void TestOperators::passwordChangeOverAnotherDesksChange()
{
    EXAMDESK_FRESH_DATABASES(db);
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), password::hash(QStringLiteral("1")));
    auto other = db.secondDesk();
    bool acted = false;
    // The hook runs between the check of the old password and the write; here desk B changes the
    // password to 2 inside it.
    operators::setBeforePasswordWriteHook([&] {
        // The other desk's own change passes the hook too.
        if (std::exchange(acted, true))
            return;
        QVERIFY(
            operators::changePassword(other->main(), QStringLiteral("zs"), QStringLiteral("1"), QStringLiteral("2")));
    });
    const bool changed = operators::changePassword(db.main(), QStringLiteral("zs"), QStringLiteral("1"),
                                                   QStringLiteral("3"));
    // Cleared so later tests run without the hook.
    operators::setBeforePasswordWriteHook({});
    // A's change is refused, and B's password 2 stays.
    QVERIFY(!changed);
    QVERIFY(password::verify(storedPassword(db.main(), QStringLiteral("zs")), QStringLiteral("2")));
}

// Desks A and B both list the last two operators; B deletes one, then A the other: A's
// delete is refused and one operator stays to log in with.
void TestOperators::lastTwoOperatorsDeletedAtTwoDesks()
{
    EXAMDESK_FRESH_DATABASES(db);
    // Empties userk so zs and ls are the only two operators.
    sql::exec(db.main(), QStringLiteral("delete from userk"));
    addPlain(db.main(), QStringLiteral("zs"), QStringLiteral("05"), password::hash(QStringLiteral("1")));
    addPlain(db.main(), QStringLiteral("ls"), QStringLiteral("06"), password::hash(QStringLiteral("1")));
    const operators::Listed zs = listedOf(db.main(), QStringLiteral("zs"));
    const operators::Listed ls = listedOf(db.main(), QStringLiteral("ls"));
    {
        auto other = db.secondDesk();
        // B deletes ls from its own list.
        operators::remove(other->main(), other->dialect(), ls);
    }
    try {
        // A's delete of zs would leave no operator, so it is refused although A's list showed two.
        operators::remove(db.main(), db.data()->dialect(), zs);
        QFAIL("the last operator was deleted");
    } catch (const operators::Refused &e) {
        QCOMPARE(e.message(), QStringLiteral("系统至少要有一条用户登录记录!"));
    }
    QCOMPARE(operators::count(db.main()), 1);
    // zs stays with the name A listed.
    QCOMPARE(operators::stored(db.main(), QStringLiteral("zs")).name, zs.name);
}

QTEST_MAIN(TestOperators)
#include "test_operators.moc"
