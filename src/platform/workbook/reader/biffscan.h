#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// A small, bounds-checked walk over the records of an .xls workbook's first sheet, for
// what the workbook library leaves out: the results that the file stores for formula
// cells, and the sheet's cells themselves when the library would hold far more than
// them (it keeps a cell for every place of the sheet's area). Works on the whole file
// held in memory; never reads outside it.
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

// A cell's value as the workbook library gives it: a whole number (RK integers, BIFF2
// integers, true and false as 1 and 0), a number, or text (labels, and numbers shown as
// dates or times written as "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss").
struct CellValue {
    enum Kind { Integer, Number, Text };
    Kind kind = Integer;
    int integer = 0;
    double number = 0.0;
    std::string text; // UTF-8
};

struct Scan {
    bool ok = false;
    std::string why; // when not ok: what in the file could not be walked
    std::map<Cell, FormulaResult> formulas;

    // The sheet's area as the library sizes it (its DIMENSION record, else the last
    // row and column holding a value), and the number of cells that hold a value.
    uint64_t rows = 0;
    uint64_t columns = 0;
    uint64_t valueCells = 0;

    // With readCells only:
    std::string sheetName;           // UTF-8
    std::map<Cell, CellValue> cells; // formula cells left out
    int libraryError = 0;            // the library's error code for a cell it would refuse (0: none)
};

// The formula cells of the workbook's first sheet with their stored results, the sheet's
// area and, with readCells, its cells as the workbook library would read them.
Scan scanFirstSheet(const std::string &file, bool readCells = false);

// Whether reading the sheet through the library would take far more memory than its
// cells: a large area that is mostly empty.
bool sparse(const Scan &scan);

} // namespace biffscan
