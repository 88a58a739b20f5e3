/*
 * Drives the main window TFormmain and the login dialog Tloginfm through start-up, settings saved
 * to the ini file, login messages and the menu items each login enables. It also covers the
 * buttons and items that open MDI screens, help, initialisation of business tables and how
 * uncaught exceptions reach message boxes. Helpers type into the login dialog by object name, seed
 * operators and rights, and read a key back from the ini file decoded from GBK. A FakeDesktop
 * records message texts, supplies answers and dialog results, and counts quit calls, so each test
 * asserts on what the operator would see.
 */
#include "administration/xtcsh.h"
#include "administration/zxbz.h"
#include "app/application.h"
#include "app/screens.h"
#include "data/dbhouse.h"
#include "app/formmain.h"
#include "data/global.h"
#include "app/loginfm.h"
#include "data/password.h"
#include "platform/db/sql.h"
#include "platform/text/gbk.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSqlQuery>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

namespace {

// A key's value as the settings file holds it now.
QByteArray fileContents(const QString &path)
{
    // Returns the file's raw bytes, or empty when it cannot be opened, so a test can show that a
    // failed save left the file byte for byte as it was.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Scans the ini file line by line for key=, strips one pair of surrounding double quotes and
// decodes the rest as GBK. A missing file and a missing key give different marker texts, so a
// failed compare shows which happened.
QString savedSetting(const QString &iniPath, const QByteArray &key)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        // Only a trimmed line that starts with the key and '=' matches, so section headers and
        // keys that merely begin alike are skipped; the first match wins.
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1);
        // strautopath="/srv/备份" gives /srv/备份. A value of a single quote character is shorter than
        // two and is kept as it is.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return gbk::decode(value);
    }
    return QStringLiteral("<no key>");
}

template <class T>
T *child(QObject *parent, const char *name)
{
    // qFatal ends the run when the name is missing, so callers can dereference the result without
    // checking.
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Fills the login dialog as an operator would, once it is shown, and presses "登录".
void typeLogin(Tloginfm &dialog, const QString &host, const QString &code, const QString &password)
{
    dialog.show();
    child<QLineEdit>(&dialog, "Edit3")->setText(host);
    child<QLineEdit>(&dialog, "Edit1")->setText(code);
    child<QLineEdit>(&dialog, "Edit2")->setText(password);
    child<QPushButton>(&dialog, "spSkinButton3")->click();
}

// Stores pd exactly as given, with an empty grant1 and userid 07, then writes one yhqxb row per
// right with funccname equal to the right's name. A plain pd lets the login test watch it being
// replaced by a hash.
void addOperator(const TestDatabases &db, const QString &code, const QString &storedPassword,
                 const QStringList &rights = {})
{
    sql::exec(db.main(), "insert into userk (dm, loginuser, pd, grant1, userid) values (:dm, :name, :pd, :g, :id)",
              {{":dm", code},
               {":name", QStringLiteral("收费员")},
               {":pd", storedPassword},
               {":g", sql::text("")},
               {":id", QStringLiteral("07")}});
    for (const QString &right : rights)
        sql::exec(db.main(), "insert into yhqxb (loginuser, funcename, funccname) values (:u, :f, :c)",
                  {{":u", code}, {":f", right}, {":c", right}});
}

// Items of the main menu by name (separators left out), with their enabled state.
QMap<QString, bool> menuStates(TFormmain &window)
{
    QMap<QString, bool> states;
    for (QMenu *menu : window.topMenus()) {
        for (QAction *item : menu->actions()) {
            // A QMap keyed by object name, so keys come out sorted and a repeated name keeps the
            // state of the last item seen.
            if (!item->isSeparator())
                states.insert(item->objectName(), item->isEnabled());
        }
    }
    return states;
}

QStringList enabledItems(TFormmain &window)
{
    QStringList names;
    const QMap<QString, bool> states = menuStates(window);
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (it.value())
            names << it.key();
    }
    names.sort();
    return names;
}

// The object names of every menu item the tests track, 22 in all. allBut subtracts from this list.
const char *const allItems[] = {"N14",       "N24",    "N29",   "N5", "N32", "N25", "N26", "N27",
                                "N28",       "N31",    "N2",    "N6", "N12", "N13", "N15", "s_xzczy",
                                "s_czysqgl", "s_sjbf", "s_csh", "N9", "N4",  "n22"};

// Returns the items of allItems not in left, sorted. For example, allBut({"N14"}) is the other 21.
QStringList allBut(const QStringList &left)
{
    QStringList names;
    for (const char *n : allItems) {
        if (!left.contains(QString::fromLatin1(n)))
            names << QString::fromLatin1(n);
    }
    names.sort();
    return names;
}

