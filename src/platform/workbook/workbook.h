#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// Reading .xls workbooks (BIFF2 to BIFF8) as the imports need them: the first sheet,
// every cell as trimmed text.
namespace workbook {

// A file that cannot be read as a workbook; message() says why, in the operator's words.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One sheet read completely: every row of its used range, blank rows inside it included.
class Sheet {
public:
    QString name;

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // The cell as trimmed text; empty for a blank cell or one outside the sheet.
    QString cell(int row, int column) const;
    // The cells of one row (as many as the sheet has columns); empty outside the sheet.
    QStringList row(int row) const;

    void appendRow(QStringList cells);
    void setColumnCount(int columns) { m_columns = columns; }

private:
    std::vector<QStringList> m_rows;
    int m_columns = 0;
};

// Reads the first sheet of the workbook at path. Throws workbook::Error when the file
// is missing, is not an .xls workbook (an .xlsx included), is damaged or has no sheet.
Sheet readFirstSheet(const QString &path);

// A number cell as text: integers up to 2^53 in full ("123456789012345"), other values
// with at most 15 significant digits; never in exponent form.
QString numberText(double value);

} // namespace workbook
