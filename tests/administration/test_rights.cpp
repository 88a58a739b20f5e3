/*
 * Exercises the rights:: functions, the Tyhsqglfm rights screen and applyRights, which turns
 * granted entry names into enabled or disabled menu actions. Each database test seeds operators
 * into userk with addOperator, then grants or withdraws rights either directly or by driving the
 * form's lists and buttons. It reads the outcome back with rightsOf as a sorted list of yhqxb
 * funcename values. A FakeDesktop collects the message texts the form shows, so refusals are
 * checked word for word. The stale-operator cases change zs on a second desk between reading and
 * writing, and expect rights::Changed with every yhqxb row left as it was.
 */
#include "administration/rights.h"
#include "administration/yhsqglfm.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"

#include "app/loginfm.h"
#include "data/dbhouse.h"
#include "platform/db/sql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolTip>
#include <QPushButton>
#include <QtTest>

namespace {

// The rights of code as "name" texts, sorted.
QStringList rightsOf(const QSqlDatabase &db, const QString &code)
{
    QStringList names;
    QSqlQuery q = sql::exec(db, QStringLiteral("select funcename from yhqxb where loginuser=:c"),
                            {{QStringLiteral(":c"), code}});
    while (q.next())
        names << sql::toText(q.value(0));
    // The query has no order by, so sorting here makes the comparisons independent of the order
    // the engine returns rows in.
    names.sort();
    return names;
}

// Writes straight to userk through sql::exec with pd '1' and no yhqxb rows, so tests can seed
// codes with blanks or codes that collide after trimming. The userid is the code's first two
// characters: "zs" and "zs2" both give "zs".
void addOperator(const QSqlDatabase &db, const QString &code, const QString &name)
{
    sql::exec(db, QStringLiteral("insert into userk (dm, loginuser, pd, userid) values (:dm, :n, '1', :id)"),
              {{QStringLiteral(":dm"), code}, {QStringLiteral(":n"), name}, {QStringLiteral(":id"), code.left(2)}});
}

// Takes the list by value and returns it sorted, so expected lists in data rows can be written in
// any order and still match rightsOf.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Each private slot is one test; a slot with a _data sibling runs once for each row that sibling
// adds.
class TestRights : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void isProtected_data();
    void isProtected();
    void grants_data();
    void grants();
    void grantAllWithEmptyCatalogue();
    void operatorNameIsFirstByPrefix();

    void screenGrantsAndWithdraws();
    void screenTrimsFirstOperatorCode();
    void screenNamesTrimCollision();
    void grantAppliesAtNextLogin();
    void withdrawingAllClosesEveryItem();
    void screenRefusals();

    void writeForStaleOperator_data();
    void writeForStaleOperator();
    void screenGrantToChangedCode();
};

// These rows show that the check trims blanks and accepts only the all-lower and all-upper
// spellings. " admin " and "ADMIN" are protected, while "Admin" is not.
void TestRights::isProtected_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("protectedCode");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("ADMIN") << "ADMIN" << true;
    QTest::newRow("blanks around") << " admin " << true;
    QTest::newRow("mixed case") << "Admin" << false;
    QTest::newRow("other") << "zs" << false;
}

void TestRights::isProtected()
{
    QFETCH(QString, code);
    QFETCH(bool, protectedCode);
    QCOMPARE(rights::isProtected(code), protectedCode);
}

// Each row is a sequence of steps applied to operator zs, paired with the sorted funcename list zs
// must end with. Besides menu: and item:, a step can be revoke:<name>, which withdraws zs's row of
// that name, or revokeall.
void TestRights::grants_data()
{
    QTest::addColumn<QStringList>("steps"); // menu:<name>, item:<menu>/<item>, all
    QTest::addColumn<QStringList>("expected");

    // Granting m_sjtj writes the menu row and one row for each of its five items.
    const QStringList sjtj{"m_sjtj", "N12", "N13", "N15", "N2", "N6"};
    QTest::newRow("a top menu with its items") << QStringList{"menu:m_sjtj"} << sjtj;
    // A second grant of the same menu must not duplicate rows, so the expected list equals the
    // single-grant list.
    QTest::newRow("the same top menu twice") << QStringList{"menu:m_sjtj", "menu:m_sjtj"} << sjtj;
    // Granting item s_csh also writes its top menu m_xtwh, but not the sibling s_sjbf.
    QTest::newRow("an item brings its top menu") << QStringList{"item:m_xtwh/s_csh"} << QStringList{"m_xtwh", "s_csh"};
    // The menu already brought s_csh and s_sjbf, so granting s_csh twice more adds nothing.
    QTest::newRow("an item twice after its menu")
        << QStringList{"menu:m_xtwh", "item:m_xtwh/s_csh", "item:m_xtwh/s_csh"}
        << QStringList{"m_xtwh", "s_csh", "s_sjbf"};
    // Withdrawing the top-menu row leaves its item rows behind.
    QTest::newRow("withdraw a top menu keeps its items")
        << QStringList{"menu:m_xtwh", "revoke:m_xtwh"} << QStringList{"s_csh", "s_sjbf"};
    QTest::newRow("withdraw all") << QStringList{"menu:m_xtwh", "revokeall"} << QStringList{};
}

