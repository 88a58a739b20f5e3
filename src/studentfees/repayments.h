#pragma once

#include "feedocs.h"
#include "platform/text/usererror.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class Dataset;
class TGlobal;
class Tdbhouse;

// What the arrears screens do to the data: the fee-document list with its totals, the
// lines and repayments of one document, recording and reversing a repayment, the receipt
// row and the remembered summary phrases, each on the data module given.
namespace repayments {

// The filter lists, their "所有" entry and the payee list are the fee-document screen's
// (feedocs::lookupList, feedocs::anyEntry, feedocs::payees).

// Opens qyskhz on the documents of every kind found (feedocs::openDocuments); the list is
// closed when the search is refused.
feedocs::Totals openDocuments(Tdbhouse &data, const feedocs::Search &search);

// Ticks the lines of the document that still have an outstanding amount.
void tickUnpaidLines(Tdbhouse &data, const QString &djh);
// Opens qyskcx on the document's lines and qhkmxcx on its repayments.
void openLinesAndRepayments(Tdbhouse &data, const QString &djh);

// Re-runs qyskhz and makes current the first document whose number begins with djh
// (letter case aside); the first row otherwise.
void reopenDocumentsAtCurrent(Tdbhouse &data, const QString &djh);

// The ticked lines of an open line list, in list order.
QList<qint64> tickedLineIds(const Dataset &lines);
// The outstanding amount of the ticked lines.
double tickedOutstanding(const Dataset &lines);

// A repayment as the entry form holds it (texts of its fields).
struct Entry {
    QString djh;    // document number
    QString xsxm;   // student name
    QString zyhhje; // document amount after discount, as shown
    QString zwsfje; // document outstanding amount, as shown
    QString zysfje; // document amount received, as shown
    QString lxdh;
    QString xsbh;
    QString zddh;            // repayment number
    QString hkje;            // amount of this repayment
    QString zy;              // summary
    QString djrq;            // registration date
    QString skr;             // payee
    bool renumbered = false; // set by save: the number shown was given meanwhile, zddh holds the new one
};

// A repayment or reversal refused before anything was written: message() is what the
// operator is shown, field() the Entry member it is about (empty: none).
class Refused : public InputRefused {
public:
    using InputRefused::InputRefused;
};

// Throws Refused for the first required field that is empty.
void checkRequired(const Entry &entry);

QString noAmountMessage();
// Shown when the document or a ticked line changed after the entry form opened.
QString changedMessage();
// Shown when the ticked lines belong to another document than the one repaid (the document
// row was moved without a click, so the line list is still the previous document's).
QString linesOfAnotherDocumentMessage();
// Shown when a reversal is refused because its record names another document's lines.
QString otherDocumentMessage();
// Shown when a reversal finds its record gone: another desk reversed it first.
QString reversedElsewhereMessage();
// Tells the operator the number a repayment was stored under instead of the one shown.
QString renumberedMessage(const QString &zddh);

// Records a repayment in one transaction, with the document locked: each ticked line that
// still owes something becomes fully paid, the document's received and outstanding amounts
// become the sums of its stored lines (rounded to cents), the x_hkb row is added with the
// ids of the lines it paid, what it paid on each line is kept in x_hkmx, and a new summary
// is remembered. The amount must still be what the ticked lines owe. The number is kept in
// x_hkdh so that it is never given again; a number another desk took meanwhile is replaced
// by the next free one (entry.zddh then holds it and entry.renumbered is set). Throws
// Refused, or fieldvalue::InputError for a text that does not convert, with nothing
// written (both name the Entry member where there is one); sql::Error (rolled back).
void save(Tdbhouse &data, Entry &entry, const QList<qint64> &lineIds);

// What a reversal did.
struct Reversal {
    bool done = false;    // false: the record was gone (another desk reversed it first)
    double amount = 0;    // the record's amount
    double givenBack = 0; // what its lines gave back
    // Reads as "reversed" where callers took a bool.
    operator bool() const { return done; }
    // Its lines held less than it paid: the operator is told (shortReversalMessage()).
    bool gaveBackLess() const { return done && givenBack < amount - 0.005; }
};
QString shortReversalMessage(const Reversal &reversal);

// Reverses one repayment in one transaction: its lines give back what it paid on them, the
// document's totals become the sums of its lines, the record goes. A line never gives back
// what live repayments stored after this one paid on it, so it may give back less than the
// record paid (then gaveBackLess()). A record stored before the amounts per line were kept
// gives back at most its amount, first on the lines whose payment date is its date, then
// on the others in the order it names them. Not done, with nothing changed, when the record
// is gone (another desk reversed it first); Refused (otherDocumentMessage(), nothing
// changed) when it names a line of another document.
Reversal reverse(Tdbhouse &data, qint64 iid);

// The receipt row of x_hkbdy on the local file, written from the entry form; qkdst is
// closed so that the report reads it again. Throws fieldvalue::InputError (nothing
// written) for a date or an amount that does not convert or that capitals cannot write.
void writeReceipt(Tdbhouse &data, const Entry &entry, const TGlobal &settings);

// Opens qzy on the phrases matching the pattern (a LIKE pattern whose typed text went through
// Dialect::literalPattern()), in text order.
void openPhrases(Tdbhouse &data, const QString &pattern);
void deletePhrase(Tdbhouse &data, qint64 iid);

} // namespace repayments
