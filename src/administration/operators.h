#pragma once

#include "platform/text/usererror.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class Dialect;

// The operators of userk: checks and writes of the operator screen and its dialogs.
// Passwords are stored as hashes (password::hash); nothing here keeps a typed password.
namespace operators {

struct Operator {
    QString code; // dm, the login name
    QString name; // loginuser
    QString id;   // userid, two characters of every document number
};

// The super user's code as the delete compares it: exactly "admin" as stored.
bool isSuperUser(const QString &storedCode);
// The code as the code field and "修改" test it: "ADMIN" once trimmed and upper-cased.
bool looksLikeSuperUser(const QString &code);

// An operator row refused; field() is "code", "name" or "id".
class Refused : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// An operator row as the list showed it (dm, loginuser, userid and the stored password
// value). A write from the list changes the row stored under code only while it still
// holds these values.
struct Listed {
    QString code;
    QString name;
    QString id;
    QString pd;
};

// The row changed or went away since the list was read: nothing was written.
class Changed : public Refused {
public:
    using Refused::Refused;
};

// The refusal of a code another operator has; the screen says the same when a row with
// nothing changed is saved.
Refused codeTaken();

// Checks an operator row before it is saved, in the order the screen reports them; throws
// Refused. originalCode: the stored code of the row being changed, or a null string when a
// new operator is added. The id must not be another operator's; the super user keeps its code.
void check(const QSqlDatabase &db, const Operator &row, const QString &originalCode);

// Stores a new operator with the hash of password. Throws codeTaken() when the code is
// another operator's (the table's unique key decides), sql::Error otherwise.
void add(const QSqlDatabase &db, const Dialect &dialect, const Operator &row, const QString &password);
// Whether the operator logged in as actor may give the operator code a password without
// knowing the old one: the super user may for everyone, the others only for themselves.
bool maySetPasswordWithoutOld(const QString &actor, const QString &code);

// Rewrites the operator the list showed (shown), its password included; a changed code
// takes the operator's rights along. With passwordMustMatch, password must be the one
// stored (it then stays the operator's password); false, and nothing written, when it is
// not. One transaction, under the row's lock; throws Changed when the row stored under
// shown.code no longer holds the name, id and password listed (or is gone), codeTaken() for
// a code another operator has, sql::Error otherwise; nothing is changed then.
bool update(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown, const Operator &row,
            const QString &password, bool passwordMustMatch = false);

// The operator stored under code as a list read now would show it (empty fields when none).
Listed stored(const QSqlDatabase &db, const QString &code);

int count(const QSqlDatabase &db);
// Deletes the operator the list showed and its rights in one transaction; throws Changed,
// and deletes nothing, when the row stored under shown.code no longer holds the name and id
// listed (or is gone), and operators::Refused when it is the last operator.
void remove(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown);

// Replaces the password of code when oldPassword matches the stored one; false (and
// nothing written) when it does not, there is no such operator, or the stored password
// changed after it was checked.
bool changePassword(const QSqlDatabase &db, const QString &code, const QString &oldPassword,
                    const QString &newPassword);

// Runs hook (none: nothing) between the password change's check of the old password and its
// write, so a test can let another desk act there.
void setBeforePasswordWriteHook(std::function<void()> hook);

// Writes a new display name, as typed (empty too), into the operator the list showed; throws
// Changed, and writes nothing, when the row stored under shown.code no longer holds the
// name and id listed (or is gone).
void rename(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown, const QString &name);

} // namespace operators