void TestRights::grants()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    EXAMDESK_FRESH_DATABASES(db);
    const QString code = QStringLiteral("zs");
    addOperator(db.main(), code, QStringLiteral("张三"));
    // Rows another operator holds, also one coded K, stay as they are.
    addOperator(db.main(), QStringLiteral("K"), QStringLiteral("柯"));
    // Gives K the rows N25 and m_rccl; they are compared again at the end to show that zs's steps
    // and grantAll never touch another code.
    rights::grantItem(db.main(), QStringLiteral("K"), QStringLiteral("m_rccl"), QStringLiteral("N25"));
    // Admin's list is the reference for the whole catalogue. grantAll for zs must later produce
    // exactly this list.
    const QStringList adminBefore = rightsOf(db.main(), QStringLiteral("admin"));

    for (const QString &step : steps) {
        // section(':', 1) keeps everything after the first colon: "item:m_xtwh/s_csh" gives
        // "m_xtwh/s_csh", which is then split at '/'. For "revokeall" there is no colon, so arg is
        // empty and unused.
        const QString arg = step.section(QLatin1Char(':'), 1);
        // Each prefix includes its colon, so "revokeall" is not taken for a "revoke:" step.
        if (step.startsWith(QLatin1String("menu:")))
            rights::grantMenu(db.main(), code, arg);
        else if (step.startsWith(QLatin1String("item:")))
            rights::grantItem(db.main(), code, arg.section(QLatin1Char('/'), 0, 0), arg.section(QLatin1Char('/'), 1));
        else if (step.startsWith(QLatin1String("revoke:")))
            rights::revoke(db.main(),
                           sql::scalar(db.main(),
                                       QStringLiteral("select iid from yhqxb where loginuser=:c and funcename=:f"),
                                       {{QStringLiteral(":c"), code}, {QStringLiteral(":f"), arg}}),
                           code);
        else if (step == QLatin1String("revokeall"))
            rights::revokeAll(db.main(), code);
    }
    QCOMPARE(rightsOf(db.main(), code), sorted(expected));

    // Grant all then replaces them by the whole catalogue, once each.
    rights::grantAll(db.main(), code);
    // After any mix of earlier steps, grantAll leaves zs with admin's list exactly: nothing
    // missing and nothing twice.
    QCOMPARE(rightsOf(db.main(), code), adminBefore);
    // Both K's and admin's rows are unchanged, so grantAll writes only for the code it is given.
    QCOMPARE(rightsOf(db.main(), QStringLiteral("K")), (QStringList{"N25", "m_rccl"}));
    QCOMPARE(rightsOf(db.main(), QStringLiteral("admin")), adminBefore);
}

