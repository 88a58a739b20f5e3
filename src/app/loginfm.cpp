/*
 * Logs an operator in and applies their rights to the main window's menus. logIn connects to the
 * host, saves it, and brings the schema up to date, calling a wait callback while another desk
 * upgrades. It then reads the operator by code, verifies the password, and turns a plain stored
 * password into a hash with a conditional update. grantedEntries and applyRights turn the rights
 * rows into enabled menu entries. The Tloginfm dialog gathers the host, code and password, calls
 * logIn under a wait cursor with UpgradeWait as the callback, and on success writes the status
 * panels and saves the code.
 */
#include "loginfm.h"
#include "ui_loginfm.h"

#include "application.h"
#include "data/dbhouse.h"
#include "formmain.h"
#include "data/global.h"
#include "data/password.h"

#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>

namespace {

// A function-local static, so the hook exists on first use. It starts empty, and nothing runs
// until setBeforeHashWriteHook installs one.
std::function<void()> &beforeHashWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

// Replaces the hook. Passing an empty function removes it.
void setBeforeHashWriteHook(std::function<void()> hook)
{
    beforeHashWriteHook() = std::move(hook);
}

// Only a connection failure becomes NoConnection. Other sql::Error exceptions reach the caller,
// which catches them. The host is saved as soon as the connection works, so a login that fails
// later still remembers it.
LoginResult logIn(Tdbhouse &data, TGlobal &settings, const QString &host, const QString &code, const QString &password,
                  QString *refusal, const schemaupgrade::Waiting &waiting)
{
    try {
        data.connectMain(host);
    } catch (const sql::Error &) {
        return LoginResult::NoConnection; // the form shows lastConnectionError()
    }
    settings.server_name = host;
    settings.saveAndReport();

    const schemaupgrade::Outcome upgrade = schemaupgrade::bringUpToDate(data.main(), data.dialect().engine(), waiting);
    if (!upgrade.ok) {
        if (refusal)
            *refusal = upgrade.message;
        return LoginResult::SchemaOutdated;
    }

    QString stored;
    {
        // The operator's fields are filled before the password is checked, so after WrongPassword
        // they still hold the operator that was found. If several rows match the code, only the
        // first is read.
        QSqlQuery q = sql::exec(data.main(),
                                QStringLiteral("select dm, pd, userid, loginuser from userk where dm=:tj1 "),
                                {{QStringLiteral(":tj1"), code}});
        if (!q.next())
            return LoginResult::UnknownUser;
        data.CurrentUserCode = sql::toText(q.value(0));
        stored = sql::toText(q.value(1));
        data.CurrentUserId = sql::toText(q.value(2));
        data.CurrentUserName = sql::toText(q.value(3));
        data.CurrentUserPassword = stored;
    }
    // verify sets plain when the stored value matched as plain text rather than as a hash.
    bool plain = false;
    if (!password::verify(stored, password, &plain))
        return LoginResult::WrongPassword;
    if (plain) {
        // A password from before hashing: store its hash now (the schema upgrade made room
        // for it), only over the plain password just checked. An error goes to the caller,
        // and the login fails with it.
        const QString hashed = password::hash(password);
        if (beforeHashWriteHook())
            beforeHashWriteHook()();
        // The update matches only while pd still holds the value just checked. Exactly one
        // affected row means the hash is now stored.
        if (sql::affected(data.main(), QStringLiteral("update userk set pd=:pd where dm=:dm and pd=:checked"),
                          {{QStringLiteral(":pd"), hashed},
                           {QStringLiteral(":dm"), data.CurrentUserCode},
                           {QStringLiteral(":checked"), stored}})
            == 1) {
            data.CurrentUserPassword = hashed;
        } else {
            // Another desk changed (or removed) the operator meanwhile: its change stands,
            // and the password typed must match what is stored now.
            QSqlQuery q = sql::exec(data.main(), QStringLiteral("select pd from userk where dm=:dm"),
                                    {{QStringLiteral(":dm"), data.CurrentUserCode}});
            if (!q.next())
                return LoginResult::UnknownUser;
            const QString now = sql::toText(q.value(0));
            // The recheck against the current value never rewrites it, even when it is plain.
            if (!password::verify(now, password, &plain))
                return LoginResult::WrongPassword;
            data.CurrentUserPassword = now;
        }
    }
    // This is the only place that sets LoginSucceeded to true.
    data.LoginSucceeded = true;
    return LoginResult::LoggedIn;
}

// Collects every funcename granted to the code. It is empty when the operator has no rights rows.
QStringList grantedEntries(Tdbhouse &data, const QString &userCode)
{
    QStringList granted;
    QSqlQuery q = sql::exec(data.main(), QStringLiteral("select funcename from yhqxb where loginuser= :tjq1"),
                            {{QStringLiteral(":tjq1"), userCode}});
    while (q.next())
        granted << sql::toText(q.value(0));
    return granted;
}

// With six menus, n is 6. The first loop disables the items of menus 0 to 3, but not those menus'
// own entries. The second loop enables the entry of any of those four menus that a grant names.
// The third loop covers menus 0 to 4, enabling named menu entries and named items. With fewer than
// three menus, no item is closed.
void applyRights(const QList<QMenu *> &topMenus, const QStringList &granted)
{
    const int n = int(topMenus.size());
    // The business items start closed also for an operator without any rights row, so
    // withdrawing every right never opens the layout's items again.
    for (int i = 0; i < n - 2; ++i) {
        for (QAction *item : topMenus[i]->actions())
            item->setEnabled(false);
    }
    for (const QString &entry : granted) {
        for (int i = 0; i < n - 2; ++i) {
            if (topMenus[i]->objectName() == entry)
                topMenus[i]->menuAction()->setEnabled(true);
        }
    }
    for (const QString &entry : granted) {
        for (int i = 0; i < n - 1; ++i) {
            if (topMenus[i]->objectName() == entry)
                topMenus[i]->menuAction()->setEnabled(true);
            for (QAction *item : topMenus[i]->actions()) {
                if (item->objectName() == entry)
                    item->setEnabled(true);
            }
        }
    }
}

namespace {

// While another desk upgrades the main database: shows how long this desk has waited, lets
// half a second pass and says whether to go on waiting ("不再等待" stops).
class UpgradeWait {
public:
    explicit UpgradeWait(QWidget *parent)
        : m_parent(parent)
    {}

