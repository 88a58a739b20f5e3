#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Cells as centres' workbooks hold them, each with what an import reads of it: the text
// the sheet shows, or the refusal. Written with xlwtwriter.
namespace cellcases {

// A cell, and what an import reads of it: shown, or a refusal that contains refused
// (after the cell's name, "单元格 B2 ").
struct CellCase {
    const char *name;
    QVariant cell;
    QString shown;
    QString refused;
    bool dates1904 = false;
};

// One case each: every error code, true and false, number formats that can and cannot be
// applied, dates and times at the edges (in both day counts).
QList<CellCase> cellCases();

// Writes one workbook for each case, all in one run of the writer: bookPath(folder, name,
// index) holding the rows that rows() makes of the case's cell.
QString writeCaseBooks(const QString &folder, const QString &name,
                       const std::function<QList<QVariantList>(const QVariant &cell)> &rows);
QString bookPath(const QString &folder, const QString &name, int index);

// Runs work with the workbook reader reading the cells the given way ("library", "own",
// "auto"), or through program, and sets the reader back however work ends.
void withReader(const QString &cells, const std::function<void()> &work, const QString &program = QString());

} // namespace cellcases
