#pragma once

#include "numberformat.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A small, bounds-checked walk over the records of an .xls workbook's first sheet, for
// what the workbook library leaves out or gets wrong: the results that the file stores
// for formula cells, true/false and error cells, the number formats of number cells,
// and the sheet's cells themselves when the library would hold far more than them (it
// keeps a cell for every place of the sheet's area). Every record it passes is checked
// for its form first, so a damaged file is called damaged whichever way its cells are
// read. Works on the whole file held in memory; never reads outside it.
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
    int code = 0;     // the code of an Error
    uint16_t xf = 0;  // the cell format its number is shown in
    std::string text; // UTF-8
};

using Cell = std::pair<unsigned, unsigned>; // row, column

// A cell's value as the workbook library gives it: a whole number (RK integers, BIFF2
// integers), a number or text; and what the library reads as a number but the file keeps
// as true or false, or as an error (#N/A, #DIV/0!, ...). Numbers keep their cell format.
struct CellValue {
    enum Kind { Integer, Number, Text, Bool, Error };
    Kind kind = Integer;
    int integer = 0; // also the truth (0, 1) of a Bool and the code of an Error
    double number = 0.0;
    uint16_t xf = 0;  // the cell format of a number
    std::string text; // UTF-8
};

// The number formats of a workbook: the code of each cell format (XF), as written in the
// file or built in, and the day count. A cell format the file does not describe is General.
class NumberFormats {
public:
    int version = 8;
    bool date1904 = false;
    std::vector<uint16_t> xfFormats;       // the format index of each cell format
    std::map<uint16_t, std::string> codes; // format codes the file writes (UTF-8)
    std::set<uint16_t> unconverted;        // codes not valid in the workbook's code page

    // The format of a cell format, and its code; General when there is none.
    const numberformat::Format &of(uint16_t xf) const;
    std::string code(uint16_t xf) const;
    // The number as the cell shows it.
    numberformat::Shown show(uint16_t xf, double value) const;

private:
    mutable std::map<uint16_t, numberformat::Format> m_parsed;
};

// Bytes of the workbook stream to change in the copy the library reads: the cell formats
// (so that it computes no dates, which it does slowly and wrongly after February 2100)
// and a sheet area smaller than its cells.
struct Patch {
    size_t at = 0; // offset in the workbook stream
    std::string bytes;
};

struct Scan {
    bool ok = false;
    std::string why; // when not ok: what in the file could not be walked
    std::map<Cell, FormulaResult> formulas;

    // The sheet's area (its DIMENSION record, widened to the cells it holds), and the
    // number of cells that hold a value.
    uint64_t rows = 0;
    uint64_t columns = 0;
    uint64_t valueCells = 0;

    NumberFormats formats;
    // Every number cell: row << 32 | column << 16 | its cell format (XF), in cell order.
    std::vector<uint64_t> numberXf;
    std::map<Cell, CellValue> boolErr; // true, false and error cells
    // Text cells holding a NUL, which the library cuts the text at: refused both ways.
    std::set<Cell> nulText;
    bool obfuscated = false; // the workbook has a password
    // Why the library cannot read this workbook as written (shared strings it would
    // misread); empty when it can.
    std::string notForLibrary;
    std::vector<Patch> patches;

    // The library's error code for text it cannot convert or a cell it would refuse (0: none).
    int libraryError = 0;

    // With readCells only:
    std::string sheetName;           // UTF-8
    std::map<Cell, CellValue> cells; // formula cells left out

    // Where the workbook stream lies in the file: the file offset of each of its pieces of
    // pieceSize bytes, in order; empty when the file is the stream itself.
    std::vector<size_t> pieces;
    size_t pieceSize = 0;
};

// The formula cells of the workbook's first sheet with their stored results, the sheet's
// area and, with readCells, its cells as the workbook library would read them.
Scan scanFirstSheet(const std::string &file, bool readCells = false);

// Whether reading the sheet through the library would take far more memory than its
// cells: a large area that is mostly empty.
bool sparse(const Scan &scan);

// The cell format of the number cell at row and column; false when it holds no number.
bool numberXfOf(const Scan &scan, unsigned row, unsigned column, uint16_t &xf);

// The file with the scan's patches applied, for the library.
std::string libraryCopy(const std::string &file, const Scan &scan);

} // namespace biffscan
