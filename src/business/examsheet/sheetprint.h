#pragma once

#include "business/examsheet/examsheet.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class TGlobal;
class Tdbhouse;

// Printing an exam sheet: its scratch lines split into print groups and copied, with the
// sheet's header, into the local print tables tb_khb and tb_mxb that the report reads.
namespace sheetprint {

// Lines printed on one sheet of paper; every group gets its own header row.
constexpr int linesPerGroup = 220;

// The header values checked and converted, ready to be written.
struct SheetHeader {
    QString djh;
    QDate drq;
    QString tjkh;
    QString xm;
    QString xb;
    QString nl;
    QString lxdh;
    double ztjje = 0;
    double jyje = 0;
    double kzkkje = 0;
    double kxje = 0;
    double xjje = 0;
    double zlje = 0;
    QString jedx; // the total in capital numerals
};

// Converts the sheet's texts; throws fieldvalue::InputError with the operator's message
// for a date or amount that does not convert, or a total the capitals cannot spell.
SheetHeader readSheet(const examsheet::Sheet &sheet);

// Names the print group of every scratch line of the local file: the line's djh + "_" + n,
// n = 1 for the first linesPerGroup lines in iid order, 2 for the next, and so on.
// Runs inside the caller's transaction.
void assignPrintGroups(const QSqlDatabase &local);

// The hidden button behind the print: assigns the groups in one transaction. Does nothing
// and returns false while the scratch lines (qxhmxbd) are closed or empty; the caller
// reopens them after a true.
bool groupScratchLines(Tdbhouse &data);

struct PrintTables {
    int groups = 0;
    int lines = 0;
};

// Everything the print writes, in one transaction on the local file: drops the scratch
// lines without a quantity, assigns the print groups, empties tb_khb and tb_mxb and fills
// them (one header row per group in group order, one row per line). The header name and
// address come from settings, the operator from the login state. On an error nothing has
// changed and the error is thrown (sql::Error). The caller reopens the scratch lines.
PrintTables fillPrintTables(Tdbhouse &data, const SheetHeader &header, const TGlobal &settings,
                            const QDateTime &printedAt);

// Appends count blank scratch lines for the sheet djh, for the operator to go on entering.
void appendBlankLines(const QSqlDatabase &local, const QString &djh, int count);

// Opens qkh on the print headers in the order written, which is the groups' numeric order,
// and closes qdd. Throws sql::Error.
void openPrintHeaders(Tdbhouse &data);

} // namespace sheetprint
