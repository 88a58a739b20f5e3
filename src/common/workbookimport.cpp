#include "workbookimport.h"

#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace workbookimport {

QList<Row> dataRows(const workbook::Sheet &sheet)
{
    QList<Row> rows;
    for (int r = 1; r < sheet.rowCount(); ++r) {
        if (sheet.cell(r, 0).isEmpty())
            continue;
        rows.append(Row{r, sheet.row(r)});
    }
    return rows;
}

int importFile(const QSqlDatabase &db, const QString &path, const RowWriter &write, const Progress &progress)
{
    QList<Row> rows;
    try {
        rows = dataRows(workbook::readFirstSheet(path));
    } catch (const workbook::Error &e) {
        throw Error(e.message());
    }

    // The operator counts rows from 1, as the spreadsheet program shows them.
    auto rowFailed = [](const Row &row, const QString &why) {
        return Error(QStringLiteral("第 %1 行导入失败，没有导入任何记录：%2").arg(row.sheetRow + 1).arg(why));
    };
    sql::Transaction transaction(db);
    int done = 0;
    for (const Row &row : rows) {
        try {
            write(db, row);
        } catch (const sql::Error &e) {
            throw rowFailed(row, e.message());
        } catch (const Error &e) {
            throw rowFailed(row, e.message());
        }
        ++done;
        if (progress)
            progress(done, int(rows.size()));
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

bool run(QWidget *parent, QProgressBar *bar, const QSqlDatabase &db, const RowWriter &write)
{
    const QString path = chooseWorkbook(parent);
    if (path.isEmpty())
        return false;
    bar->setValue(0);
    try {
        desktop::WaitCursor wait;
        importFile(db, path, write, [bar](int done, int total) {
            bar->setMaximum(total);
            bar->setValue(done);
            if (done % 50 == 0 || done == total)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const Error &e) {
        bar->setValue(0);
        desktop::error(e.message());
        return false;
    } catch (const sql::Error &e) {
        bar->setValue(0);
        desktop::error(e.message());
        return false;
    }
    desktop::message(QStringLiteral("导入成功"));
    bar->setValue(0);
    return true;
}

} // namespace workbookimport
