#pragma once

#include "platform/text/usererror.h"

#include <QColor>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

// A report template: page, bands and the objects in them, read from the plain-text
// (XML) form described in docs/report-templates.md. Lengths are millimetres, font
// sizes points. A template is data: it names dataset fields but runs no code.

// What went wrong in the report module: a mistake in a template or in what it names, a
// dataset that could not be read, a file that could not be read or written.
class ReportError : public UserError {
public:
    using UserError::UserError;
};

enum class BandKind {
    ReportTitle,  // once, on the first page
    PageHeader,   // top of every page
    MasterHeader, // before the master rows, again on each page while they run
    MasterData,   // once per master row
    DetailHeader, // before the detail rows of a master row, again on each page
    DetailData,   // once per detail row of the current master row
    MasterFooter, // after the detail rows of each master row
    PageFooter,   // bottom of every page
    Summary       // once, after the last master row
};

struct ReportFont {
    QString family;
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont &o) const = default;
};

// Sides of a text cell's frame.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// One piece of a text object: a literal, a dataset field with an optional format, or
// the page number or page count.
struct TextPiece {
    enum Kind { Literal, Field, PageNumber, PageCount };
    Kind kind = Literal;
    QString text;    // Literal
    QString dataset; // Field
    QString field;
    QString format; // "0.00", "#,##0.00", "yyyy-MM-dd", ... empty: as stored
};

struct ReportObject {
    enum Kind { Text, Line, Rect };
    Kind kind = Text;
    QRectF rect; // Text and Rect, relative to the band's top left corner
    QLineF line; // Line
    std::vector<TextPiece> pieces;
    ReportFont font;
    int align = 0x0001 | 0x0080; // Qt::AlignLeft | Qt::AlignVCenter
    bool wrap = false;
    int frame = 0;          // FrameSide bits
    double lineWidth = 0.2; // frames, lines and rectangles
    QColor fill;            // invalid: no fill
    double padding = 1.0;   // left and right inside the cell
};

struct ReportBand {
    BandKind kind = BandKind::PageHeader;
    double height = 0;
    QString dataset;      // MasterData, DetailData
    bool newPage = false; // MasterData: each master row after the first starts a page
    bool repeat = true;   // MasterHeader, DetailHeader: again at the top of each new page
    std::vector<ReportObject> objects;
};

struct ReportTemplate {
    QString title;
    QSizeF pageSize{210, 297}; // as laid out, orientation applied
    QMarginsF margins{10, 10, 10, 10};
    ReportFont font{QStringLiteral("宋体"), 10, false, false};
    std::vector<ReportBand> bands; // at most one of each kind

    const ReportBand *band(BandKind kind) const;

    // Reads a template. Throws ReportError ("第 n 行：...").
    static ReportTemplate parse(const QString &text);
};

// The text a field shows: empty for NULL and for the zero date (1899-12-30); numbers in
// the format's pattern ("0.00", "#,##0.00", "0.##") or as money texts without one;
// dates and times in the format's pattern ("yyyy-MM-dd HH:mm").
QString formatFieldValue(const QVariant &value, const QString &format);

// Whether a format is understood (empty, a number or a date/time pattern).
bool isValidFieldFormat(const QString &format);

// Splits a text object's content into literals, [dataset.field:format], [PAGE] and [PAGES].
std::vector<TextPiece> parseTextPieces(const QString &content);
