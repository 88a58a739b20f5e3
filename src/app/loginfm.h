#pragma once

#include "data/schemaupgrade.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QTimer;
class TFormmain;
class TGlobal;
class Tdbhouse;

namespace Ui {
class Tloginfm;
}

// What one login attempt came to (the connection, the schema, the code, the password).
enum class LoginResult { NoConnection, SchemaOutdated, UnknownUser, WrongPassword, LoggedIn };

// One attempt: connects adoacccon to host, remembers the host in the settings (saved),
// brings an older main database up to the current schema (schemaupgrade; while another desk
// upgrades it, waits through waiting), looks the code up in userk exactly as typed and
// checks the password. On success the login state of data is filled and LoginSucceeded set;
// a password still stored in plain text is replaced by its hash. SchemaOutdated: the upgrade
// did not run, or the login may not read the schema's version; *refusal says why and what to
// do. Throws sql::Error when the lookup fails.
LoginResult logIn(Tdbhouse &data, TGlobal &settings, const QString &host, const QString &code, const QString &password,
                  QString *refusal = nullptr, const schemaupgrade::Waiting &waiting = {});

// Tests: runs between the password's check and the write of its hash (a plain password only).
void setBeforeHashWriteHook(std::function<void()> hook);

// The menu entries granted to an operator (yhqxb.funcename of its rows).
QStringList grantedEntries(Tdbhouse &data, const QString &userCode);

// Applies granted entries to the top menus of the main menu, in menu order: the items of all
// but the last two menus are disabled, also when nothing is granted, and then exactly the
// granted items of all but the last menu are enabled. Visibility never changes.
void applyRights(const QList<QMenu *> &topMenus, const QStringList &granted);

// The login dialog, shown modally by the main window once per run.
class Tloginfm : public QDialog {
    Q_OBJECT
public:
    Tloginfm(Tdbhouse &data, TFormmain *owner);
    ~Tloginfm() override;

    // The logged-in operator's rights on the owner's main menu.
    void ApplyRights();

public slots:
    void FormShow();
    void Timer1Timer();
    void BitBtn1Click();
    void BitBtn2Click();
    void spSkinButton3Click();
    void spSkinButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Edit1KeyPress(int key);
    bool Edit2KeyPress(int key);

    Tdbhouse &m_data;
    std::unique_ptr<Ui::Tloginfm> ui;
    TFormmain *m_owner;
    QTimer *Timer1;
};
