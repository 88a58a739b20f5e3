#pragma once

#include <QString>
#include <QtGlobal>

class Tdbhouse;

// What the finance query screens do to the data: takings of a period, charged lines,
// recharges, card balances and the correction of a card's totals.
namespace finance {

// The takings of the exam sheets of a period, each rounded to cents.
struct Takings {
    double tjkje = 0.0; // card deductions, Σ kzkkje
    double xjje = 0.0;  // cash kept: cash tendered less change, Σ (xjje − zlje)
    double zje = 0.0;   // both
};

// The takings of the sheets dated from..to ("YYYY-MM-DD"; an empty end is open).
// Throws fieldvalue::InputError for a date that does not convert, sql::Error.
Takings sumTakings(Tdbhouse &data, const QString &from, const QString &to);

// Replaces the local result row of t_sftjb with the takings of from..to and the two
// date texts as typed, in one transaction, then opens qsfmxbd on it. qsfmxbd stays
// closed when a date does not convert or a statement fails (nothing is written then).
void storeTakings(Tdbhouse &data, const QString &from, const QString &to);

// Opens qkty on the charged lines of t_xhmxb dated from..to, both dates required:
// by sheet (item query: drq, xmmc, dj, sl, je) or by date (unit query: drq, tjkh, xm,
// xb, nl, dwmc, je), with the fields the screens show. Throws as sumTakings.
void openItemLines(Tdbhouse &data, const QString &from, const QString &to);
void openUnitLines(Tdbhouse &data, const QString &from, const QString &to);

// Opens qkty on the recharges whose card number or serial starts with search or whose
// holder's name holds it, dated from..to (an empty end is open), in date order and in
// the order they were entered within a day: czrq, tjkh, xm, czje. Throws as sumTakings.
void openRecharges(Tdbhouse &data, const QString &search, const QString &from, const QString &to);

// Opens qkty on the cards of every state whose number, serial or phone starts with
// search or whose holder's name holds it, ordered by number and serial: the fields the
// balance list shows (tjkh, kbh, xm, xb, nl, lxdh, zczje, zxhje, ye, lb) and iid, which its
// correction acts on. Throws sql::Error.
void openBalances(Tdbhouse &data, const QString &search);

// The totals of a card as the correction dialog was filled with them.
struct CardTotals {
    qint64 iid = 0; // the card
    QString tjkh;   // its number, for the messages
    double zczje = 0.0;
    double zxhje = 0.0;
};

// Overwrites the recharge and charge totals of card shown.iid with the amounts typed and
// sets its balance to their difference, in one transaction, when the card still holds the
// totals shown: checked by the statement that writes them. Both texts are checked first:
// fieldvalue::InputError, naming the total and its field (Edit3, Edit4), with nothing
// written, for one that is no amount of money (a number below 1,000,000,000 in size with
// at most two decimals). Returns false, changing nothing, when the card holds other totals
// by now or is gone. Throws sql::Error.
bool correctTotals(Tdbhouse &data, const CardTotals &shown, const QString &zczje, const QString &zxhje);
// What the operator is told when correctTotals() found other totals.
QString totalsChanged(const QString &tjkh);

} // namespace finance