    // The box is made on the first call and kept, so a cancel stays recorded and every later call
    // returns false at once without waiting. Range 0..0 shows a busy bar. Turning off auto-close
    // and auto-reset keeps wasCanceled true after a click.
    bool operator()(int seconds)
    {
        if (!m_box) {
            m_box = std::make_unique<QProgressDialog>(m_parent);
            m_box->setObjectName(QStringLiteral("upgradeWait"));
            m_box->setWindowTitle(QStringLiteral("用户登录"));
            m_box->setCancelButtonText(QStringLiteral("不再等待"));
            m_box->setRange(0, 0);
            m_box->setAutoClose(false);
            m_box->setAutoReset(false);
            m_box->setMinimumDuration(0);
            // The login dialog takes no second click while this one waits.
            m_box->setWindowModality(Qt::WindowModal);
        }
        m_box->setLabelText(
            QStringLiteral("另一台收费台正在升级主数据库，本台等它升级完就登录……\n已等待 %1 秒").arg(seconds));
        m_box->show();
        // The pause ends after half a second or at a cancel, whichever comes first. The timer has
        // pause as its context, so a timeout after pause has gone is dropped.
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        QObject::connect(m_box.get(), &QProgressDialog::canceled, &pause, &QEventLoop::quit);
        if (!m_box->wasCanceled()) {
            // The login's wait cursor would hide that "不再等待" can be clicked.
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            pause.exec();
            QGuiApplication::restoreOverrideCursor();
        }
        return !m_box->wasCanceled();
    }

private:
    QWidget *m_parent;
    std::unique_ptr<QProgressDialog> m_box;
};

} // namespace

// The flags give the dialog a title bar without a close button and keep it above other windows. It
// starts with no login.
Tloginfm::Tloginfm(Tdbhouse &data, TFormmain *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_data(data)
    , ui(std::make_unique<Ui::Tloginfm>())
    , m_owner(owner)
    , Timer1(new QTimer(this))
{
    loadArtwork();
    ui->setupUi(this);
    // The size the loaded form ends up with becomes fixed.
    setFixedSize(size());
    m_data.LoginSucceeded = false;
    // No button is a default button, so Enter is left to the edit filters below.
    for (QPushButton *b : {ui->spSkinButton3, ui->spSkinButton1, ui->BitBtn1, ui->BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tloginfm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tloginfm::BitBtn2Click);
    connect(ui->spSkinButton3, &QPushButton::clicked, this, &Tloginfm::spSkinButton3Click);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &Tloginfm::spSkinButton1Click);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &Tloginfm::Timer1Timer);
    // The timer stops on its first tick, so it works as one refocus on Edit1 half a second after
    // construction.
    Timer1->start();
}

Tloginfm::~Tloginfm() = default;

// The dialog is centred on the primary screen's available area, and its fields are refilled on
// every show.
void Tloginfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void Tloginfm::FormShow()
{
    ui->Edit1->setText(GlobalSettings->s_czy);
    ui->Edit3->setText(GlobalSettings->server_name);
    m_data.LoginSucceeded = false;
    ui->Edit1->setFocus();
}

void Tloginfm::Timer1Timer()
{
    Timer1->stop();
    ui->Edit1->setFocus();
}

void Tloginfm::keyPressEvent(QKeyEvent *event)
{
    // Only the buttons leave the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true consumes the key, so Enter never reaches the dialog's own handling.
bool Tloginfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui->Edit1 && Edit1KeyPress(key))
            return true;
        if (watched == ui->Edit2 && Edit2KeyPress(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter always stops here. It only moves to the password when a code was typed.
bool Tloginfm::Edit1KeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (!ui->Edit1->text().isEmpty())
        ui->Edit2->setFocus();
    return true;
}

// Enter logs in only when both the code and the password are filled, the same check the button
// repeats.
bool Tloginfm::Edit2KeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (!ui->Edit2->text().isEmpty() && !ui->Edit1->text().isEmpty())
        ui->BitBtn1->click();
    return true;
}

void Tloginfm::BitBtn1Click()
{
    const QString code = ui->Edit1->text();
    const QString typedPassword = ui->Edit2->text();
    if (typedPassword.isEmpty() || code.isEmpty()) {
        desktop::message(QStringLiteral("请输和用户名和密码"));
        ui->Edit1->setFocus();
        return;
    }
    // The host and the code go into the settings file, where a line break would write a
    // line of its own.
    for (QLineEdit *edit : {ui->Edit3, ui->Edit1}) {
        if (TGlobal::holdsControlCharacter(edit->text())) {
            desktop::message(TGlobal::controlCharacterMessage(edit == ui->Edit3 ? QStringLiteral("服务器电脑名称或IP")
                                                                                : QStringLiteral("用户代码")));
            edit->setFocus();
            return;
        }
    }
    LoginResult result;
    QString refusal;
    try {
        // The wait cursor and the upgrade box last until the try block ends, and both are gone
        // before any message appears.
        desktop::WaitCursor wait;
        UpgradeWait upgradeWait(this);
        result = logIn(m_data, *GlobalSettings, ui->Edit3->text(), code, typedPassword, &refusal,
                       [&upgradeWait](int seconds) { return upgradeWait(seconds); });
        // Rights are applied inside the try, so a query error there gets the same handling as one
        // from logIn.
        if (result == LoginResult::LoggedIn)
            ApplyRights();
    } catch (const sql::Error &e) {
        // logIn may already have set LoginSucceeded before ApplyRights threw, so it is cleared
        // again here.
        m_data.LoginSucceeded = false;
        showError(e);
        return;
    }
    switch (result) {
    // Without a connection, the program ends and the dialog is rejected.
    case LoginResult::NoConnection:
        desktop::message(QStringLiteral("SQL数据库连接不对！\n") + m_data.lastConnectionError());
        desktop::quit();
        done(QDialog::Rejected);
        return;
    case LoginResult::SchemaOutdated:
        // For the remaining failures the dialog stays open for another try.
        desktop::message(refusal);
        return;
    case LoginResult::UnknownUser:
        desktop::message(QStringLiteral("用户或密码输入不对！"));
        return;
    case LoginResult::WrongPassword:
        desktop::message(QStringLiteral("口令错误!,请核对后重新输入！"));
        return;
    case LoginResult::LoggedIn:
        break;
    }
    // Panels 1 and 3 are the empty panels the main window placed after the operator and date
    // captions.
    m_owner->setStatusText(1, m_data.CurrentUserName);
    m_owner->setStatusText(3, desktop::today().toString(QStringLiteral("yyyy-MM-dd")));
    // The code is saved only after a successful login.
    GlobalSettings->s_czy = code;
    GlobalSettings->saveAndReport();
    done(QDialog::Accepted);
}

void Tloginfm::BitBtn2Click()
{
    // The main window ends the program when nobody logged in.
    done(QDialog::Rejected);
}

// These two buttons repeat the login and cancel buttons through click().
void Tloginfm::spSkinButton3Click()
{
    ui->BitBtn1->click();
}

void Tloginfm::spSkinButton1Click()
{
    ui->BitBtn2->click();
}

// Uses the main window's menus and the code of the operator who just logged in.
void Tloginfm::ApplyRights()
{
    applyRights(m_owner->topMenus(), grantedEntries(m_data, m_data.CurrentUserCode));
}
