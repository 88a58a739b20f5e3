// Times reading a sheet of 20,000 card numbers in a column formatted as dates
// ("yyyy-mm-dd"), as an import reads it (the reader process, each way of reading the
// cells). Anchor: the bare workbook library opening the same numbers in the General
// format and fetching every cell, in this process.
// Run: bench_workbook [runs]

#include "platform/workbook/workbook.h"
#include "xlwtwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The sheet holds this many data rows below one header row, so a full read has Cells + 1 rows.
constexpr int Cells = 20000;

// The median of runs timings of work, in milliseconds.
double median(int runs, const std::function<bool()> &work)
{
    // The first failing run ends the timing with -1, which main checks for, so a broken way of
    // reading never reports a time.
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // For an even run count this picks the upper of the two middle timings.
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

QString sheet(const QString &path, const QString &format)
{
    // The header cell comes first, so data rows are 1 to Cells and the last one is row Cells.
    QList<QVariantList> rows{{QStringLiteral("体检卡号")}};
    for (int n = 0; n < Cells; ++n) {
        // The card numbers run from 880001 to 900000.
        const double number = 880001 + n;
        // An empty format writes a plain number; any other format writes the number carrying that
        // display format.
        rows.append({format.isEmpty() ? QVariant(number) : xlwtwriter::formatted(number, format)});
    }
    // An empty returned string means the write succeeded, as main checks.
    return xlwtwriter::write(path, rows);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    const QString dates = dir.filePath(QStringLiteral("dates.xls"));
    const QString plain = dir.filePath(QStringLiteral("plain.xls"));
    // Two files are written from the same numbers: one with the date format and one plain, for the
    // anchor.
    for (const auto &[path, format] : {std::pair{dates, QStringLiteral("yyyy-mm-dd")}, std::pair{plain, QString()}}) {
        const QString error = sheet(path, format);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }

    // The current reader limits are the starting point, with the program pointed at the reader
    // this build makes.
    workbook::ReaderLimits limits = workbook::readerLimits();
    limits.program = QStringLiteral(EXAMDESK_READER);
    // Each closure keeps path and cells by value and limits by reference, and sets the global
    // reader limits on every call; the last way timed stays set afterwards.
    auto read = [&limits](const QString &path, const QString &cells) {
        return [&limits, path, cells] {
            workbook::ReaderLimits way = limits;
            way.cells = cells;
            workbook::setReaderLimits(way);
            try {
                const workbook::Sheet s = workbook::readFirstSheet(path);
                // A run counts as good only when every row is there and the last number comes back
                // as exactly this date text.
                return s.rowCount() == Cells + 1 && s.cell(Cells, 0) == QStringLiteral("4364-02-11");
            } catch (const workbook::Error &e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
                return false;
            }
        };
    };
    const double autoMs = median(runs, read(dates, QStringLiteral("auto")));
    const double libraryMs = median(runs, read(dates, QStringLiteral("library")));
    const double ownMs = median(runs, read(dates, QStringLiteral("own")));

    // The path is encoded once, outside the timed work.
    const QByteArray plainPath = plain.toLocal8Bit();
    const double anchorMs = median(runs, [&plainPath] {
        const void *handle = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        // Each step runs only if the one before it succeeded; a failed open leaves handle null, so
        // nothing is closed.
        bool ok = freexl_open(plainPath.constData(), &handle) == FREEXL_OK
                  && freexl_select_active_worksheet(handle, 0) == FREEXL_OK
                  && freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
        // Only column 0 is fetched, the one column the sheet has, once per row including the
        // header.
        for (unsigned int r = 0; ok && r < rows; ++r) {
            FreeXL_CellValue v;
            ok = freexl_get_cell_value(handle, r, 0, &v) == FREEXL_OK;
        }
        if (handle)
            freexl_close(handle);
        return ok && rows == Cells + 1;
    });
    if (autoMs < 0 || libraryMs < 0 || ownMs < 0 || anchorMs < 0)
        return 1;
    std::printf("%d card numbers formatted yyyy-mm-dd, read as an import reads them (median of %d runs): "
                "%.1f ms (library %.1f ms, own walk %.1f ms); anchor, the bare library on the same numbers "
                "unformatted: %.1f ms; ratio %.1f\n",
                Cells, runs, autoMs, libraryMs, ownMs, anchorMs, autoMs / anchorMs);
    // A median read of one second or more exits with 2, apart from the 1 that marks a failure.
    return autoMs < 1000 ? 0 : 2;
}
