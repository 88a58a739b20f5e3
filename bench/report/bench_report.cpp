// Times preparing the exam sheet of 220 lines and writing it as PDF.
// Run: QT_QPA_PLATFORM=offscreen bench_report [runs]

#include "printfixture.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/script.h"
#include "platform/db/sql.h"
#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportexport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The run count comes from the first argument and is at least 1, so "0" or text that atoi
    // reads as 0 gives one run, while no argument gives 20.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kvqdemo.db"));
    // The file is created empty before the connection opens it.
    QFile(file).open(QIODevice::WriteOnly);
    QString error;
    try {
        connection::openSqliteFile(QStringLiteral("adobd"), file);
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const QSqlDatabase local = QSqlDatabase::database(QStringLiteral("adobd"));
    // The schema script must create the tables before the fixture fills the exam sheet with 220
    // lines.
    script::runFile(local, QStringLiteral(EXAMDESK_SOURCE_DIR "/schema/local.sql"));
    printfixture::fillExamSheet(local, 220);

    Dataset qkh(QStringLiteral("qkh")), qdd(QStringLiteral("qdd")), qkdst(QStringLiteral("qkdst"));
    Report report;
    addPrintTableLinks(report, &qkh, &qdd, &qkdst, QStringLiteral("adobd"));
    if (!report.loadFromFile(QStringLiteral(EXAMDESK_SOURCE_DIR "/report/sdgrk1w.rmf")))
        return 1;

    std::vector<double> prepareMs, totalMs;
    int pages = 0;
    for (int run = 0; run < runs; ++run) {
        // qkh and qdd are closed at the start of every run, so each timed prepare starts from the
        // same closed state; qkdst is left as it is.
        qkh.close();
        qdd.close();
        QElapsedTimer t;
        t.start();
        try {
            report.prepare();
            writeReportPdf(report.prepared(), dir.filePath(QStringLiteral("sheet.pdf")));
        } catch (const ReportError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        // Nanoseconds become milliseconds here: 12,345,678 ns is recorded as 12.3 ms.
        totalMs.push_back(t.nsecsElapsed() / 1e6);
        pages = report.prepared().pageCount();
        // A second prepare, with no PDF written, is timed on its own; it sits outside the try, so
        // a ReportError here is not caught.
        t.restart();
        report.prepare();
        prepareMs.push_back(t.nsecsElapsed() / 1e6);
    }
    // The first total is taken before sorting, which would move it away from the front.
    const double first = totalMs.front(); // fonts loaded on this run
    std::sort(prepareMs.begin(), prepareMs.end());
    std::sort(totalMs.begin(), totalMs.end());
    // The median is the element at size / 2, the upper middle one for an even count: with 20 runs,
    // index 10 of 0 to 19.
    std::printf("exam sheet, 220 lines, %d pages: prepare and write PDF median %.1f ms (first run %.1f ms, "
                "slowest %.1f ms) over %d runs; prepare alone median %.1f ms\n",
                pages, totalMs[totalMs.size() / 2], first, totalMs.back(), runs, prepareMs[prepareMs.size() / 2]);
    return 0;
}