// A table and one column for each table initialisation must empty. One row is inserted through
// that column before the run.
const char *const emptiedTables[][2] = {
    {"t_czb", "tjkh"},  {"t_fkb", "tjkh"},  {"t_gsb", "mc"},     {"t_jcxmb", "tjmc"},
    {"t_jgsb", "mc"},   {"t_kwhb", "tjkh"}, {"t_tchzb", "tcmc"}, {"t_tcmxb", "tcmc"},
    {"t_xhhzb", "djh"}, {"t_xhmxb", "djh"}, {"jf_xhgmb", "djh"}, {"s_bjsfxmb", "xxmc"},
    {"s_sfhzb", "djh"}, {"s_sfmxb", "djh"}, {"s_xsb", "xsbh"},   {"x_tkb", "djh"},
};
// Tables initialisation must leave alone, seeded the same way.
const char *const keptTables[][2] = {
    {"jf_ygb", "ygxm"},
    {"s_fzb", "bz"},
    {"x_hkb", "zddh"},
    {"x_zyb", "zymc"},
};

// count(*) read as a double, compared with 0.0 and 1.0 in the tests.
double rows(const QSqlDatabase &db, const char *table)
{
    return sql::number(db, QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)));
}

// Any event sent to it runs doThrow, so an exception leaves from inside Qt's event delivery and
// the test can check what the application then shows.
class Thrower : public QObject {
public:
    std::function<void()> doThrow;
    bool event(QEvent *) override
    {
        doThrow();
        return true;
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void startWithoutLocalFile()
    {
        TestDatabases db(false);
        QVERIFY2(db.ok(), qPrintable(db.error()));
        // The local data file is removed before the window shows.
        QVERIFY(QFile::remove(db.folder() + "/dat/kvqdemo.db"));
        FakeDesktop fake;
        int loginDialogs = 0;
        // Counts login dialogs and rejects them; none may appear.
        fake.dialogHandler = [&](QDialog *) {
            ++loginDialogs;
            return int(QDialog::Rejected);
        };
        TFormmain window(*db.data());
        window.FormShow();
        // FormShow reports the missing local data in one box and asks to quit once, leaving Timer1
        // stopped. After 50 ms no login dialog has come, and the backup folder setting is still
        // empty.
        QCOMPARE(fake.texts(), QStringList{"bd_data error"});
        QCOMPARE(fake.quitCalls, 1);
        QVERIFY(!window.Timer1->isActive());
        QTest::qWait(50);
        QCOMPARE(loginDialogs, 0);
        QVERIFY(db.settings()->strautopath.isEmpty());
    }

    void startSavesSettings_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("defaulted");
        // An empty backup folder is set to backup under the data folder; a folder already set is
        // kept.
        QTest::newRow("empty backup folder") << QString() << true;
        QTest::newRow("backup folder kept") << QStringLiteral("/srv/备份") << false;
    }
    void startSavesSettings()
    {
        QFETCH(QString, before);
        QFETCH(bool, defaulted);
        EXAMDESK_FRESH_DATABASES(db);
        // Start-up begins with no connection open, and FormShow must open the local one.
        db.data()->disconnectAll();
        db.settings()->strautopath = before;
        db.settings()->strfdxr = QStringLiteral("Y");
        FakeDesktop fake;
        TFormmain window(*db.data());
        window.FormShow();
        QVERIFY(fake.texts().isEmpty());
        QVERIFY(db.data()->local().isOpen());
        const QString expected = defaulted ? db.folder() + "/backup" : before;
        QCOMPARE(db.settings()->strautopath, expected);
        QCOMPARE(savedSetting(db.iniPath(), "strautopath"), expected);
        // strfdxr reaches the file with the next save.
        QCOMPARE(db.settings()->strfdxr, QStringLiteral("N"));
        QCOMPARE(savedSetting(db.iniPath(), "strfdxr"), QStringLiteral("Y"));
        QVERIFY(db.settings()->SaveSettings());
        QCOMPARE(savedSetting(db.iniPath(), "strfdxr"), QStringLiteral("N"));
        // FormShow leaves a single-shot one-second timer running; loginFromTimer shows it bringing
        // up the login dialog.
        QVERIFY(window.Timer1->isActive());
        QVERIFY(window.Timer1->isSingleShot());
        QCOMPARE(window.Timer1->interval(), 1000);
    }

