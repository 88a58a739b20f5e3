#pragma once

#include "platform/text/usererror.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

// Reading .xls workbooks (BIFF2 to BIFF8) as the imports need them: the first sheet,
// every cell as trimmed text, a number in its formatted form (123 in the format 00000000
// as "00000123", a date as "yyyy-mm-dd"). The workbook is read by examdesk-xlsreader, a
// process of its own beside the program, under limits of time and memory: a damaged file
// that crashes or exhausts the reader becomes an Error naming the file.
namespace workbook {

// A file that cannot be read as a workbook; message() says why, in the operator's words.
class Error : public UserError {
public:
    using UserError::UserError;
};

// The caller ended the read before it finished.
class Cancelled : public Error {
public:
    using Error::Error;
};

// One sheet read completely: every row of its used range, blank rows inside it included.
// Only cells that hold something are kept, so memory follows the cells, not the used range.
class Sheet {
public:
    QString name;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columns; }
    // The cell as trimmed text; empty for a blank cell, one outside the sheet, and a
    // refused one.
    QString cell(int row, int column) const;
    // The cells of one row (as many as the sheet has columns); empty outside the sheet.
    QStringList row(int row) const;
    // The cells of one row up to the last one that holds something, without the blank
    // ones row() adds up to the sheet's width.
    QStringList heldCells(int row) const;
    // The number a number cell holds, whatever its format shows; none for other cells.
    std::optional<double> number(int row, int column) const;
    // Why a cell's value cannot be taken as it stands, naming the cell ("单元格 B3 是错误值
    // #N/A。..."): true/false and error cells, formulas without a usable result, numbers
    // above 2^53, numbers in a format that cannot be applied (or whose code cannot be
    // read), date or time formats on numbers that are none, texts holding a NUL. Empty
    // for every other cell.
    QString refusal(int row, int column) const;
    // The refused cells of one row, by column.
    std::map<int, QString> refusals(int row) const;

    // Sets a cell, widening the sheet to hold it; empty text leaves the cell blank.
    void setCell(int row, int column, const QString &text);
    // Sets a number cell: its text as shown and the number it holds.
    void setNumber(int row, int column, const QString &text, double value);
    void setRefusal(int row, int column, const QString &why);
    void setSize(int rows, int columns);

private:
    struct Cells {
        QStringList text;
        std::map<int, double> numbers;
    };
    std::map<int, Cells> m_rows;
    std::map<std::pair<int, int>, QString> m_refused;
    int m_rowCount = 0;
    int m_columns = 0;
};

// Called about every 50 ms while the reader runs (to keep a window painted and its
// buttons working); returning false ends the read with Cancelled.
using Watch = std::function<bool()>;

// Reads the first sheet of the workbook at path. Throws workbook::Error, naming the
// file, when it is missing, is not an .xls workbook (an .xlsx included), is damaged, has
// no sheet or makes the reader fail; Cancelled when watch ended it. Cells whose value
// cannot be taken are read with their refusal().
Sheet readFirstSheet(const QString &path, const Watch &watch = {});

// The reader process and its limits. The program is found beside the executable (or in
// the build's bin folder named by EXAMDESK_BINARY_DIR, for tests).
struct ReaderLimits {
    QString program;
    int timeoutMs = 60000;
    qint64 memoryBytes = qint64(1) << 30;
    // How the reader reads the cells: "auto" (by the sheet), or, for tests that compare
    // the two, "library" or "own".
    QString cells = QStringLiteral("auto");
};
ReaderLimits readerLimits();
// For tests: another reader program or other limits.
void setReaderLimits(const ReaderLimits &limits);

// A cell's name as the spreadsheet program shows it: "A1", "IV65536".
QString cellName(int row, int column);

// A number cell as text: integers up to 2^53 in full ("123456789012345"), other values
// with at most 15 significant digits; never in exponent form.
QString numberText(double value);

} // namespace workbook
