#pragma once

#include <map>
#include <string>
#include <utility>

// A small, bounds-checked walk over the records of an .xls workbook's first sheet, for
// what the workbook library leaves out: the results that the file stores for formula
// cells. Works on the whole file held in memory; never reads outside it.
namespace biffscan {

enum class Container {
    Ole2,     // a compound document (BIFF5 and BIFF8 workbooks)
    BareBiff, // a bare BIFF2 to BIFF4 worksheet stream
    Zip,      // an .xlsx (or another zip file)
    Other,    // anything else: text, an image, ...
};
Container containerOf(const std::string &file);

struct FormulaResult {
    enum Kind { Number, Text, EmptyText, Bool, Error, Unreadable };
    Kind kind = Unreadable;
    double number = 0.0;
    std::string text; // UTF-8
};

using Cell = std::pair<unsigned, unsigned>; // row, column

struct Scan {
    bool ok = false;
    std::string why; // when not ok: what in the file could not be walked
    std::map<Cell, FormulaResult> formulas;
};

// The formula cells of the workbook's first sheet with their stored results.
Scan scanFirstSheet(const std::string &file);

} // namespace biffscan
