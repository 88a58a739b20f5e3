#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Tdbhouse;

// Rights of operators to the entries of the main menu (yhqxb), granted from the catalogue
// of top menus (fcd) and their items (scd). Each operator holds at most one row per entry.
namespace rights {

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

// Grants a top menu and every item of it. One transaction; throws sql::Error.
void grantMenu(const QSqlDatabase &db, const QString &code, const QString &menu);
// Grants one item of a top menu together with the top menu. One transaction.
void grantItem(const QSqlDatabase &db, const QString &code, const QString &menu, const QString &item);
// Withdraws one right (the yhqxb row of that iid).
void revoke(const QSqlDatabase &db, const QVariant &iid);
void revokeAll(const QSqlDatabase &db, const QString &code);
// Replaces the rights of code by the whole catalogue. One transaction.
void grantAll(const QSqlDatabase &db, const QString &code);

} // namespace rights
