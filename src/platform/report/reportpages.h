#pragma once

#include "reporttemplate.h"

#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;

// One thing drawn on a prepared page, in millimetres from the page's top left corner.
struct ReportItem {
    enum Kind : quint8 { Text, Line, Rect };
    Kind kind = Text;
    QRectF rect;
    QLineF line;
    QString text;
    ReportFont font;
    int align = 0;
    bool wrap = false;
    int frame = 0;
    double lineWidth = 0.2;
    QColor fill;
    double padding = 1.0;
    // The number behind a text that is a single number field (spreadsheet export).
    QVariant number;
    // Which printed band the item belongs to: a running number over the report.
    int band = 0;
    BandKind bandKind = BandKind::PageHeader;

    bool operator==(const ReportItem &o) const;
};

struct ReportPage {
    QList<ReportItem> items;
    bool operator==(const ReportPage &o) const { return items == o.items; }
};

// A prepared report: the pages to show, print and export.
struct PreparedReport {
    QString title;
    QSizeF pageSize{210, 297}; // millimetres
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool operator==(const PreparedReport &o) const
    {
        return title == o.title && pageSize == o.pageSize && pages == o.pages;
    }

    // The saved-report file: a header and each page deflated on its own (zlib).
    // Both write and read throw ReportError, and leave no half file behind.
    void save(const QString &path) const;
    static PreparedReport load(const QString &path);
    QByteArray toBytes() const;
    static PreparedReport fromBytes(const QByteArray &bytes);
};

// Writes a file through QSaveFile, so that a failure leaves no half file behind: throws
// ReportError with the file's error text.
void saveReportFile(const QString &path, const QByteArray &bytes);

// The installed CJK family that stands in for a family named in a template ("宋体").
QString reportFontFamily(const QString &family);

// Paints one page with its top left corner at origin, pixelsPerMm device pixels to the
// millimetre. highlight: index of an item to mark (find), or -1.
void paintReportPage(QPainter &painter, const ReportPage &page, QPointF origin, double pixelsPerMm, int highlight = -1);
