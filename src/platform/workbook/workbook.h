#pragma once

#include "platform/text/usererror.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <map>

// Reading .xls workbooks (BIFF2 to BIFF8) as the imports need them: the first sheet,
// every cell as trimmed text. The workbook is read by examdesk-xlsreader, a process of
// its own beside the program, under limits of time and memory: a damaged file that
// crashes or exhausts the reader becomes an Error naming the file.
namespace workbook {

// A file that cannot be read as a workbook; message() says why, in the operator's words.
class Error : public UserError {
public:
    using UserError::UserError;
};

// One sheet read completely: every row of its used range, blank rows inside it included.
// Only cells that hold text are kept, so memory follows the cells, not the used range.
class Sheet {
public:
    QString name;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columns; }
    // The cell as trimmed text; empty for a blank cell or one outside the sheet.
    QString cell(int row, int column) const;
    // The cells of one row (as many as the sheet has columns); empty outside the sheet.
    QStringList row(int row) const;

    // Sets a cell, widening the sheet to hold it; empty text leaves the cell blank.
    void setCell(int row, int column, const QString &text);
    void setSize(int rows, int columns);

private:
    std::map<int, QStringList> m_rows;
    int m_rowCount = 0;
    int m_columns = 0;
};

// Reads the first sheet of the workbook at path. Throws workbook::Error, naming the
// file, when it is missing, is not an .xls workbook (an .xlsx included), is damaged, has
// no sheet or makes the reader fail; and, naming the cell, for a formula whose result
// the file does not store as a number or text, and for a whole number above 2^53 (its
// digits are not all in the file).
Sheet readFirstSheet(const QString &path);

// The reader process and its limits. The program is found beside the executable (or in
// the build's bin folder named by EXAMDESK_BINARY_DIR, for tests).
struct ReaderLimits {
    QString program;
    int timeoutMs = 60000;
    qint64 memoryBytes = qint64(1) << 30;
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
