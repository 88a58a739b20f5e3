#pragma once

#include "platform/db/sql.h"

#include <QString>

#include <functional>

class Tdbhouse;

// Document numbers: a prefix of the letters, today as YYMMDD and the operator id
// (CurrentUserId), then a sequence per day and operator id with leading zeros. The next
// number is computed from the largest stored one, not reserved: nothing is written.
// A database error, a stored sequence that is not a number and a day whose sequence is
// used up throw sql::Error.

// "TJ" + YYMMDD + id + four digits, the number of the next exam sheet (t_xhhzb.djh).
QString NextChargeDocNo(const Tdbhouse &data);

// "HK" + YYMMDD + id + five digits, the number of the next repayment (x_hkb.zddh), after
// every number ever given (x_hkdh keeps those of reversed repayments).
QString NextRepaymentDocNo(const Tdbhouse &data);

// The number a new document is stored under, looked up inside the transaction that stores
// it: the number the form showed (it was not reserved) while taken() finds no document
// holding it, else next(). An empty number is never used.
QString FreeDocNo(const QString &shown, const std::function<bool(const QString &)> &taken,
                  const std::function<QString()> &next);

// Attempts of one save while other desks keep taking the number it chose; each failed
// attempt means another document was stored, so this bounds only a runaway.
constexpr int DocNoAttempts = 100;

// Stores a new document under a free number: attempt(number) runs one whole save in its
// own transaction, taking FreeDocNo from the number given and leaving in it the number it
// tried. When it fails with a sql::Error for which clash(error, tried) holds (another desk
// stored that number between the look and the insert; the attempt was rolled back), it is
// run again from that number, DocNoAttempts times at most. Any other error ends it, and a
// link lost at the commit (which may have stored the document) is never repeated.
// Returns what the successful attempt returned.
template <typename Attempt, typename Clash>
auto StoreUnderFreeDocNo(QString number, Attempt attempt, Clash clash) -> decltype(attempt(number))
{
    for (int tried = 1;; ++tried) {
        QString used = number;
        try {
            return attempt(used);
        } catch (const sql::Error &e) {
            if (e.connectionLost() || tried >= DocNoAttempts || !clash(e, used))
                throw;
            number = used;
        }
    }
}
