// Writes a list of 65,536 rows (titles and 65,535 records) of 10 columns to each export
// format, then the same bytes again raw, and prints each format's time against two
// anchors from the same run (medians of paired runs):
//   plain - the bytes in one write(), left in the page cache;
//   safe  - the bytes through QSaveFile, as every export must write a file (temporary
//           file, flushed to disk, renamed), so a failed export never leaves half a file.
// The goals (xls 2×, text formats 3×) are read against the safe anchor; the plain ratio
// shows what producing the bytes costs beside the disk. Run without arguments; files go
// to a temporary folder that is removed afterwards.
#include "benchdata.h"

#include "common/exportformat.h"
#include "platform/xls/xlswriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 timed(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    return t.nsecsElapsed();
}

void writePlain(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
        std::exit(1);
    }
}

void writeSafe(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
        std::exit(1);
    }
}

// Runs the export and the anchor in turns; prints the medians and their ratio.
void compare(const char *what, const QString &file, const std::function<void()> &exportStep, double goal)
{
    exportStep(); // warm up: GBK table, page cache
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: no file\n", what);
        std::exit(1);
    }
    const QByteArray bytes = written.readAll();
    written.close();
    const QString rawFile = file + QStringLiteral(".raw");
    std::vector<double> exports, plains, safes, plainRatios, safeRatios;
    for (int i = 0; i < Runs; ++i) {
        const double e = double(timed(exportStep));
        const double p = double(timed([&] { writePlain(rawFile, bytes); }));
        const double s = double(timed([&] { writeSafe(rawFile, bytes); }));
        exports.push_back(e);
        plains.push_back(p);
        safes.push_back(s);
        plainRatios.push_back(e / p);
        safeRatios.push_back(e / s);
    }
    const double ratio = median(safeRatios);
    std::printf(
        "%-4s %6.1f MB  export %7.1f ms | safe %6.1f ms  ratio %5.2f (goal %.0fx) %-4s | plain %5.1f ms  ratio %6.2f\n",
        what, double(bytes.size()) / 1e6, median(exports) / 1e6, median(safes) / 1e6, ratio, goal,
        ratio <= goal ? "ok" : "OVER", median(plains) / 1e6, median(plainRatios));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int records = 65535;
    QTemporaryDir dir;

    Dataset list(QStringLiteral("bench"));
    openBenchList(list, records);
    list.setDisplayFormat(QStringLiteral("czje"), QStringLiteral("0.0"));
    QList<ExportColumn> exportColumns;
    const QStringList fields = list.visibleFields();
    for (int c = 0; c < fields.size(); ++c)
        exportColumns.append({fields.at(c), fields.at(c), c});
    const ExportTable table(list, exportColumns);
    std::printf("%d rows of %d columns (titles included), median of %d paired runs\n", records + 1, int(fields.size()),
                Runs);

    struct Format {
        const char *name;
        std::unique_ptr<ExportFormat> format;
        double goal;
    };
    Format formats[] = {{"xls", makeXlsExport(), 2},
                        {"txt", makeTextExport(), 3},
                        {"csv", makeCsvExport(), 3},
                        {"htm", makeHtmlExport(), 3},
                        {"rtf", makeRtfExport(), 3}};
    for (Format &f : formats) {
        const QString file = dir.filePath(QStringLiteral("list.") + f.format->extension());
        compare(
            f.name, file, [&] { f.format->write(table, file); }, f.goal);
    }
    return 0;
}
