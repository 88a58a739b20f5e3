// Writes a list of 65,536 rows (titles and 65,535 records) of 10 columns to each export
// format and prints the time and rate of each. Run without arguments; files go to a
// temporary folder that is removed afterwards.
#include "benchdata.h"

#include "common/exportformat.h"
#include "platform/grid/xlswriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void report(const char *what, qint64 cells, qint64 nanoseconds, const QString &file)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%-28s %8.1f ms  %10.0f cells/s  %6.1f MB\n", what, seconds * 1000, double(cells) / seconds,
                double(QFileInfo(file).size()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int records = 65535;
    const int columns = 10;
    const qint64 cells = qint64(records + 1) * columns;
    QTemporaryDir dir;

    Dataset list(QStringLiteral("bench"));
    openBenchList(list, records);
    list.setDisplayFormat(QStringLiteral("czje"), QStringLiteral("0.0"));
    QList<ExportColumn> exportColumns;
    const QStringList fields = list.visibleFields();
    for (int c = 0; c < fields.size(); ++c)
        exportColumns.append({fields.at(c), fields.at(c), c});
    const ExportTable table(list, exportColumns);

    // The writer alone: the cells already typed, as the report engine hands them over.
    {
        QList<QList<xls::Cell>> rows;
        rows.reserve(records);
        for (int r = 0; r < records; ++r) {
            QList<xls::Cell> row;
            for (int c = 0; c < columns; ++c)
                row.append(xls::Cell::fromValue(table.value(r, c)));
            rows.append(row);
        }
        const QString file = dir.filePath(QStringLiteral("writer.xls"));
        QString error;
        QElapsedTimer t;
        t.start();
        if (!xls::writeTable(file, fields, rows, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        report("xls writer (typed cells)", cells, t.nsecsElapsed(), file);
    }

    struct Format {
        const char *name;
        std::unique_ptr<ExportFormat> format;
    };
    Format formats[] = {{"xls export (from the list)", makeXlsExport()}, {"txt export", makeTextExport()},
                        {"csv export", makeCsvExport()}, {"htm export", makeHtmlExport()},
                        {"rtf export", makeRtfExport()}};
    for (Format &f : formats) {
        const QString file = dir.filePath(QStringLiteral("list.") + f.format->extension());
        QElapsedTimer t;
        t.start();
        f.format->write(table, file);
        report(f.name, cells, t.nsecsElapsed(), file);
    }
    return 0;
}
