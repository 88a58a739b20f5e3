#pragma once

#include "common/workbookimport.h"
#include "platform/text/usererror.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class Tdbhouse;

// Card stock (t_kwhb), issued cards (t_fkb) and their state: what the card screens do
// to the data, apart from the windows.
namespace cards {

inline const QString StateNormal = QStringLiteral("正常");
inline const QString StateDisabled = QStringLiteral("禁用");
inline const QString StateAll = QStringLiteral("所有");

// A refused input is thrown as InputRefused naming the field to focus by its column: tjkh the
// number, kbh the serial, bkrq the issue date (none for a number already issued).

// ---- Card stock ----

// Opens qkty: stock rows whose number or serial begins with search.
void queryStock(Tdbhouse &data, const QString &search);
// A new stock row, replacing any row with the same number; values stored as typed.
void addStockRow(const QSqlDatabase &db, const QString &tjkh, const QString &kbh);
// A stock row as a list showed it.
struct StockRow {
    QVariant iid;
    QString tjkh, kbh;
};
// Change or delete the listed row, when it still holds the number and serial shown: checked
// in the writing statement. Else throws InputRefused (another desk changed or deleted it)
// with nothing written.
void updateStockRow(const QSqlDatabase &db, const StockRow &shown, const QString &tjkh, const QString &kbh);
void deleteStockRow(const QSqlDatabase &db, const StockRow &shown);
void emptyStock(const QSqlDatabase &db);
// Stores one row of a stock workbook: column A the number, column B the serial.
void importStockRow(const QSqlDatabase &db, const workbookimport::Row &row);

// Opens qdcty: stock rows whose number or serial begins with text. Returns their count.
int lookupStock(Tdbhouse &data, const QString &text);

// ---- Issued cards ----

// Opens qbkcx: name or phone contains nameOrPhone, number or serial begins with number
// (when given), state equal to state unless it is empty or "所有".
void queryCards(Tdbhouse &data, const QString &nameOrPhone, const QString &number, const QString &state = QString());

// Units already used, in order, for the issue form's list.
QStringList unitNames(const QSqlDatabase &db);

// The holder's data as the issue and modify forms hold it; texts as typed.
struct CardFields {
    QString tjkh, kbh, xm, sfzh, lxdh, nl, xb, bkrq, dwmc, bzsm;
    bool operator==(const CardFields &) const = default;
};

// Stored sheets and recharges keep the card number they were written with, and their money
// goes back to the card carrying that number. So a number that any of them carries is never
// given to another card, and a card that has any keeps its number.

// Issues a card in state "正常": checks the fields and the number, then inserts.
void issueCard(const QSqlDatabase &db, const CardFields &card);
// The insert of an issue alone, in one transaction with the check that no stored sheet or
// recharge carries the number: a number that another desk issued meanwhile is refused by
// the unique key with the same message as the check.
void insertCard(const QSqlDatabase &db, const CardFields &card, const QDate &issued);

// The card changed or vanished since the modify form was filled: nothing was written, the
// list must be queried again.
class CardChanged : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// Writes the ten fields of card iid, in one transaction, when the card still holds the
// fields the form was filled with (shown), else throws CardChanged. A new number is refused
// when sheets or recharges carry the card's number, when another card carries the new one,
// or when sheets or recharges carry the new one.
void modifyCard(Tdbhouse &data, const QVariant &iid, const CardFields &shown, const CardFields &card);

// A card as a row of a card list showed it.
struct ListedCard {
    QVariant iid; // the card
    QString tjkh; // its number then
    QString lb;   // its state then
};
// Sets the state of card shown.iid when it still holds the number and state the row showed,
// checked by the statement that sets it; else throws CardChanged, changing nothing.
void setCardState(const QSqlDatabase &db, const ListedCard &shown, const QString &state);
// Sets the state of the card with number tjkh, whatever it holds.
void setCardState(const QSqlDatabase &db, const QString &tjkh, const QString &state);

} // namespace cards
