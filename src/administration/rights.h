#pragma once

#include "platform/text/usererror.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Dialect;
class Tdbhouse;

// Rights of operators to the entries of the main menu (yhqxb), granted from the catalogue
// of top menus (fcd) and their items (scd). Each operator holds at most one row per entry.
namespace rights {

// An operator as the rights screen showed it when it was chosen. A write for it changes
// rights only while the operator stored under code still has the name and id shown.
struct Grantee {
    QString code;
    QString name;
    QString id;
};

// The operator or the right changed or went away since the screen showed it: nothing was
// written.
class Changed : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// The operator stored under code now (empty name and id when there is none).
Grantee grantee(const QSqlDatabase &db, const QString &code);

// Codes whose rights are never withdrawn: "admin" or "ADMIN" once trimmed.
bool isProtected(const QString &code);

// Rewrites the code of the first operator stored without leading and trailing blanks,
// its rights along with it, in one transaction. The other operators keep their codes.
// When the trimmed code is another operator's, nothing is written and the result names
// both codes (empty otherwise). Throws sql::Error.
QString trimFirstOperatorCode(const QSqlDatabase &db);
// Every operator code, in the order stored.
QStringList operatorCodes(const QSqlDatabase &db);
// The name of the first operator whose code begins with code.
QString operatorName(const Tdbhouse &data, const QString &code);

// Opens funk on the catalogue of top menus and subfunk on the items of its current one.
void openCatalogue(Tdbhouse &data);
// Reopens subfunk on the items of the top menu funk stands on (empty when none).
void showItemsOfCurrentMenu(Tdbhouse &data);
// Opens yhgrant on the rights of code.
void openGranted(Tdbhouse &data, const QString &code);

// The writes below hold the operator's row locked until they commit and throw Changed, writing
// nothing, when it no longer holds what the screen showed.
// Grants a top menu and every item of it. One transaction; throws sql::Error.
void grantMenu(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown, const QString &menu);
// Grants one item of a top menu together with the top menu. One transaction.
void grantItem(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown, const QString &menu,
               const QString &item);
void revokeAll(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown);
// Replaces the rights of the operator by the whole catalogue. One transaction.
void grantAll(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown);
// Withdraws one right: the yhqxb row of that iid while it is still code's; throws Changed
// when it is gone or now another operator's.
void revoke(const QSqlDatabase &db, const QVariant &iid, const QString &code);

// The same for the code as it stands, checking nothing: for a caller with no screen behind it.
void grantMenu(const QSqlDatabase &db, const QString &code, const QString &menu);
void grantItem(const QSqlDatabase &db, const QString &code, const QString &menu, const QString &item);
void revokeAll(const QSqlDatabase &db, const QString &code);
void grantAll(const QSqlDatabase &db, const QString &code);

} // namespace rights
