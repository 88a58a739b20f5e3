#pragma once

#include "platform/text/usererror.h"

#include "platform/workbook/workbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

class QProgressBar;
class QWidget;

// The shape every import from a workbook shares: the first sheet, row 0 a header, every
// later row of the sheet read (blank rows inside it too), rows whose first cell is empty
// skipped, all rows stored in one transaction or none.
namespace workbookimport {

// An import that stored nothing; message() says why, for the operator.
class Error : public UserError {
public:
    using UserError::UserError;
};

// One data row: its index in the sheet (the header is row 0) and its trimmed cells.
struct Row {
    int sheetRow = 0;
    QStringList cells;
    std::map<int, double> numbers;  // the numbers of number cells, by column
    std::map<int, QString> refused; // why a cell cannot be taken (workbook::Sheet::refusal), by column
    // The cell in column (from 0), empty when the row is shorter. Throws Error with the
    // reason when the cell's value cannot be taken as it stands (an error value, ...).
    QString cell(int column) const
    {
        const auto why = refused.find(column);
        if (why != refused.end())
            throw Error(why->second);
        return cells.value(column);
    }
    // The number of a number cell, whatever its format shows; none for other cells.
    std::optional<double> number(int column) const
    {
        const auto n = numbers.find(column);
        return n == numbers.end() ? std::nullopt : std::optional<double>(n->second);
    }
};

// Rows 1 to the last row of the sheet whose first cell is not empty (or is refused).
QList<Row> dataRows(const workbook::Sheet &sheet);

// Stores one row; throws sql::Error (or workbookimport::Error) to refuse it.
using RowWriter = std::function<void(const QSqlDatabase &db, const Row &row)>;
// Called after each stored row: rows stored so far, and how many there are.
using Progress = std::function<void(int done, int total)>;

// The import was ended by the operator; nothing was stored.
class Cancelled : public Error {
public:
    using Error::Error;
};

// Reads the first sheet of path and writes each data row through write, in one
// transaction on db. Returns the number of rows stored (0 for a sheet without data
// rows). Throws workbookimport::Error when the file cannot be read or a row fails, and
// Cancelled when watch (called while the file is read and between rows) returns false;
// nothing is stored then.
int importFile(const QSqlDatabase &db, const QString &path, const RowWriter &write, const Progress &progress = {},
               const workbook::Watch &watch = {});

// The open dialog of the imports: starts in the program's folder, filter "*.xls".
// Returns the chosen path, empty when cancelled.
QString chooseWorkbook(QWidget *parent);

// The folder of sample workbooks beside the program ("导入模板"), and opening it.
QString templateFolder();
void openTemplateFolder();

// An import dialog's whole action: chooses the workbook, imports it with the bar busy
// while the file is read and then stepping once per row, then shows "导入成功" and sets
// the bar back to 0; a sheet without data rows is refused with a message saying so.
// watch keeps the window alive and may end the import. Returns true when the import
// was stored (the dialog closes), false when the choice was cancelled or the import
// ended or refused (the reason has been shown; nothing was stored).
bool run(QWidget *parent, QProgressBar *bar, const QSqlDatabase &db, const RowWriter &write,
         const workbook::Watch &watch = {});
// The same for a workbook already chosen.
bool runChosen(const QString &path, QProgressBar *bar, const QSqlDatabase &db, const RowWriter &write,
               const workbook::Watch &watch = {});

} // namespace workbookimport
