#pragma once

#include "platform/text/usererror.h"

#include "platform/workbook/workbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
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
    // The cell in column (from 0), empty when the row is shorter.
    QString cell(int column) const { return cells.value(column); }
};

// Rows 1 to the last row of the sheet whose first cell is not empty.
QList<Row> dataRows(const workbook::Sheet &sheet);

// Stores one row; throws sql::Error (or workbookimport::Error) to refuse it.
using RowWriter = std::function<void(const QSqlDatabase &db, const Row &row)>;
// Called after each stored row: rows stored so far, and how many there are.
using Progress = std::function<void(int done, int total)>;

// Reads the first sheet of path and writes each data row through write, in one
// transaction on db. Returns the number of rows stored. Throws workbookimport::Error
// when the file cannot be read or a row fails; nothing is stored then.
int importFile(const QSqlDatabase &db, const QString &path, const RowWriter &write, const Progress &progress = {});

// The open dialog of the imports: starts in the program's folder, filter "*.xls".
// Returns the chosen path, empty when cancelled.
QString chooseWorkbook(QWidget *parent);

// The folder of sample workbooks beside the program ("导入模板"), and opening it.
QString templateFolder();
void openTemplateFolder();

// An import dialog's whole action: chooses the workbook, imports it with the bar stepping
// once per row, then shows "导入成功" and sets the bar back to 0. Returns true when the
// import was stored (the dialog closes), false when cancelled or refused (the reason has
// been shown as an error; nothing was stored).
bool run(QWidget *parent, QProgressBar *bar, const QSqlDatabase &db, const RowWriter &write);

} // namespace workbookimport
