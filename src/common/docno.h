#pragma once

#include <QString>

class Tdbhouse;

// Document numbers: a prefix of the letters, today as YYMMDD and the operator id
// (CurrentUserId), then a sequence per day and operator id with leading zeros. The next
// number is computed from the largest stored one, not reserved: nothing is written.
// A database error, a stored sequence that is not a number and a day whose sequence is
// used up throw sql::Error.

// "TJ" + YYMMDD + id + four digits, the number of the next exam sheet (t_xhhzb.djh).
QString NextChargeDocNo(const Tdbhouse &data);
QString NextChargeDocNo(); // on dbhouse

// "HK" + YYMMDD + id + five digits, the number of the next repayment (x_hkb.zddh), after
// every number ever given (x_hkdh keeps those of reversed repayments).
QString NextRepaymentDocNo(const Tdbhouse &data);
QString NextRepaymentDocNo(); // on dbhouse
