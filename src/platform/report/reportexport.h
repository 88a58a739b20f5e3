#pragma once

#include "reportpages.h"

#include <QImage>
#include <QPageLayout>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

// Writers of a prepared report. Each writes through QSaveFile and throws ReportError on
// failure, leaving no half file behind.

// The report's page size as Qt's page layout, without margins.
QPageLayout reportPageLayout(const QSizeF &millimetres);

// PDF with the fonts embedded; the text reads back as written (pdftotext, copy and paste).
void writeReportPdf(const PreparedReport &report, const QString &path);

// One picture per page: the path itself for a single page, otherwise name_1.ext,
// name_2.ext, ... beside it. Returns the files made.
enum class PictureFormat { Bmp, Jpeg };
QStringList writeReportPictures(const PreparedReport &report, const QString &path, PictureFormat format, int dpi);

// A page drawn on white at the given resolution.
QImage renderReportPage(const PreparedReport &report, int page, int dpi);

// JPEG through libjpeg; throws ReportError with libjpeg's message.
QByteArray encodeJpeg(const QImage &image, int quality, int dpi);

// Prints pages first..last (0-based, inclusive) on the printer's paper, from its top left
// corner, shrunk to fit when the paper is smaller than the report's page.
void printReport(QPrinter &printer, const PreparedReport &report, int first, int last);

// An .xls sheet with one row per printed detail line (per master row when the report has
// no detail band), the texts of the band in reading order; numbers stay numbers. Row 0
// holds the column header of the first page. Returns what the operator is told about text
// the sheet could not hold (cut at 255 bytes, characters outside GBK), empty when none.
QString writeReportXls(const PreparedReport &report, const QString &path);

// Qt maps a glyph shared by several characters back to the lowest of them, so text read
// from its PDF files comes out as Kangxi radicals ("⽬" for "目") and tabs for blanks.
// Rewrites those entries of the fonts' ToUnicode maps in place (same length).
void fixPdfTextMaps(QByteArray &pdf);

// The export formats the preview offers. write throws ReportError on failure and returns
// what the file could not hold (empty when nothing).
struct ReportExporter {
    QString caption; // menu text
    QString filter;  // file dialog filter
    std::function<QString(const PreparedReport &, const QString &path)> write;
};
QList<ReportExporter> reportExporters();