void TestRights::grantAllWithEmptyCatalogue()
{
    EXAMDESK_FRESH_DATABASES(db);
    // Emptying scd and fcd leaves the catalogue with no entries.
    sql::exec(db.main(), QStringLiteral("delete from scd"));
    sql::exec(db.main(), QStringLiteral("delete from fcd"));
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    // A hand-written N2 row gives grantAll something to remove. It is removed even though the
    // catalogue offers nothing to replace it.
    sql::exec(db.main(),
              QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values ('zs', 'N2', 'x')"));
    rights::grantAll(db.main(), QStringLiteral("zs"));
    QVERIFY(rightsOf(db.main(), QStringLiteral("zs")).isEmpty());
    // An entry the catalogue lacks is refused and writes nothing.
    QVERIFY_THROWS_EXCEPTION(sql::Error, rights::grantMenu(db.main(), QStringLiteral("zs"), QStringLiteral("m_xtwh")));
    // Checked after the throw, to show the refused grant wrote no row.
    QVERIFY(rightsOf(db.main(), QStringLiteral("zs")).isEmpty());
}

void TestRights::operatorNameIsFirstByPrefix()
{
    EXAMDESK_FRESH_DATABASES(db);
    // zs2 is inserted before zs. A lookup that returned the first row starting with the code would
    // therefore answer with the wrong name.
    addOperator(db.main(), QStringLiteral("zs2"), QStringLiteral("张三二"));
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    addOperator(db.main(), QStringLiteral("z_"), QStringLiteral("下划线"));
    QCOMPARE(rights::operatorName(*db.data(), QStringLiteral("zs")), QStringLiteral("张三"));
    // z_ yields only its own name. The underscore is not taken as a one-character wildcard that
    // could also reach zs or zs2.
    QCOMPARE(rights::operatorName(*db.data(), QStringLiteral("z_")), QStringLiteral("下划线"));
    // An unknown code gives an empty QString rather than throwing.
    QCOMPARE(rights::operatorName(*db.data(), QStringLiteral("nobody")), QString());
    // Matched regardless of case, as on every engine the centres use.
    QCOMPARE(rights::operatorName(*db.data(), QStringLiteral("ZS")), QStringLiteral("张三"));
}

void TestRights::screenGrantsAndWithdraws()
{
    EXAMDESK_FRESH_DATABASES(db);
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    FakeDesktop desk;
    Tyhsqglfm form(*db.data());
    form.show();
    // The combo lists the two operators in userk, and SB1 stays disabled until a list is entered.
    QCOMPARE(form.ComboBox1->count(), 2);
    QVERIFY(!form.SB1->isEnabled());
    // funk holds five top menus. After m_sjtj is located, subfunk holds five rows, matching the
    // five items grants_data gives m_sjtj.
    QCOMPARE(db.data()->funk->count(), 5);
    QVERIFY(db.data()->funk->locate(QStringLiteral("ownerename"), QStringLiteral("m_sjtj")));
    QCOMPARE(db.data()->subfunk->count(), 5);

    form.ComboBox1->setCurrentIndex(form.ComboBox1->findText(QStringLiteral("zs")));
    // The change handler is called explicitly after the index is set. It fills Edit1 with the
    // operator's name and opens yhgrant for that code, empty for this new operator.
    form.ComboBox1Change();
    QCOMPARE(form.Edit1->text(), QStringLiteral("张三"));
    QVERIFY(db.data()->yhgrant->isOpen());
    QCOMPARE(db.data()->yhgrant->count(), 0);

    // Entering the menu list enables SB1 and makes Menus the active list, so the click grants the
    // current funk row m_sjtj: the menu plus five items, six rows.
    form.Look1Enter();
    QVERIFY(form.SB1->isEnabled());
    QCOMPARE(form.activeList(), Tyhsqglfm::ActiveList::Menus);
    form.SB1->click();
    QCOMPARE(db.data()->yhgrant->count(), 6);

    // Granting item N2 through the item list leaves the count at six, because N2 came with its
    // menu.
    QVERIFY(db.data()->subfunk->locate(QStringLiteral("funcename"), QStringLiteral("N2")));
    form.look3Enter();
    form.SB1->click();
    QCOMPARE(db.data()->yhgrant->count(), 6);

    // Entering the granted list disables SB1 and enables SB3. SB3 then withdraws the located row
    // N6 from both yhgrant and the database.
    form.Look2Enter();
    QVERIFY(!form.SB1->isEnabled());
    QVERIFY(form.SB3->isEnabled());
    QVERIFY(db.data()->yhgrant->locate(QStringLiteral("funcename"), QStringLiteral("N6")));
    form.SB3->click();
    QCOMPARE(db.data()->yhgrant->count(), 5);
    QVERIFY(!rightsOf(db.main(), QStringLiteral("zs")).contains(QStringLiteral("N6")));

    // SB4 withdraws every right of zs and reports success in a single message.
    form.SB4->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("用户权限删除成功！")});
    QCOMPARE(db.data()->yhgrant->count(), 0);

    form.sb2->click(); // disabled while the granted list is active
    QCOMPARE(db.data()->yhgrant->count(), 0);
    // With the menu list active again, sb2 grants the whole catalogue of this fixture, 24 rows.
    form.Look1Enter();
    form.sb2->click();
    QCOMPARE(db.data()->yhgrant->count(), 24);

    // While the form is open, the tooltip base colour is (221, 26, 99). Closing the form restores
    // white and closes funk and yhgrant.
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(221, 26, 99));
    form.close();
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(Qt::white));
    QVERIFY(!db.data()->funk->isOpen());
    QVERIFY(!db.data()->yhgrant->isOpen());
}

