#pragma once

#include <QSqlDatabase>
#include <QString>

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

enum class Refusal { None, CodeEmpty, NameEmpty, IdEmpty, IdLength, IdTaken, SuperUserCode };
// The message shown for a refusal (empty for None).
QString refusalMessage(Refusal refusal);

// Checks an operator row before it is saved, in the order the screen reports them.
// originalCode: the stored code of the row being changed, or a null string when a new
// operator is added. The id must not be another operator's; the super user keeps its code.
Refusal check(const QSqlDatabase &db, const Operator &row, const QString &originalCode);

// Stores a new operator with the hash of password. Throws sql::Error (a code that is
// already taken among them).
void add(const QSqlDatabase &db, const Operator &row, const QString &password);
// Whether the operator logged in as actor may give the operator code a password without
// knowing the old one: the super user may for everyone, the others only for themselves.
bool maySetPasswordWithoutOld(const QString &actor, const QString &code);

// Rewrites the operator stored under originalCode, its password included; a changed code
// takes the operator's rights along. With passwordMustMatch, password must be the one
// stored (it then stays the operator's password); false, and nothing written, when it is
// not. One transaction; throws sql::Error, then nothing changed (also when no operator is
// stored under originalCode, or its password changed meanwhile).
bool update(const QSqlDatabase &db, const QString &originalCode, const Operator &row, const QString &password,
            bool passwordMustMatch = false);

int count(const QSqlDatabase &db);
// Deletes an operator and its rights in one transaction.
void remove(const QSqlDatabase &db, const QString &code);

// Replaces the password of code when oldPassword matches the stored one; false (and
// nothing written) when it does not or there is no such operator.
bool changePassword(const QSqlDatabase &db, const QString &code, const QString &oldPassword,
                    const QString &newPassword);

// Writes a new display name, as typed (empty too).
void rename(const QSqlDatabase &db, const QString &code, const QString &name);

} // namespace operators
