#pragma once

#include <QString>

#include <functional>
#include <optional>

class Dataset;
class Tdbhouse;

// What the exam charge list does to the data: searching the stored sheets, the lines of
// one sheet, preparing a stored sheet for modification, and deleting a sheet with the
// refund of its card deduction.
namespace chargelist {

struct Search {
    QString text; // start of card number, serial or phone, or part of the name
    QString from; // first exam date, "YYYY-MM-DD"; empty: no lower end
    QString to;   // last exam date; empty: no upper end
};

// Opens qtchz on the sheets found, ordered by sheet number, then qtcmx on the lines of
// its first row. Throws fieldvalue::InputError for a date that does not convert, sql::Error.
void search(Tdbhouse &data, const Search &search);

// Opens qtcmx on the lines of sheet djh, in the order they were stored.
void openLines(Tdbhouse &data, const QString &djh);

// A stored sheet header as the exam sheet form shows it: every value as text, dates as
// "YYYY-MM-DD", amounts as money texts.
struct StoredHeader {
    qint64 iid = 0; // what identifies this stored version of the sheet
    QString djh;
    QString drq;
    QString tjkh;
    QString kbh;
    QString xm;
    QString xb;
    QString nl;
    QString lxdh;
    QString dwmc;
    QString ysxm;
    QString bzsm;
    QString zje;
    QString jyje;
    QString kzkkje;
    QString kxje;
    QString xjje;
    QString zlje;
};

// The stored header iid (the row the list shows), or nothing when that sheet is no longer
// stored: deleted, or saved again under a new header.
std::optional<StoredHeader> storedHeader(Tdbhouse &data, qint64 iid);

// Prepares the stored sheet whose header is iid for modification: replaces the scratch lines
// of the local file with its stored lines, in their order, followed by blankLines empty
// lines carrying its number (one transaction), and returns its header. Returns nothing,
// leaving the scratch lines alone, when that sheet is no longer stored (deleted, or saved
// again, from another desk since the list was read), even if another sheet took its number.
std::optional<StoredHeader> prepareEdit(Tdbhouse &data, qint64 iid, int blankLines = 50);
// The same for the sheet stored under djh now, whichever that is (the desks' driver).
void prepareScratch(Tdbhouse &data, const QString &djh, int blankLines = 50);
// What the operator is told when prepareEdit() no longer found sheet djh.
QString openedElsewhere(const QString &djh);

// Deletes the stored sheet whose header is iid (the row the list shows) with its lines, and
// gives its stored card deduction, rounded to cents, back to its card, in one transaction.
// Returns false, changing nothing, when that sheet is no longer stored: deleted, or saved
// again under a new header, from another desk since the list was read. Throws sql::Error,
// changing nothing, when the deduction reaches no card (the card's number was changed).
// The card is locked before the sheet, as every path locks them.
bool remove(Tdbhouse &data, qint64 iid);
// Test seam: called inside remove's transaction once the card is locked, before the sheet
// is locked. An empty function switches it off.
void setCardLockedHook(std::function<void()> hook);
// What the operator is told when remove() no longer found sheet djh.
QString removedElsewhere(const QString &djh);

// The first row of list whose djh starts with prefix, ignoring case; -1 when none does.
int rowOfNumber(const Dataset &list, const QString &prefix);

} // namespace chargelist