void TestRights::screenTrimsFirstOperatorCode()
{
    EXAMDESK_FRESH_DATABASES(db);
    // Emptying userk leaves only the two operators added here, both with blanks in their codes.
    sql::exec(db.main(), QStringLiteral("delete from userk"));
    addOperator(db.main(), QStringLiteral(" zs "), QStringLiteral("张三"));
    addOperator(db.main(), QStringLiteral("ls "), QStringLiteral("李四"));
    // The right is granted under the code " zs " exactly as stored.
    rights::grantItem(db.main(), QStringLiteral(" zs "), QStringLiteral("m_xtwh"), QStringLiteral("s_csh"));
    FakeDesktop desk;
    Tyhsqglfm form(*db.data());
    form.show();
    // Opening the form shows no message. In the combo " zs " appears as "zs", while "ls " keeps
    // its trailing blank.
    QCOMPARE(desk.texts(), QStringList());
    QCOMPARE(sorted({form.ComboBox1->itemText(0), form.ComboBox1->itemText(1)}),
             sorted({QStringLiteral("zs"), QStringLiteral("ls ")}));
    // The rights follow the code, so the operator keeps them at the next login.
    QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")),
             (QStringList{QStringLiteral("m_xtwh"), QStringLiteral("s_csh")}));
    // Nothing is left under the old spelling.
    QCOMPARE(rightsOf(db.main(), QStringLiteral(" zs ")), QStringList());
    form.close();
}

// " zs " trimmed is "zs", which another operator holds: both stay, and the screen says so
// in words each time instead of showing the database's refusal.
void TestRights::screenNamesTrimCollision()
{
    EXAMDESK_FRESH_DATABASES(db);
    sql::exec(db.main(), QStringLiteral("delete from userk"));
    addOperator(db.main(), QStringLiteral(" zs "), QStringLiteral("张三"));
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三二"));
    rights::grantItem(db.main(), QStringLiteral(" zs "), QStringLiteral("m_xtwh"), QStringLiteral("s_csh"));
    FakeDesktop desk;
    // The form is opened twice, to show the collision message comes at every showing and that
    // nothing changed in between.
    for (int open = 0; open < 2; ++open) {
        desk.clear();
        Tyhsqglfm form(*db.data());
        form.show();
        // Exactly one plain box, which quotes both codes.
        QCOMPARE(desk.texts().size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Plain);
        QVERIFY(desk.lastText().contains(QStringLiteral("“ zs ”")));
        QVERIFY(desk.lastText().contains(QStringLiteral("“zs”")));
        QCOMPARE(form.ComboBox1->count(), 2);
        form.close();
    }
    // Neither code was trimmed: " zs " keeps its rights and "zs" gets none.
    QCOMPARE(rightsOf(db.main(), QStringLiteral(" zs ")),
             (QStringList{QStringLiteral("m_xtwh"), QStringLiteral("s_csh")}));
    QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")), QStringList());
}

void TestRights::grantAppliesAtNextLogin()
{
    EXAMDESK_FRESH_DATABASES(db);
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    FakeDesktop desk;
    Tyhsqglfm form(*db.data());
    form.show();
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findText(QStringLiteral("zs")));
    form.ComboBox1Change();
    QVERIFY(db.data()->funk->locate(QStringLiteral("ownerename"), QStringLiteral("m_xtwh")));
    QVERIFY(db.data()->subfunk->locate(QStringLiteral("funcename"), QStringLiteral("s_csh")));
    // With the item list active, SB1 grants only the located s_csh, with its top menu m_xtwh as
    // grants_data shows.
    form.look3Enter();
    form.SB1->click();
    form.close();

    // A menu shaped like the main window's: the QMenu's object name is the top-menu entry and each
    // action's object name is an item entry.
    QMenu xtwh;
    xtwh.setObjectName(QStringLiteral("m_xtwh"));
    QAction *csh = xtwh.addAction(QStringLiteral("系统初始化"));
    csh->setObjectName(QStringLiteral("s_csh"));
    QAction *sjbf = xtwh.addAction(QStringLiteral("数据备份和恢复"));
    sjbf->setObjectName(QStringLiteral("s_sjbf"));
    // The top menu starts disabled, to show that applyRights enables it.
    xtwh.menuAction()->setEnabled(false);
    QMenu help, exit;
    // help and exit have no object names and no actions.
    applyRights({&xtwh, &help, &exit}, grantedEntries(*db.data(), QStringLiteral("zs")));
    // The granted m_xtwh and s_csh are enabled; s_sjbf, never granted, is disabled.
    QVERIFY(xtwh.menuAction()->isEnabled());
    QVERIFY(csh->isEnabled());
    QVERIFY(!sjbf->isEnabled());
}