    // A value that cannot be written (a tab in it, as typed into the file) fails every save:
    // the start-up and the login each say so, naming the file, and go on.
    void failedSettingsSavesAreReported_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("start-up") << false;
        QTest::newRow("login: the host, then the operator") << true;
    }
    void failedSettingsSavesAreReported()
    {
        QFETCH(bool, login);
        EXAMDESK_FRESH_DATABASES(db);
        // Only the start-up case disconnects; the login case saves through the dialog instead.
        if (!login)
            db.data()->disconnectAll();
        // The file's bytes before any save, compared at the end to show that no failed save wrote
        // part of the file.
        const QByteArray before = fileContents(db.iniPath());
        db.settings()->s_gsdz = QStringLiteral("滨江路\t18号");
        FakeDesktop fake;
        TFormmain window(*db.data());
        if (login) {
            Tloginfm dialog(*db.data(), &window);
            typeLogin(dialog, db.settings()->server_name, QStringLiteral("admin"), QStringLiteral("1"));
            QVERIFY(db.data()->LoginSucceeded);
        } else {
            window.FormShow();
            QVERIFY(window.Timer1->isActive());
        }
        QVERIFY(db.settings()->saveErrorMessage().contains(QDir::toNativeSeparators(db.iniPath())));
        QVERIFY(db.settings()->saveErrorMessage().contains(QStringLiteral("s_gsdz")));
        // One error box at start-up and two at login (the host, then the operator), each with the
        // full save error text naming the file and key.
        QCOMPARE(fake.texts(), QStringList(login ? 2 : 1, db.settings()->saveErrorMessage()));
        for (const auto &box : fake.shown)
            QCOMPARE(box.kind, desktop::BoxKind::Error);
        QCOMPARE(fileContents(db.iniPath()), before);
    }

    void loginMessages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("no code") << ""
                                 << "1"
                                 << "请输和用户名和密码";
        QTest::newRow("no password") << "admin"
                                     << ""
                                     << "请输和用户名和密码";
        QTest::newRow("unknown code") << "nobody"
                                      << "1"
                                      << "用户或密码输入不对！";
        // The code is not trimmed: "admin " does not match admin's row.
        QTest::newRow("code with a blank the row lacks") << "admin "
                                                         << "1"
                                                         << "用户或密码输入不对！";
        QTest::newRow("wrong password") << "admin"
                                        << "2"
                                        << "口令错误!,请核对后重新输入！";
        // The password is not trimmed either: "1 " is a wrong password.
        QTest::newRow("password with a blank") << "admin"
                                               << "1 "
                                               << "口令错误!,请核对后重新输入！";
        QTest::newRow("right password") << "admin"
                                        << "1"
                                        << "";
        // The code goes into the settings file after a login, where it would write a line.
        QTest::newRow("code with a line break") << "admin\ndb_engine=sqlite"
                                                << "1" << QStringLiteral("用户代码不能含有换行符或其他控制字符！");
    }
    void loginMessages()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        const QString host = db.settings()->server_name;
        // The file first holds old-desk as host, so it shows whether this login saved the typed
        // host.
        db.settings()->server_name = QStringLiteral("old-desk");
        QVERIFY(db.settings()->SaveSettings());
        FakeDesktop fake;
        TFormmain window(*db.data());
        Tloginfm dialog(*db.data(), &window);
        typeLogin(dialog, host, code, password);

        QCOMPARE(fake.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(db.data()->LoginSucceeded, message.isEmpty());
        QCOMPARE(fake.quitCalls, 0);
        // The host is remembered once the connection stood, whatever the code and password.
        const bool connected = !code.isEmpty() && !password.isEmpty() && !TGlobal::holdsControlCharacter(code);
        QCOMPARE(savedSetting(db.iniPath(), "server_name"), connected ? host : QStringLiteral("old-desk"));
        QCOMPARE(dialog.result(), int(message.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        // On success the code is saved as s_czy and the status bar's fields 1 and 3 are filled.
        if (message.isEmpty()) {
            QCOMPARE(savedSetting(db.iniPath(), "s_czy"), code);
            QCOMPARE(window.statusText(1), QStringLiteral("系统管理员"));
            QCOMPARE(window.statusText(3), QStringLiteral("2024-03-15"));
        }
    }

    void loginKeepsCodeAsTypedAndHashesPlainPassword()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // A code with a trailing blank, a plain stored password abc and the single right N26.
        addOperator(db, QStringLiteral("op7 "), QStringLiteral("abc"), {QStringLiteral("N26")});
        FakeDesktop fake;
        TFormmain window(*db.data());
        Tloginfm dialog(*db.data(), &window);
        typeLogin(dialog, db.settings()->server_name, QStringLiteral("op7 "), QStringLiteral("abc"));

        QVERIFY2(fake.texts().isEmpty(), qPrintable(fake.texts().join('|')));
        QVERIFY(db.data()->LoginSucceeded);
        // The code is kept with its blank both in CurrentUserCode and in the saved s_czy.
        QCOMPARE(db.data()->CurrentUserCode, QStringLiteral("op7 "));
        QCOMPARE(db.data()->CurrentUserId, QStringLiteral("07"));
        QCOMPARE(db.data()->CurrentUserName, QStringLiteral("收费员"));
        QCOMPARE(db.settings()->s_czy, QStringLiteral("op7 "));
        QCOMPARE(savedSetting(db.iniPath(), "s_czy"), QStringLiteral("op7 "));
        // The plain pd was replaced by a hash at login. The hash verifies against abc and becomes
        // CurrentUserPassword.
        const QString stored = sql::toText(
            sql::scalar(db.main(), "select pd from userk where dm=:dm", {{":dm", "op7 "}}));
        QVERIFY(password::isHash(stored));
        QVERIFY(password::verify(stored, QStringLiteral("abc")));
        QCOMPARE(db.data()->CurrentUserPassword, stored);
        // The enabled items are the granted N26 plus N4, N9 and n22, which applyRights_data shows
        // are enabled with no rights at all.
        QCOMPARE(enabledItems(window), allBut({"N14", "N24", "N29", "N5", "N32", "N25", "N27", "N28", "N31", "N2", "N6",
                                               "N12", "N13", "N15", "s_xzczy", "s_czysqgl", "s_sjbf", "s_csh"}));
    }

    void enterKeys()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        Tloginfm dialog(*db.data(), &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *edit1 = child<QLineEdit>(&dialog, "Edit1");
        auto *edit2 = child<QLineEdit>(&dialog, "Edit2");
        // The dialog opens with admin in Edit1 and the saved host in Edit3.
        QCOMPARE(edit1->text(), QStringLiteral("admin"));
        QCOMPARE(child<QLineEdit>(&dialog, "Edit3")->text(), db.settings()->server_name);
        // Enter in an empty code stays there; with a code it goes on to the password.
        edit1->clear();
        edit1->setFocus();
        QTest::keyClick(edit1, Qt::Key_Return);
        QCOMPARE(dialog.focusWidget(), edit1);
        edit1->setText(QStringLiteral("admin"));
        QTest::keyClick(edit1, Qt::Key_Return);
        QCOMPARE(dialog.focusWidget(), edit2);
        // Enter in an empty password stays; with a password it logs in.
        QTest::keyClick(edit2, Qt::Key_Return);
        QVERIFY(fake.texts().isEmpty());
        QVERIFY(dialog.isVisible());
        // Escape does not close the dialog either.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        // Once a password is typed, Return logs in and hides the dialog.
        QTest::keyClicks(edit2, QStringLiteral("1"));
        QTest::keyClick(edit2, Qt::Key_Return);
        QVERIFY(db.data()->LoginSucceeded);
        QVERIFY(!dialog.isVisible());
    }

    void tabOrderAndFocusTimer()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        Tloginfm dialog(*db.data(), &window);
        auto *timer = child<QTimer>(&dialog, "Timer1");
        // The dialog's timer waits 500 ms.
        QCOMPARE(timer->interval(), 500);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *edit1 = child<QLineEdit>(&dialog, "Edit1");
        QCOMPARE(dialog.focusWidget(), edit1);
        // The two hidden buttons are passed over.
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            order << dialog.focusWidget()->objectName();
        }
        // Five Tabs go round from Edit1 through Edit2, the login button, spSkinButton1 and Edit3,
        // and back to Edit1.
        QCOMPARE(order, (QStringList{"Edit2", "spSkinButton3", "spSkinButton1", "Edit3", "Edit1"}));
        // The timer takes the focus back to the code once, whatever had it.
        QVERIFY(timer->isActive());
        child<QLineEdit>(&dialog, "Edit3")->setFocus();
        // The timer stops after firing once, and focus moved to Edit3 is back on Edit1.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 2000);
        QCOMPARE(dialog.focusWidget(), edit1);
        QVERIFY2(fake.texts().isEmpty(), qPrintable(fake.texts().join('|')));
    }

    // A host with a line break is refused before any connection, and the dialog stays.
    void loginRefusesHostWithLineBreak()
    {
        EXAMDESK_FRESH_DATABASES(db);
        const QString host = db.settings()->server_name;
        FakeDesktop fake;
        TFormmain window(*db.data());
        Tloginfm dialog(*db.data(), &window);
        typeLogin(dialog, host + QStringLiteral("\n[总部]"), QStringLiteral("admin"), QStringLiteral("1"));
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("服务器电脑名称或IP不能含有换行符或其他控制字符！")});
        QCOMPARE(fake.quitCalls, 0);
        QVERIFY(!db.data()->LoginSucceeded);
        // The setting keeps the earlier host, and a second try with the clean host succeeds on the
        // same dialog.
        QCOMPARE(db.settings()->server_name, host);
        fake.clear();
        typeLogin(dialog, host, QStringLiteral("admin"), QStringLiteral("1"));
        QVERIFY(db.data()->LoginSucceeded);
    }

    void loginFromTimer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("ends");
        // Exiting or an unreachable host ends the application; a successful login leaves it
        // running and connected.
        QTest::newRow("exit button") << "exit" << QStringList() << true;
        QTest::newRow("server not reached") << "bad host" << QStringList{"SQL数据库连接不对！"} << true;
        QTest::newRow("logged in") << "login" << QStringList() << false;
    }
    void loginFromTimer()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, messages);
        QFETCH(bool, ends);
        EXAMDESK_FRESH_DATABASES(db);
        db.data()->disconnectAll();
        const QString host = db.settings()->server_name;
        FakeDesktop fake;
        TFormmain window(*db.data());
        window.FormShow();
        // Acts on the login dialog when FakeDesktop hands it over and returns the dialog's result;
        // any other dialog is rejected.
        fake.dialogHandler = [&](QDialog *d) {
            auto *dialog = qobject_cast<Tloginfm *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            if (action == "exit") {
                child<QPushButton>(dialog, "spSkinButton1")->click();
            } else {
                typeLogin(*dialog, action == "login" ? host : QStringLiteral("no such host!"), "admin", "1");
            }
            return dialog->result();
        };
        // Waits up to three seconds for the single-shot timer to have fired and its login round to
        // end.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Timer1->isActive(), 3000);
        // The connection message names the endpoint and the reason beneath its first line.
        QStringList firstLines;
        for (const QString &text : fake.texts())
            firstLines << text.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(firstLines, messages);
        // The full message also names the host that could not be reached.
        if (action == "bad host")
            QVERIFY2(fake.lastText().contains("no such host!"), qPrintable(fake.lastText()));
        QCOMPARE(fake.quitCalls > 0, ends);
        QCOMPARE(db.data()->LoginSucceeded, !ends);
        QCOMPARE(db.data()->isMainConnected(), !ends);
        // A failed connection keeps the host saved before.
        if (action == "bad host")
            QCOMPARE(db.settings()->server_name, host);
    }

    void applyRights_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QStringList>("enabled");
        // Withdrawing every right closes every business item.
        QTest::newRow("no rows") << QStringList() << QStringList{"N4", "N9", "n22"};
        QTest::newRow("only N26") << QStringList{"N26"} << QStringList{"N26", "N4", "N9", "n22"};
        QTest::newRow("only s_csh") << QStringList{"s_csh"} << QStringList{"N4", "N9", "n22", "s_csh"};
        // A top-menu row alone enables none of m_rccl's items; N14 and s_xzczy are enabled by
        // their own rows.
        QTest::newRow("a top menu and items")
            << QStringList{"m_rccl", "N14", "s_xzczy"} << QStringList{"N14", "N4", "N9", "n22", "s_xzczy"};
    }
    void applyRights()
    {
        QFETCH(QStringList, rights);
        QFETCH(QStringList, enabled);
        EXAMDESK_FRESH_DATABASES(db);
        // op1's stored password is a hash of pw, so the login checks it as a hash.
        addOperator(db, QStringLiteral("op1"), password::hash(QStringLiteral("pw")), rights);
        FakeDesktop fake;
        TFormmain window(*db.data());
        Tloginfm dialog(*db.data(), &window);
        typeLogin(dialog, db.settings()->server_name, QStringLiteral("op1"), QStringLiteral("pw"));
        QVERIFY(db.data()->LoginSucceeded);
        enabled.sort();
        QCOMPARE(enabledItems(window), enabled);
        // Every top menu stays enabled, whatever the rights.
        for (QMenu *menu : window.topMenus())
            QVERIFY(menu->menuAction()->isEnabled());
        // s_sjbf is hidden, and the two fee buttons are not visible in the window.
        QVERIFY(!child<QAction>(&window, "s_sjbf")->isVisible());
        QVERIFY(!child<QPushButton>(&window, "BitBtn1")->isVisibleTo(&window));
        QVERIFY(!child<QPushButton>(&window, "BitBtn2")->isVisibleTo(&window));
    }

    void navigationButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("granted");
        // Each button is paired with the menu item whose enabled state gates it and with the
        // screen class it opens. Each pair runs with and without the right.
        const char *const buttons[][3] = {
            {"spSkinButton1", "N14", "TFormsfxmgl"}, {"spSkinButton13", "N24", "TFormtcgl"},
            {"spSkinButton5", "N29", "TFormkpkgl"},  {"spSkinButton6", "N5", "TFormygcx"},
            {"spSkinButton2", "N25", "TFormbkgl"},   {"spSkinButton3", "N26", "TFormczgl"},
            {"spSkinButton7", "N31", "Tformxhgl"},   {"spSkinButton4", "N2", "TFormsftj"},
            {"spSkinButton8", "N15", "TFormkyecx"}};
        for (const auto &b : buttons) {
            for (const bool granted : {false, true})
                QTest::addRow("%s %s right", b[0], granted ? "with" : "without")
                    << QString::fromLatin1(b[0]) << QString::fromLatin1(b[1]) << QString::fromLatin1(b[2]) << granted;
        }
    }
    void navigationButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, item);
        QFETCH(QString, form);
        QFETCH(bool, granted);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        // The support screen is opened first through N4, so each case shows whether the button
        // replaced it.
        child<QAction>(&window, "N4")->trigger();
        QPointer<TFormzxbz> support = openScreenOf<TFormzxbz>(QStringLiteral("TFormzxbz"));
        QVERIFY(support);
        // The right is given by setting the item's enabled state directly.
        window.findChild<QAction *>(item)->setEnabled(granted);
        window.findChild<QPushButton *>(button)->click();
        QCOMPARE(fake.texts(), granted ? QStringList() : QStringList{"您没有此操作权限"});
        // Without the right the open screen stays; with it the screen replaces it.
        QCOMPARE(bool(support), !granted);
        const auto subs = window.mdiArea()->subWindowList();
        QCOMPARE(subs.size(), 1);
        if (granted) {
            // A granted button opens its screen maximised, as the only subwindow.
            QCOMPARE(QString::fromLatin1(subs.first()->widget()->metaObject()->className()), form);
            QVERIFY(subs.first()->isMaximized());
        }
    }

    // The fee buttons below the panel are hidden, and open their screens without a rights check.
    void feeButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::newRow("BitBtn1") << "BitBtn1"
                                 << "TFormsfgl";
        QTest::newRow("BitBtn2") << "BitBtn2"
                                 << "TFormsfbjgl";
    }
    void feeButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, form);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        window.findChild<QPushButton *>(button)->click();
        const auto subs = window.mdiArea()->subWindowList();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(QString::fromLatin1(subs.first()->widget()->metaObject()->className()), form);
        QVERIFY(subs.first()->isMaximized());
        QVERIFY2(fake.texts().isEmpty(), qPrintable(fake.texts().join('|')));
    }

    void openingClosesTheOthers()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        QAction *csh = child<QAction>(&window, "s_csh");
        csh->setEnabled(true);
        csh->trigger();
        QPointer<TFormxtcsh> first = openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh"));
        QVERIFY(first);
        QVERIFY(first->parentWidget()->isMaximized());
        // Triggering the item again closes the first screen, so the QPointer becomes null, and
        // opens a fresh one in its place.
        csh->trigger();
        QVERIFY(!first);
        QVERIFY(openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh")));
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);

        // Opening another screen closes this one, leaving a single subwindow.
        child<QAction>(&window, "N4")->trigger();
        QVERIFY(!openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh")));
        QVERIFY(openScreenOf<TFormzxbz>(QStringLiteral("TFormzxbz")));
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QWidget *frame = openScreenOf<TFormzxbz>(QStringLiteral("TFormzxbz"))->parentWidget();
        // The support screen opens unmaximised at the top-left corner, unlike the others.
        QVERIFY(!frame->isMaximized());
        QCOMPARE(frame->pos(), QPoint(0, 0));

        // A class name that is not in the screen table opens nothing and leaves the open one alone.
        QVERIFY(!window.openScreen(QStringLiteral("TFormnotyet")));
        QVERIFY(openScreenOf<TFormzxbz>(QStringLiteral("TFormzxbz")));
        QVERIFY(fake.texts().isEmpty());
    }

    void menuItemsOpenTheirScreens_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        // Each menu item with the screen class it must open; only TFormzxbz opens unmaximised.
        const char *const items[][2] = {
            {"N14", "TFormsfxmgl"},     {"N24", "TFormtcgl"},    {"N29", "TFormkpkgl"},   {"N5", "TFormygcx"},
            {"N32", "TFormdybtgl"},     {"N25", "TFormbkgl"},    {"N26", "TFormczgl"},    {"N27", "TFormtjkjygl"},
            {"N28", "TFormtjkktgl"},    {"N31", "Tformxhgl"},    {"N2", "TFormsftj"},     {"N6", "Tformsfxmcx"},
            {"N12", "TFormdwtjgl"},     {"N13", "TFormczcx"},    {"N15", "TFormkyecx"},   {"s_xzczy", "Tuserfm"},
            {"s_czysqgl", "Tyhsqglfm"}, {"s_sjbf", "TFormxtbf"}, {"s_csh", "TFormxtcsh"}, {"N4", "TFormzxbz"}};
        for (const auto &i : items)
            QTest::newRow(i[0]) << QString::fromLatin1(i[0]) << QString::fromLatin1(i[1]);
    }
    void menuItemsOpenTheirScreens()
    {
        QFETCH(QString, item);
        QFETCH(QString, form);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        QAction *action = window.findChild<QAction *>(item);
        action->setEnabled(true);
        action->trigger();
        const auto subs = window.mdiArea()->subWindowList();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(QString::fromLatin1(subs.first()->widget()->metaObject()->className()), form);
        QCOMPARE(subs.first()->isMaximized(), form != "TFormzxbz");
        QVERIFY2(fake.texts().isEmpty(), qPrintable(fake.texts().join('|')));
    }

    // Qt's own buttons and dialogs speak Chinese once the application has started.
    void qtTextsInChinese_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << "取消";
        QTest::newRow("ok") << int(QDialogButtonBox::Ok) << "确定";
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << "是(&Y)";
        QTest::newRow("no") << int(QDialogButtonBox::No) << "否(&N)";
    }
    void qtTextsInChinese()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        // Skipped where the zh_CN translation file is missing, since the expected texts come from
        // it.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
            QSKIP("Qt's zh_CN translations are not installed (qt6-translations-l10n)");
        const auto which = QDialogButtonBox::StandardButton(button);
        QDialogButtonBox box(which);
        QCOMPARE(box.button(which)->text(), text);
    }

    // F1 opens the help folder; where the desktop cannot, the operator is told where it is.
    void helpOpensFolder_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("opener");
        QTest::addColumn<QString>("message"); // with %1 for the folder
        QTest::newRow("opened") << true << true << QString();
        QTest::newRow("no program to open folders")
            << true << false << QStringLiteral("无法打开帮助文件夹（本机没有可以打开文件夹的程序）。帮助文件在：%1");
        QTest::newRow("no help folder") << false << true << QStringLiteral("没有找到帮助文件夹：%1");
    }
    void helpOpensFolder()
    {
        QFETCH(bool, folder);
        QFETCH(bool, opener);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        // The help folder is 操作说明 under the data folder, and it is created only in rows where it
        // should exist.
        const QString help = db.folder() + "/操作说明";
        if (folder)
            QVERIFY(QDir().mkpath(help));
        // A desktop that, like one without a file manager, cannot open the folder.
        struct Opener : FakeDesktop {
            bool opens = true;
            // Records the path through the base class, then reports failure when opens is false.
            bool openLocalPath(const QString &path) override { return FakeDesktop::openLocalPath(path) && opens; }
        } fake;
        fake.opens = opener;
        TFormmain window(*db.data());
        QAction *action = child<QAction>(&window, "N9");
        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F1));
        action->trigger();
        // The path is handed to the desktop only when the folder exists.
        QCOMPARE(fake.openedPaths, folder ? QStringList{help} : QStringList());
        QCOMPARE(fake.texts(), message.isEmpty() ? QStringList() : QStringList{message.arg(help)});
    }

    void initialisation_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("failing");
        // The operator answers no, yes, or yes with x_tkb dropped so that one statement fails.
        QTest::newRow("no") << false << false;
        QTest::newRow("yes") << true << false;
        QTest::newRow("a statement fails") << true << true;
    }
    void initialisation()
    {
        QFETCH(bool, answer);
        QFETCH(bool, failing);
        EXAMDESK_FRESH_DATABASES(db);
        for (const auto &t : emptiedTables)
            sql::exec(db.main(), QStringLiteral("insert into %1 (%2) values ('x')").arg(t[0], t[1]));
        for (const auto &t : keptTables)
            sql::exec(db.main(), QStringLiteral("insert into %1 (%2) values ('x')").arg(t[0], t[1]));
        // The local copy of t_xhmxb gets a row that must survive in every case.
        sql::exec(db.local(), "insert into t_xhmxb (xmmc) values ('x')");
        if (failing)
            QVERIFY(QSqlQuery(db.main()).exec("drop table x_tkb"));
        const double operators = rows(db.main(), "userk");
        const double rights = rows(db.main(), "yhqxb");

        FakeDesktop fake;
        // The single answer given to the confirmation question.
        fake.answers << answer;
        TFormmain window(*db.data());
        QAction *csh = child<QAction>(&window, "s_csh");
        csh->setEnabled(true);
        csh->trigger();
        QVERIFY(openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh")));
        child<QPushButton>(openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh")), "spSkinButton1")->click();

        // Tables are emptied only when the answer is yes and no statement fails. On a failure
        // every remaining table must still hold its row, so no deletion made before the failure is
        // kept.
        const bool emptied = answer && !failing;
        // One question box, plus a result box when the answer is yes: the success text, or an
        // error box naming x_tkb.
        QCOMPARE(fake.shown.size(), answer ? 2 : 1);
        QCOMPARE(fake.shown.at(0).kind, desktop::BoxKind::Question);
        QCOMPARE(fake.shown.at(0).text, QStringLiteral("您确定要初始化吗？"));
        if (emptied) {
            QCOMPARE(fake.lastText(), QStringLiteral("数据清除成功！"));
        } else if (failing) {
            QCOMPARE(fake.shown.last().kind, desktop::BoxKind::Error);
            QVERIFY(fake.lastText().contains("x_tkb"));
        }
        for (const auto &t : emptiedTables) {
            // x_tkb is skipped in the failing case because it was dropped.
            if (failing && QByteArray(t[0]) == "x_tkb")
                continue;
            QCOMPARE(rows(db.main(), t[0]), emptied ? 0.0 : 1.0);
        }
        for (const auto &t : keptTables)
            QCOMPARE(rows(db.main(), t[0]), 1.0);
        // Operators, rights and the local t_xhmxb are untouched in every case.
        QCOMPARE(rows(db.main(), "userk"), operators);
        QCOMPARE(rows(db.main(), "yhqxb"), rights);
        QCOMPARE(rows(db.local(), "t_xhmxb"), 1.0);
        if (emptied) {
            // After success the screen closes itself, possibly later, so QTRY waits for it;
            // otherwise a short wait shows it stays open.
            QTRY_VERIFY(window.mdiArea()->subWindowList().isEmpty());
            QVERIFY(!openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh")));
        } else {
            QTest::qWait(20);
            QVERIFY(openScreenOf<TFormxtcsh>(QStringLiteral("TFormxtcsh")));
            QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        }
    }

    void emptiesExactlyTheBusinessTables()
    {
        // initialisedTables must name exactly the emptiedTables tables, in the same order.
        QCOMPARE(initialisedTables(),
                 (QStringList{"t_czb", "t_fkb", "t_gsb", "t_jcxmb", "t_jgsb", "t_kwhb", "t_tchzb", "t_tcmxb", "t_xhhzb",
                              "t_xhmxb", "jf_xhgmb", "s_bjsfxmb", "s_sfhzb", "s_sfmxb", "s_xsb", "x_tkb"}));
    }

    // "自动升级" upgrades nothing: it says so at once and shows no progress.
    void updateSaysNothingIsUpgraded()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        child<QAction>(&window, "N4")->trigger();
        auto *support = openScreenOf<TFormzxbz>(QStringLiteral("TFormzxbz"));
        QVERIFY(support);
        // BitBtn6 shows one message, keeps the progress bar hidden and leaves BitBtn3 enabled.
        child<QPushButton>(support, "BitBtn6")->click();
        QCOMPARE(fake.texts(),
                 QStringList{QStringLiteral("本程序不能自动升级，什么也没有改动。新版本请向供应商索取。")});
        QVERIFY(child<QProgressBar>(support, "pg1")->isHidden());
        QVERIFY(child<QPushButton>(support, "BitBtn3")->isEnabled());
    }

    void uncaughtErrorIsShown_data()
    {
        // kind picks what Thrower throws, message is the text the box must show and box its
        // expected kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("box"); // desktop::BoxKind
        QTest::newRow("database error") << 0 << "relation \"t_fkb\" does not exist" << int(desktop::BoxKind::Error);
        QTest::newRow("standard exception") << 1 << "bad allocation" << int(desktop::BoxKind::Error);
        // A thrown int and a database error with empty text both show the same fallback text.
        QTest::newRow("anything else") << 2 << "未知错误" << int(desktop::BoxKind::Error);
        QTest::newRow("another error for the operator") << 3 << "文件写不进去。" << int(desktop::BoxKind::Error);
        // Only InputRefused with the Information box comes in an information box; every other case
        // shows an error box.
        QTest::newRow("a refusal, in its own box") << 4 << "这张卡已经停用。" << int(desktop::BoxKind::Information);
        QTest::newRow("database error without text") << 5 << "未知错误" << int(desktop::BoxKind::Error);
    }
    void uncaughtErrorIsShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, box);
        FakeDesktop fake;
        Thrower thrower;
        thrower.doThrow = [&] {
            if (kind == 0)
                throw sql::Error(message);
            if (kind == 1)
                throw std::runtime_error(message.toStdString());
            if (kind == 3)
                throw UserError(message);
            if (kind == 4)
                throw InputRefused(message, QString(), InputRefused::Box::Information);
            if (kind == 5)
                throw sql::Error(QString());
            throw 42;
        };
        QEvent event(QEvent::User);
        // sendEvent delivers at once through the application's notify, so the box is recorded
        // before it returns.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(fake.texts(), QStringList{message});
        QCOMPARE(int(fake.shown.at(0).kind), box);
    }

    void errorInAButtonHandlerIsShown()
    {
        FakeDesktop fake;
        QPushButton button(QStringLiteral("保存"));
        connect(&button, &QPushButton::clicked, [] { throw sql::Error(QStringLiteral("connection lost")); });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(fake.texts(), QStringList{"connection lost"});
        // A second click shows a second box, so reporting the first error did not stop the
        // button's later errors from being shown.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(fake.texts().size(), 2);
    }
};

int main(int argc, char *argv[])
{
    // ExamdeskApplication is built before the tests run, so they see its setup, such as the
    // Chinese Qt texts qtTextsInChinese checks.
    ExamdeskApplication app(argc, argv);
    TestMainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow.moc"
