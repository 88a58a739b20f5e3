#pragma once

#include "common/workbookimport.h"

#include <optional>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class Tdbhouse;

// The price list's single items (t_jcxmb rows of kind "非套餐"): what the item screens do
// to the data, apart from the windows. An item's name is its key: storing an item
// replaces every row of that name, of either kind.
namespace items {

inline const QString SingleItem = QStringLiteral("非套餐");

// Opens qsfxmcx: single items whose name or mnemonic contains search, by name.
void query(Tdbhouse &data, const QString &search);

// What a save did, or why it wrote nothing.
struct SaveResult {
    QString refusal;       // the message to show; empty when the item was stored
    bool replaced = false; // rows of that name were there before
    bool stored() const { return refusal.isEmpty(); }
};

// A price-list row as the list showed it. Every save replaces the rows of a name, so a row
// another desk saved or deleted since no longer has this iid.
struct Listed {
    QVariant iid;
    QString name;
};

// Stores an item as the edit dialog holds it: the name, the mnemonic shown and the price
// text. Refuses an empty name or price before writing, and throws fieldvalue::InputError
// for a price that is not a number; then replaces every row of that name in one
// transaction. A dialog filled from the list (shown) stores only while the row it showed is
// still stored, held locked until the commit; throws InputRefused, writing nothing, when it
// is not. Throws sql::Error.
SaveResult saveItem(const QSqlDatabase &db, const QString &name, const QString &mnemonic, const QString &priceText,
                    const std::optional<Listed> &shown = std::nullopt);

// Deletes the row the list showed; throws InputRefused when it is no longer stored.
void deleteItem(const QSqlDatabase &db, const Listed &shown);
// Deletes every single item; packages stay.
void deleteAllSingleItems(const QSqlDatabase &db);

// The price of an import row: a blank or non-numeric cell counts as 0.
double importedPrice(const QString &cell);
// Stores one row of an item workbook: column A the name, column B the price; the
// mnemonic comes from the name.
void importItemRow(const QSqlDatabase &db, const workbookimport::Row &row);

} // namespace items