// "全部撤消" must not hand the operator the layout's items at the next login.
void TestRights::withdrawingAllClosesEveryItem()
{
    EXAMDESK_FRESH_DATABASES(db);
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    // zs starts with item N26 and, through it, its top menu m_rccl.
    rights::grantItem(db.main(), QStringLiteral("zs"), QStringLiteral("m_rccl"), QStringLiteral("N26"));
    FakeDesktop desk;
    Tyhsqglfm form(*db.data());
    form.show();
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findText(QStringLiteral("zs")));
    form.ComboBox1Change();
    // SB4 is pressed from the granted list, as the screen requires for withdrawals.
    form.Look2Enter();
    form.SB4->click();
    QCOMPARE(desk.lastText(), QStringLiteral("用户权限删除成功！"));
    form.close();

    // xtwh has no actions. help holds one action with no object name, so that action is not a
    // rights entry.
    QMenu rccl, xtwh, help;
    rccl.setObjectName(QStringLiteral("m_rccl"));
    QAction *recharge = rccl.addAction(QStringLiteral("体检卡充值"));
    recharge->setObjectName(QStringLiteral("N26"));
    QAction *issue = rccl.addAction(QStringLiteral("办卡登记"));
    issue->setObjectName(QStringLiteral("N25"));
    xtwh.setObjectName(QStringLiteral("m_xtwh"));
    QAction *exit = help.addAction(QStringLiteral("退出"));
    const QStringList granted = grantedEntries(*db.data(), QStringLiteral("zs"));
    // After the withdrawal, no entry is left for zs.
    QVERIFY(granted.isEmpty());
    applyRights({&rccl, &xtwh, &help}, granted);
    // With nothing granted, both named items of m_rccl are disabled, while the unnamed exit action
    // and the m_rccl menu action itself stay enabled.
    QVERIFY(!recharge->isEnabled());
    QVERIFY(!issue->isEnabled());
    QVERIFY(exit->isEnabled());
    QVERIFY(rccl.menuAction()->isEnabled());
}

void TestRights::screenRefusals()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    Tyhsqglfm form(*db.data());
    form.show();
    // Admin's count is kept to show that the refused writes below change nothing.
    const int adminRights = rightsOf(db.main(), QStringLiteral("admin")).size();

    // With no operator chosen, four actions each refuse. Double-clicking the menu list gives its
    // own message; withdrawing one, withdrawing all and granting all each give the empty-code
    // message. Entering the granted list adds no message.
    form.Look1DblClick();
    form.Look2Enter();
    form.SB3->click();
    form.SB4->click();
    form.sb2Click();
    QCOMPARE(desk.texts(), (QStringList{QStringLiteral("没有选择权限等级，操作无效!"), QStringLiteral("代号不能为空！"),
                                        QStringLiteral("代号不能为空！"), QStringLiteral("代号不能为空！")}));

    desk.clear();
    // For admin, SB3, a double-click on the granted list and SB4 each refuse with the same
    // message, three in all.
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findText(QStringLiteral("admin")));
    form.ComboBox1Change();
    form.Look2Enter();
    form.SB3->click();
    form.Look2DblClick();
    form.SB4->click();
    QCOMPARE(desk.texts(), QStringList(3, QStringLiteral("超级用户不能修改!")));
    QCOMPARE(rightsOf(db.main(), QStringLiteral("admin")).size(), adminRights);
}

