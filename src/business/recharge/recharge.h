#pragma once

#include "platform/text/usererror.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class Tdbhouse;

// What the recharge screens do to the data: the recharge list, the card lookup, recording
// a recharge and deleting one, each on the data module given.
namespace recharge {

// The state of a card that can take a recharge.
QString normalCardState();
// Shown when no card in state "正常" answers to the number, serial, name or phone.
QString noCardMessage();

struct ListSearch {
    QString nameOrPhone;  // found anywhere in the name or the phone
    QString cardOrSerial; // start of the card number or the serial; empty: every card
    QString from;         // first recharge date, "YYYY-MM-DD"; empty: no lower end
    QString to;           // last recharge date; empty: no upper end
};

// Opens qkty on the recharges found, ordered by card number, then date.
// Throws fieldvalue::InputError for a date that does not convert, sql::Error.
void openList(Tdbhouse &data, const ListSearch &search);

// The recharge as the form holds it (texts of its fields).
struct Entry {
    QString tjkh;
    QString kbh;
    QString czrq;
    QString xm;
    QString lxdh;
    QString kyye; // balance before, as the lookup showed it
    QString czje; // amount
    QString kxye; // balance after, as the form computed it
    QString bzsm;
    // The card the lookup found (its iid), which the recharge credits while it still holds
    // tjkh, kbh and xm as shown; 0: the one card with them.
    qint64 cardIid = 0;
};

// before + amount as a money text; false when either text is not a number.
bool balanceAfter(const QString &before, const QString &amount, QString *after);

// A recharge or a recharge delete that the input or the card does not allow; nothing was
// written.
class Refused : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// The refusal of the first required field that is empty; nothing when all are filled.
std::optional<Refused> missingField(const Entry &entry);

// Records a recharge: its row and the card's totals, in one transaction. The card is the
// one the lookup found (cardIid), which must still carry the number, serial and holder the
// form shows and be in state "正常", checked by the statement that credits it; the amount a
// number above 0 with at most two decimals, below 1,000,000,000. Throws Refused with the
// message for the operator (cardChanged() when the card no longer holds what was shown, or
// is gone; noCardMessage() when it is no longer "正常"), fieldvalue::InputError for a text
// that does not convert, both with nothing written, and sql::Error (rolled back).
void save(Tdbhouse &data, const Entry &entry);
// What the operator is told when the card looked up no longer holds what the form shows.
QString cardChanged(const Entry &entry);

// Test seam: called inside save's transaction once every field is checked, before the card
// is credited, so a test can let another desk act exactly there. An empty function switches
// it off.
void setBeforeWriteHook(std::function<void()> hook);

// Deletes one recharge and takes its amount, rounded to cents, back off its card, in one
// transaction. Returns false, changing nothing, when the recharge is no longer stored.
// Throws Refused, changing nothing, when the card's stored balance is below the amount
// (checked by the statement that takes it off). Throws sql::Error, changing nothing, when
// the amount reaches no card (its number was changed since).
bool remove(Tdbhouse &data, qint64 iid);
// What the operator is told when remove() no longer found the recharge.
QString removedElsewhere();

} // namespace recharge
