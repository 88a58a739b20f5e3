/*
 * Reads the first sheet of a workbook and stores its data rows through a caller's row writer in
 * one database transaction, with a progress bar and messages for the operator around it. run adds
 * a file dialog, runChosen drives the bar and shows the outcome, importFile reads and writes the
 * rows, and dataRows picks them out of the sheet. Workbook errors are thrown again as this
 * namespace's Error or Cancelled, so callers catch one family. commit is reached only after every
 * row has been written.
 */
#include "workbookimport.h"

#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>

namespace workbookimport {

QList<Row> dataRows(const workbook::Sheet &sheet)
{
    QList<Row> rows;
    // Starts at 1 because row 0 is the header. Rows whose first cell has neither text nor a
    // refusal are skipped rather than ending the read.
    for (int r = 1; r < sheet.rowCount(); ++r) {
        if (sheet.cell(r, 0).isEmpty() && sheet.refusal(r, 0).isEmpty())
            continue;
        // Not padded to the sheet's width: one stray cell in the last column would make
        // every row 256 cells.
        Row row{r, sheet.heldCells(r), {}, sheet.refusals(r)};
        for (int c = 0; c < row.cells.size(); ++c) {
            // Only columns for which the sheet gives a number get an entry, so Row::number returns
            // none for every other cell.
            if (const std::optional<double> n = sheet.number(r, c))
                row.numbers.emplace(c, *n);
        }
        rows.append(row);
    }
    return rows;
}

int importFile(const QSqlDatabase &db, const QString &path, const RowWriter &write, const Progress &progress,
               const workbook::Watch &watch)
{
    QList<Row> rows;
    try {
        rows = dataRows(workbook::readFirstSheet(path, watch));
    } catch (const workbook::Cancelled &e) {
        throw Cancelled(e.message());
    } catch (const workbook::Error &e) {
        throw Error(e.message());
    }

    // The operator counts rows from 1, as the spreadsheet program shows them.
    auto rowFailed = [](const Row &row, const QString &why) {
        // sheetRow is 0-based, so the sixth sheet line, sheetRow 5, is reported as row 6.
        return Error(QStringLiteral("第 %1 行导入失败，没有导入任何记录：%2").arg(row.sheetRow + 1).arg(why));
    };
    sql::Transaction transaction(db);
    int done = 0;
    for (const Row &row : rows) {
        try {
            // Writer failures of both kinds are thrown again with the row number, and the throw
            // skips commit.
            write(db, row);
        } catch (const sql::Error &e) {
            throw rowFailed(row, e.message());
        } catch (const Error &e) {
            throw rowFailed(row, e.message());
        }
        ++done;
        if (progress)
            progress(done, int(rows.size()));
        // The watch is asked every 50 rows and after the last one. For 120 rows that is after rows
        // 50, 100 and 120.
        if (watch && (done % 50 == 0 || done == rows.size()) && !watch())
            throw Cancelled(QStringLiteral("已取消导入，没有导入任何记录。"));
    }
    transaction.commit();
    return done;
}

QString chooseWorkbook(QWidget *parent)
{
    desktop::FileRequest request;
    request.parent = parent;
    request.directory = desktop::programFolder();
    request.filter = QStringLiteral("Excel files (*.xls);;All files (*.*)");
    request.selectedFilter = QStringLiteral("Excel files (*.xls)");
    return desktop::openFile(request).path;
}

QString templateFolder()
{
    return desktop::programFolder() + QStringLiteral("/导入模板");
}

void openTemplateFolder()
{
    desktop::openLocalPath(templateFolder());
}

bool run(QWidget *parent, QProgressBar *bar, const QSqlDatabase &db, const RowWriter &write,
         const workbook::Watch &watch)
{
    const QString path = chooseWorkbook(parent);
    return !path.isEmpty() && runChosen(path, bar, db, write, watch);
}

bool runChosen(const QString &path, QProgressBar *bar, const QSqlDatabase &db, const RowWriter &write,
               const workbook::Watch &watch)
{
    // The bar's own maximum is kept so that stop can restore it. A 0..0 range makes the bar show
    // as busy.
    const int maximum = bar->maximum();
    bar->setRange(0, 0); // busy while the file is read
    auto stop = [bar, maximum] {
        bar->setRange(0, maximum);
        bar->setValue(0);
    };
    int stored = 0;
    try {
        stored = importFile(
            db, path, write,
            [bar, &watch](int done, int total) {
                bar->setRange(0, total);
                bar->setValue(done);
                // Without a watch, events are pumped every 50 rows and on the last row so the bar
                // repaints. User input is left queued, so the operator cannot act during the
                // import.
                if (!watch && (done % 50 == 0 || done == total))
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            watch);
        // A writer that refuses a row throws, so 0 here means the sheet had no data rows.
        if (stored == 0)
            throw Error(QStringLiteral("文件“%1”的第一个工作表中没有可导入的记录：从第 2 行起，第一列都是空的。"
                                       "没有导入任何记录。")
                            .arg(QFileInfo(path).fileName()));
    } catch (const Cancelled &e) {
        // The operator's own choice, no failure: a plain message.
        stop();
        desktop::message(e.message());
        return false;
    } catch (const Error &e) {
        stop();
        showError(e);
        return false;
    } catch (const sql::Error &e) {
        stop();
        showError(e);
        return false;
    }
    // On success the bar goes back to 0 but keeps the 0..total range of the last progress call.
    desktop::message(QStringLiteral("导入成功"));
    bar->setValue(0);
    return true;
}

} // namespace workbookimport