// What the rights screen does for the operator it showed, after another desk changed it.
enum class ForShown { GrantMenu, GrantItem, GrantAll, RevokeAll, RevokeOne };
// NewCode moves zs and its rights to zs2. CodeGivenAgain also gives the freed code zs to a new
// operator. Rename changes only the name. RightRevoked withdraws N25, and RightRevokedAndGranted
// withdraws it and grants it again.
enum class Meanwhile { NewCode, CodeGivenAgain, Rename, RightRevoked, RightRevokedAndGranted, Nothing };

// Each row pairs a change made on the other desk with a write for the zs desk A still shows. It
// also gives the exact refusal text expected.
void TestRights::writeForStaleOperator_data()
{
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("refusal"); // empty: written

    const QString changed = QStringLiteral(
        "用户“zs”已被其他收费台修改或删除，权限没有改动！请关闭本窗口再打开，重新选择用户。");
    const QString rightGone = QStringLiteral("这项权限已被其他收费台收回或改动，没有改动！请看重新列出的权限。");
    // The enums travel through columns declared as int and are cast back in the test.
    const auto row = [](const char *name, Meanwhile m, ForShown w, const QString &refusal) {
        QTest::newRow(name) << int(m) << int(w) << refusal;
    };
    row("grant a menu to a changed code", Meanwhile::NewCode, ForShown::GrantMenu, changed);
    row("grant an item to a code given again", Meanwhile::CodeGivenAgain, ForShown::GrantItem, changed);
    row("grant all to a renamed operator", Meanwhile::Rename, ForShown::GrantAll, changed);
    row("grant all to a code given again", Meanwhile::CodeGivenAgain, ForShown::GrantAll, changed);
    row("withdraw all of a changed code", Meanwhile::NewCode, ForShown::RevokeAll, changed);
    // revoke gets the shown iid and code. After NewCode that row belongs to zs2, and the expected
    // refusal is the right-gone text, not the operator-changed one.
    row("withdraw one moved with its operator", Meanwhile::NewCode, ForShown::RevokeOne, rightGone);
    row("withdraw one already withdrawn", Meanwhile::RightRevoked, ForShown::RevokeOne, rightGone);
    // zs holds N25 again, yet revoking by the iid read earlier is still refused.
    row("withdraw one withdrawn and granted again", Meanwhile::RightRevokedAndGranted, ForShown::RevokeOne, rightGone);
    // With nothing changed, both writes go through.
    row("grant a menu, nothing changed", Meanwhile::Nothing, ForShown::GrantMenu, QString());
    row("withdraw one, nothing changed", Meanwhile::Nothing, ForShown::RevokeOne, QString());
}

