#include "exportgrid.h"

#include "exportformat.h"

#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"
#include "platform/grid/listgrid.h"
#include "platform/xls/xlswriter.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <functional>

namespace {

// Rows of a sheet below its title row.
constexpr int SheetRecords = XlsWriter::MaxRow;

QString folderOf(const QString &fileName)
{
    return QFileInfo(fileName).absolutePath();
}

// The file name picked in a save dialog with one filter; empty when cancelled.
QString pickXlsFile(ListGrid *grid, const QString &filter)
{
    desktop::FileRequest request;
    request.parent = grid;
    request.filter = filter;
    request.selectedFilter = filter;
    return desktop::saveFile(request).path;
}

// Runs an export through the error reporter; false after showing why it failed. A
// failure that is not the program's own (no memory, say) is shown with its own text.
bool exportShowingErrors(const std::function<void()> &work)
{
    return reportErrors([&work] {
        try {
            work();
        } catch (const UserError &) {
            throw;
        } catch (const std::exception &e) {
            throw ExportError(QString::fromUtf8(e.what()));
        }
    });
}

// Writes the sheet with the wait cursor; false after showing why it failed. *note gets
// what must be said about text the sheet could not keep.
bool writeXlsShowingErrors(const ExportTable &table, const QString &fileName, int rowCount, QString *note)
{
    return exportShowingErrors([&] {
        desktop::WaitCursor wait;
        *note = writeXlsTable(table, fileName, rowCount);
    });
}

} // namespace

void ExportGridToXls(Dataset *dataset, ListGrid *grid)
{
    if (!dataset || !dataset->isOpen() || dataset->isEmpty())
        return;
    const ExportTable table = ExportTable::fromGrid(*dataset, grid, true);
    // Refused before the operator picks a file: nothing is written.
    if (!reportErrors([&table] { checkXlsTableSize(table.rowCount(), table.width()); }))
        return;
    QString fileName = pickXlsFile(grid, QStringLiteral("Excel files (*.xls)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xls");
    QString note;
    const bool written = writeXlsShowingErrors(table, fileName, table.rowCount(), &note);
    dataset->setCurrentRow(0);
    if (!written)
        return;
    desktop::message(QStringLiteral("数据导出完毕！"));
    if (!note.isEmpty())
        desktop::warning(note, QStringLiteral("提示"));
    desktop::openLocalPath(folderOf(fileName));
}

void ExportGridToExcel(ListGrid *grid)
{
    Dataset *dataset = grid ? grid->dataset() : nullptr;
    if (!dataset || !dataset->isOpen())
        return;
    if (dataset->count() > SheetRecords
        && !desktop::ask(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")))
        return;
    QString fileName = pickXlsFile(grid, QStringLiteral("Excel文件(*.xls)"));
    if (fileName.isEmpty())
        return;
    // The name is completed before the existence check, so the question is about the
    // file that will be replaced.
    if (!fileName.endsWith(QLatin1String(".xls")))
        fileName += QStringLiteral(".xls");
    if (QFileInfo::exists(fileName) && !desktop::ask(QStringLiteral("该文件已经存在，要覆盖吗？")))
        return;
    const ExportTable table = ExportTable::fromGrid(*dataset, grid, false);
    QString note;
    if (!writeXlsShowingErrors(table, fileName, qMin(table.rowCount(), SheetRecords), &note))
        return;
    // The file is there whatever happens next: say so first, then whether it opened.
    desktop::message(QStringLiteral("数据已导出到文件：%1").arg(QDir::toNativeSeparators(fileName)));
    if (!note.isEmpty())
        desktop::warning(note, QStringLiteral("提示"));
    if (!desktop::openLocalPath(fileName))
        desktop::message(QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！"));
}

QStringList exportGridFilters()
{
    QStringList filters;
    for (const ListExporter &e : listExporters())
        filters << e.name;
    return filters;
}

QStringList exportGridExtensions()
{
    QStringList extensions;
    for (const ListExporter &e : listExporters())
        extensions << e.extension;
    return extensions;
}

QString exportFileName(const QString &typed, const QString &extension)
{
    // Only the last characters are compared, letter case aside: "list.TXT" stays as it is.
    if (typed.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0)
        return typed;
    return typed + QLatin1Char('.') + extension;
}

void ExportGrid(ListGrid *grid)
{
    exportShowingErrors([grid] {
        Dataset *dataset = grid ? grid->dataset() : nullptr;
        if (!dataset || dataset->isEmpty()) {
            desktop::information(QStringLiteral("没有可导出的数据"));
            return;
        }
        const QStringList filters = exportGridFilters();
        desktop::FileRequest request;
        request.parent = grid;
        request.filter = filters.join(QStringLiteral(";;"));
        request.selectedFilter = filters.first();
        const desktop::FileAnswer answer = desktop::saveFile(request);
        if (answer.path.trimmed().isEmpty())
            return;
        const qsizetype chosen = filters.indexOf(answer.selectedFilter);
        if (chosen < 0)
            return;
        const ListExporter &format = listExporters().at(chosen);
        const QString fileName = exportFileName(answer.path, format.extension);
        if (QFileInfo::exists(fileName)
            && !desktop::confirm(QStringLiteral("文件名已存在，是否覆盖   "), QStringLiteral("提示")))
            return;
        QString note;
        {
            desktop::WaitCursor wait;
            note = format.write(ExportTable::fromGrid(*dataset, grid, false), fileName);
        }
        desktop::information(QStringLiteral("导出成功  "));
        if (!note.isEmpty())
            desktop::warning(note, QStringLiteral("提示"));
        desktop::openLocalPath(folderOf(fileName));
    });
}