void TestRights::writeForStaleOperator()
{
    QFETCH(int, meanwhile);
    QFETCH(int, write);
    QFETCH(QString, refusal);
    EXAMDESK_FRESH_DATABASES(db);
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    rights::grantItem(db.main(), QStringLiteral("zs"), QStringLiteral("m_rccl"), QStringLiteral("N25"));
    // Desk A's screen shows zs and its rights.
    const rights::Grantee shown = rights::grantee(db.main(), QStringLiteral("zs"));
    QCOMPARE(shown.name, QStringLiteral("张三"));
    // The iid of zs's N25 row as desk A saw it, used by RevokeOne and by the second desk's
    // withdrawals.
    const QVariant shownRight = sql::scalar(
        db.main(), QStringLiteral("select iid from yhqxb where loginuser='zs' and funcename='N25'"));

    {
        // The braces limit the second desk's lifetime to the changes it makes, before desk A
        // writes.
        auto other = db.secondDesk();
        const QSqlDatabase b = other->main();
        // Renames the code in userk and yhqxb inside one transaction, so the operator and its
        // rights move to zs2 together.
        const auto newCode = [&] {
            sql::Transaction t(b);
            sql::exec(b, QStringLiteral("update userk set dm='zs2' where dm='zs'"));
            sql::exec(b, QStringLiteral("update yhqxb set loginuser='zs2' where loginuser='zs'"));
            t.commit();
        };
        switch (Meanwhile(meanwhile)) {
        case Meanwhile::NewCode:
            newCode();
            break;
        case Meanwhile::CodeGivenAgain:
            newCode();
            addOperator(b, QStringLiteral("zs"), QStringLiteral("李四"));
            break;
        case Meanwhile::Rename:
            // userk.loginuser holds the operator's name, while yhqxb.loginuser holds the code.
            // This update therefore changes the name and leaves code zs in place.
            sql::exec(b, QStringLiteral("update userk set loginuser='张三丰' where dm='zs'"));
            break;
        case Meanwhile::RightRevoked:
            rights::revoke(b, shownRight, QStringLiteral("zs"));
            break;
        case Meanwhile::RightRevokedAndGranted:
            rights::revoke(b, shownRight, QStringLiteral("zs"));
            // Grants again through a grantee read on the second desk, so the new N25 row belongs
            // to zs as it stands there.
            rights::grantItem(b, other->dialect(), rights::grantee(b, QStringLiteral("zs")), QStringLiteral("m_rccl"),
                              QStringLiteral("N25"));
            break;
        case Meanwhile::Nothing:
            break;
        }
    }
    // Lists every yhqxb row as iid/loginuser/funcename in iid order. A refused write can then be
    // shown to leave the whole table untouched, not just zs's rows.
    const auto snapshot = [&] {
        QStringList rows;
        QSqlQuery q = sql::exec(db.main(), QStringLiteral("select iid, loginuser, funcename from yhqxb order by iid"));
        while (q.next())
            rows << sql::toText(q.value(0)) + QLatin1Char('/') + sql::toText(q.value(1)) + QLatin1Char('/')
                        + sql::toText(q.value(2));
        return rows;
    };
    const QStringList before = snapshot();

    QString refused;
    try {
        switch (ForShown(write)) {
        case ForShown::GrantMenu:
            rights::grantMenu(db.main(), db.data()->dialect(), shown, QStringLiteral("m_xtwh"));
            break;
        case ForShown::GrantItem:
            rights::grantItem(db.main(), db.data()->dialect(), shown, QStringLiteral("m_xtwh"),
                              QStringLiteral("s_csh"));
            break;
        case ForShown::GrantAll:
            rights::grantAll(db.main(), db.data()->dialect(), shown);
            break;
        case ForShown::RevokeAll:
            rights::revokeAll(db.main(), db.data()->dialect(), shown);
            break;
        case ForShown::RevokeOne:
            rights::revoke(db.main(), shownRight, shown.code);
            break;
        }
    } catch (const rights::Changed &e) {
        refused = e.message();
    }
    QCOMPARE(refused, refusal);
    // After a refusal the whole table must match the snapshot. Otherwise zs's result is checked.
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(), before);
    else if (ForShown(write) == ForShown::GrantMenu)
        QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")),
                 (QStringList{"N25", "m_rccl", "m_xtwh", "s_csh", "s_sjbf"}));
    else
        QCOMPARE(rightsOf(db.main(), QStringLiteral("zs")), QStringList{"m_rccl"});
}

// Another desk gives zs another code and the freed code to a new operator while the screen
// shows zs: the grant gives the new operator nothing.
void TestRights::screenGrantToChangedCode()
{
    EXAMDESK_FRESH_DATABASES(db);
    addOperator(db.main(), QStringLiteral("zs"), QStringLiteral("张三"));
    FakeDesktop desk;
    Tyhsqglfm form(*db.data());
    form.show();
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findText(QStringLiteral("zs")));
    form.ComboBox1Change();
    QCOMPARE(form.Edit1->text(), QStringLiteral("张三"));
    {
        auto other = db.secondDesk();
        const QSqlDatabase b = other->main();
        // Unlike newCode, the yhqxb rows are not moved, but zs has none yet.
        sql::exec(b, QStringLiteral("update userk set dm='zs2' where dm='zs'"));
        addOperator(b, QStringLiteral("zs"), QStringLiteral("李四"));
    }
    // Both SB1 and sb2 are tried after the change, and each is refused with the same text: two
    // boxes.
    form.Look1Enter();
    form.SB1->click();
    form.sb2->click();
    QCOMPARE(desk.texts(),
             QStringList(2, QStringLiteral(
                                "用户“zs”已被其他收费台修改或删除，权限没有改动！请关闭本窗口再打开，重新选择用户。")));
    // Neither the new zs nor zs2 received any right.
    QVERIFY(rightsOf(db.main(), QStringLiteral("zs")).isEmpty());
    QVERIFY(rightsOf(db.main(), QStringLiteral("zs2")).isEmpty());
}

// QTEST_MAIN creates the application object and runs every private slot of TestRights.
QTEST_MAIN(TestRights)
#include "test_rights.moc"
