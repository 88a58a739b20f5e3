/*
 * Reads the XML report template into a ReportTemplate: page size, margins, default font, and bands
 * holding text, line and rect objects. Any unknown element or attribute, bad value or inconsistent
 * band set throws ReportError naming the line. Reader makes one pass with QXmlStreamReader, read →
 * readReport → readBand → readText/readLine/readRect, each checking its attribute list first. Text
 * content is split into literal, page-number, page-count and field pieces by parseTextPieces.
 * Field formats are checked at read time with the same date and number rules that formatFieldValue
 * uses when printing.
 */
#include "reporttemplate.h"

#include "platform/text/money.h"

#include <QDateTime>
#include <QPageSize>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

struct BandName {
    BandKind kind;
    const char *name;
};

// Matched exactly, case included, against a band's kind attribute.
const BandName bandNames[] = {
    {BandKind::ReportTitle, "reportTitle"},   {BandKind::PageHeader, "pageHeader"},
    {BandKind::MasterHeader, "masterHeader"}, {BandKind::MasterData, "masterData"},
    {BandKind::DetailHeader, "detailHeader"}, {BandKind::DetailData, "detailData"},
    {BandKind::MasterFooter, "masterFooter"}, {BandKind::PageFooter, "pageFooter"},
    {BandKind::Summary, "summary"},
};

class Reader {
public:
    explicit Reader(const QString &text)
        : m_xml(text)
    {}

    ReportTemplate read()
    {
        ReportTemplate t;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.name() != QLatin1String("report"))
                    fail(QStringLiteral("根元素应为 <report>，而不是 <%1>").arg(m_xml.name()));
                readReport(t);
            }
        }
        if (m_xml.hasError())
            throw ReportError(QStringLiteral("第 %1 行：%2").arg(m_xml.lineNumber()).arg(m_xml.errorString()));
        if (!m_seenReport)
            throw ReportError(QStringLiteral("模板中没有 <report> 元素"));
        return t;
    }

private:
    // Uses the reader's current line. [[noreturn]] lets flag, choice and badValue end without a
    // return value.
    [[noreturn]] void fail(const QString &message) const
    {
        throw ReportError(QStringLiteral("第 %1 行：%2").arg(m_xml.lineNumber()).arg(message));
    }

    // Every attribute must be in the list, so a misspelled one such as colour="red" on <text>
    // fails instead of being ignored.
    void checkAttributes(std::initializer_list<const char *> known)
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            bool ok = false;
            for (const char *k : known)
                ok = ok || a.name() == QLatin1String(k);
            if (!ok)
                fail(QStringLiteral("<%1> 没有属性 %2").arg(m_xml.name(), a.name()));
        }
    }

    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }
    QString attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

    [[noreturn]] void badValue(const char *name) const
    {
        fail(QStringLiteral("属性 %1 的值无效：%2").arg(QLatin1String(name), attr(name)));
    }

    // A missing optional attribute gives the fallback; a missing required one fails. Values are
    // trimmed, and non-numbers, inf and nan are rejected, as are negatives unless allowNegative is
    // set. For example, " 12.5 " gives 12.5, and "-3" is accepted for x but not for w.
    double number(const char *name, double fallback, bool required = false, bool allowNegative = false) const
    {
        if (!has(name)) {
            if (required)
                fail(QStringLiteral("<%1> 缺少属性 %2").arg(m_xml.name(), QLatin1String(name)));
            return fallback;
        }
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v) || (!allowNegative && v < 0))
            badValue(name);
        return v;
    }

    // Case-insensitive yes/true/1 or no/false/0; anything else fails.
    bool flag(const char *name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0"))
            return false;
        badValue(name);
    }

    // One of the named values of an attribute.
    int choice(const char *name, int fallback, std::initializer_list<std::pair<const char *, int>> values) const
    {
        if (!has(name))
            return fallback;
        const QString v = attr(name).trimmed();
        for (const auto &[text, value] : values) {
            if (v == QLatin1String(text))
                return value;
        }
        badValue(name);
    }

    // "orders" passes; "1st" and "order-items" fail.
    QString identifier(const char *name) const
    {
        static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        const QString v = attr(name).trimmed();
        if (!re.match(v).hasMatch())
            badValue(name);
        return v;
    }

    // Starts from the inherited font. The 1–200 size check also runs when the size is inherited.
    ReportFont font(const ReportFont &base) const
    {
        ReportFont f = base;
        if (has("font")) {
            f.family = attr("font").trimmed();
            if (f.family.isEmpty())
                badValue("font");
        }
        f.size = number("size", base.size);
        if (f.size < 1 || f.size > 200)
            badValue("size");
        f.bold = flag("bold", base.bold);
        f.italic = flag("italic", base.italic);
        return f;
    }

    // Order matters: paper, then width/height overriding it, then orientation, then margins
    // checked against the final size, then font, then bands, then rules across bands.
    void readReport(ReportTemplate &t)
    {
        if (m_seenReport)
            fail(QStringLiteral("只能有一个 <report> 元素"));
        m_seenReport = true;
        checkAttributes(
            {"title", "paper", "width", "height", "orientation", "margins", "font", "size", "bold", "italic"});
        t.title = attr("title");
        QSizeF size = t.pageSize;
        if (has("paper")) {
            const QString paper = attr("paper").trimmed();
            bool found = false;
            // Compares against every QPageSize key ignoring case, so "a4" gives A4's 210 × 297 mm.
            for (int id = 0; id <= int(QPageSize::LastPageSize) && !found; ++id) {
                const auto pid = QPageSize::PageSizeId(id);
                if (QPageSize::key(pid).compare(paper, Qt::CaseInsensitive) == 0) {
                    size = QPageSize::size(pid, QPageSize::Millimeter);
                    found = true;
                }
            }
            if (!found)
                badValue("paper");
        }
        if (has("width") || has("height")) {
            // Once either width or height is given, both are required and they replace the paper
            // size; each must be 20–2000 mm.
            size = QSizeF(number("width", 0, true), number("height", 0, true));
            if (size.width() < 20 || size.height() < 20 || size.width() > 2000 || size.height() > 2000)
                fail(QStringLiteral("纸张大小无效"));
        }
        // Landscape always puts the longer side across. Portrait reorders only paper sizes, so
        // width="297" height="210" without an orientation stays 297 × 210, while paper="A4" with
        // landscape becomes 297 × 210.
        const QString orientation = has("orientation") ? attr("orientation").trimmed() : QStringLiteral("portrait");
        if (orientation == QLatin1String("landscape"))
            size = QSizeF(std::max(size.width(), size.height()), std::min(size.width(), size.height()));
        else if (orientation == QLatin1String("portrait")) {
            if (has("paper"))
                size = QSizeF(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
        } else
            badValue("orientation");
        t.pageSize = size;
        if (has("margins")) {
            const QStringList parts = attr("margins").simplified().split(QLatin1Char(' '));
            QList<double> m;
            for (const QString &p : parts) {
                bool ok = false;
                const double v = p.toDouble(&ok);
                if (!ok || v < 0 || !std::isfinite(v))
                    badValue("margins");
                m << v;
            }
            // One value sets all four sides; four values go in QMarginsF order: left, top, right,
            // bottom. "10 20" fails.
            if (m.size() == 1)
                t.margins = QMarginsF(m[0], m[0], m[0], m[0]);
            else if (m.size() == 4)
                t.margins = QMarginsF(m[0], m[1], m[2], m[3]);
            else
                badValue("margins");
        }
        // Also checked when margins are left at their defaults; the printable area must stay
        // positive.
        if (t.margins.left() + t.margins.right() >= size.width()
            || t.margins.top() + t.margins.bottom() >= size.height())
            fail(QStringLiteral("页边距超出纸张"));
        t.font = font(t.font);

        // readNextStartElement skips text between bands and stops at </report>.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("band"))
                fail(QStringLiteral("<report> 中只能有 <band>，而不是 <%1>").arg(m_xml.name()));
            t.bands.push_back(readBand(t));
        }
        // Detail needs master, a detail header needs detail, and master and detail must read
        // different datasets.
        if (t.band(BandKind::DetailData) && !t.band(BandKind::MasterData))
            throw ReportError(QStringLiteral("有 detailData 带区时必须有 masterData 带区"));
        if (t.band(BandKind::DetailHeader) && !t.band(BandKind::DetailData))
            throw ReportError(QStringLiteral("有 detailHeader 带区时必须有 detailData 带区"));
        const ReportBand *master = t.band(BandKind::MasterData);
        const ReportBand *detail = t.band(BandKind::DetailData);
        if (master && detail && master->dataset == detail->dataset)
            throw ReportError(QStringLiteral("masterData 与 detailData 不能使用同一个数据集"));
    }

    ReportBand readBand(const ReportTemplate &t)
    {
        checkAttributes({"kind", "height", "dataset", "newPage", "repeat"});
        ReportBand b;
        // A missing kind reads as empty and fails as an invalid value.
        const QString kind = attr("kind").trimmed();
        bool found = false;
        for (const BandName &n : bandNames) {
            if (kind == QLatin1String(n.name)) {
                b.kind = n.kind;
                found = true;
            }
        }
        if (!found)
            badValue("kind");
        // Duplicate kinds are rejected, so ReportTemplate::band always finds the only band of a
        // kind.
        if (t.band(b.kind))
            fail(QStringLiteral("带区 %1 重复").arg(kind));
        b.height = number("height", 0, true);
        const bool data = b.kind == BandKind::MasterData || b.kind == BandKind::DetailData;
        if (data) {
            if (!has("dataset"))
                fail(QStringLiteral("带区 %1 缺少属性 dataset").arg(kind));
            b.dataset = identifier("dataset");
        } else if (has("dataset"))
            fail(QStringLiteral("带区 %1 不使用数据集").arg(kind));
        if (has("newPage") && b.kind != BandKind::MasterData)
            fail(QStringLiteral("只有 masterData 带区有 newPage"));
        b.newPage = flag("newPage", false);
        if (has("repeat") && b.kind != BandKind::MasterHeader && b.kind != BandKind::DetailHeader)
            fail(QStringLiteral("只有 masterHeader 和 detailHeader 带区有 repeat"));
        b.repeat = flag("repeat", true);
        // The band must fit the printable height: A4 with 10 mm top and bottom margins allows at
        // most 277 mm.
        if (b.height > t.pageSize.height() - t.margins.top() - t.margins.bottom())
            fail(QStringLiteral("带区 %1 比页面还高").arg(kind));

        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("text"))
                b.objects.push_back(readText(t));
            else if (m_xml.name() == QLatin1String("line"))
                b.objects.push_back(readLine());
            else if (m_xml.name() == QLatin1String("rect"))
                b.objects.push_back(readRect());
            else
                fail(QStringLiteral("带区中只能有 <text>、<line>、<rect>，而不是 <%1>").arg(m_xml.name()));
        }
        return b;
    }

    QRectF box()
    {
        // x and y may be negative; w and h may not. All four are required.
        return QRectF(number("x", 0, true, true), number("y", 0, true, true), number("w", 0, true),
                      number("h", 0, true));
    }

    ReportObject readText(const ReportTemplate &t)
    {
        checkAttributes({"x", "y", "w", "h", "align", "valign", "font", "size", "bold", "italic", "wrap", "frame",
                         "lineWidth", "fill", "padding"});
        ReportObject o;
        o.kind = ReportObject::Text;
        o.rect = box();
        o.font = font(t.font);
        // Horizontal and vertical flags are combined; the default is left and vertically centred.
        const int h = choice("align", Qt::AlignLeft,
                             {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}});
        const int v = choice("valign", Qt::AlignVCenter,
                             {{"top", Qt::AlignTop}, {"middle", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}});
        o.align = h | v;
        o.wrap = flag("wrap", false);
        if (has("frame")) {
            // Words add up: "left bottom" gives FrameLeft | FrameBottom, and "none" adds nothing.
            const QStringList sides = attr("frame").simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &s : sides) {
                if (s == QLatin1String("all"))
                    o.frame |= FrameAll;
                else if (s == QLatin1String("left"))
                    o.frame |= FrameLeft;
                else if (s == QLatin1String("top"))
                    o.frame |= FrameTop;
                else if (s == QLatin1String("right"))
                    o.frame |= FrameRight;
                else if (s == QLatin1String("bottom"))
                    o.frame |= FrameBottom;
                else if (s != QLatin1String("none"))
                    badValue("frame");
            }
        }
        o.lineWidth = number("lineWidth", o.lineWidth);
        o.padding = number("padding", o.padding);
        readFill(o);
        // Taken before readElementText moves past the element, so format errors point at the start
        // tag.
        const int line = int(m_xml.lineNumber());
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return o; // reported by read()
        o.pieces = parseTextPieces(content.trimmed());
        for (const TextPiece &p : o.pieces) {
            if (p.kind == TextPiece::Field && !isValidFieldFormat(p.format))
                throw ReportError(QStringLiteral("第 %1 行：格式无效：%2").arg(line).arg(p.format));
        }
        return o;
    }

    void readFill(ReportObject &o)
    {
        if (!has("fill"))
            return;
        // Accepts whatever QColor::fromString accepts, such as colour names and # forms.
        o.fill = QColor::fromString(attr("fill").trimmed());
        if (!o.fill.isValid())
            badValue("fill");
    }

    ReportObject readLine()
    {
        checkAttributes({"x1", "y1", "x2", "y2", "lineWidth"});
        ReportObject o;
        o.kind = ReportObject::Line;
        o.line = QLineF(number("x1", 0, true, true), number("y1", 0, true, true), number("x2", 0, true, true),
                        number("y2", 0, true, true));
        o.lineWidth = number("lineWidth", o.lineWidth);
        // Content inside <line> and <rect> is skipped without checks.
        m_xml.skipCurrentElement();
        return o;
    }

    ReportObject readRect()
    {
        checkAttributes({"x", "y", "w", "h", "lineWidth", "fill"});
        ReportObject o;
        o.kind = ReportObject::Rect;
        o.rect = box();
        o.lineWidth = number("lineWidth", o.lineWidth);
        readFill(o);
        m_xml.skipCurrentElement();
        return o;
    }

    QXmlStreamReader m_xml;
    bool m_seenReport = false;
};

// Any of these letters marks a date format; valid number formats never contain them.
bool isDateFormat(const QString &format)
{
    for (QChar c : format) {
        if (c == QLatin1Char('y') || c == QLatin1Char('M') || c == QLatin1Char('d') || c == QLatin1Char('H')
            || c == QLatin1Char('h') || c == QLatin1Char('m') || c == QLatin1Char('s'))
            return true;
    }
    return false;
}

struct NumberFormat {
    bool valid = false;
    bool grouping = false;
    int minDecimals = 0;
    int maxDecimals = 0;
};

NumberFormat numberFormat(const QString &format)
{
    // Allows #s and commas, then zeros, then an optional point with zeros then #s, and needs at
    // least one 0. "#,##0.00" is valid; "#.##" has no 0 and "0.#0" puts a 0 after a #, so both
    // fail.
    static const QRegularExpression re(QStringLiteral("^[#,]*0*(\\.0*#*)?$"));
    NumberFormat f;
    if (format.isEmpty() || !re.match(format).hasMatch() || !format.contains(QLatin1Char('0')))
        return f;
    f.valid = true;
    const int point = format.indexOf(QLatin1Char('.'));
    // Grouping is on if a comma appears anywhere before the point.
    f.grouping = format.left(point < 0 ? format.size() : point).contains(QLatin1Char(','));
    if (point >= 0) {
        const QString decimals = format.mid(point + 1);
        // Zeros after the point are always shown and #s only when needed: "0.0##" gives at least 1
        // and at most 3 decimals.
        f.minDecimals = int(decimals.count(QLatin1Char('0')));
        f.maxDecimals = int(decimals.size());
    }
    return f;
}

QString formatNumber(double v, const NumberFormat &f)
{
    QString s = QString::number(v, 'f', f.maxDecimals);
    if (f.maxDecimals > f.minDecimals) {
        // Trims trailing zeros but never below minDecimals. With 3.5 and "0.0##", "3.500" gives
        // keep = 3, so it becomes "3.5".
        int keep = int(s.size()) - (f.maxDecimals - f.minDecimals);
        while (s.size() > keep && s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    bool negative = s.startsWith(QLatin1Char('-'));
    // The sign is removed before grouping so no comma lands after it, and dropped entirely when
    // only zeros remain: -0.001 with "0.00" shows "0.00".
    if (negative) {
        s.remove(0, 1);
        static const QRegularExpression zero(QStringLiteral("^[0.]*$"));
        if (zero.match(s).hasMatch())
            negative = false;
    }
    if (f.grouping) {
        int end = int(s.indexOf(QLatin1Char('.')));
        if (end < 0)
            end = int(s.size());
        // Commas go in from the right of the integer part: "1234567.89" → "1234,567.89" →
        // "1,234,567.89".
        for (int i = end - 3; i > 0; i -= 3)
            s.insert(i, QLatin1Char(','));
    }
    return negative ? QLatin1Char('-') + s : s;
}

bool isZeroDate(const QDate &d)
{
    // This date is treated as no date; formatFieldValue shows it as empty.
    return d == QDate(1899, 12, 30);
}

// A stored date or time: QDate, QDateTime or text in one of the stored forms.
QDateTime toDateTime(const QVariant &value, bool *ok)
{
    *ok = true;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    // Text forms are tried in order and the first valid parse wins; any other text leaves ok
    // false.
    const QString text = value.toString().trimmed();
    static const char *const forms[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                        "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm",
                                        "yyyy-MM-dd",          "yyyy-M-d"};
    for (const char *form : forms) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(form));
        if (dt.isValid())
            return dt;
    }
    *ok = false;
    return {};
}

// Text holding digits is not counted here; formatFieldValue parses such text itself.
bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns the first band of the kind, or null when there is none.
const ReportBand *ReportTemplate::band(BandKind kind) const
{
    for (const ReportBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

ReportTemplate ReportTemplate::parse(const QString &text)
{
    return Reader(text).read();
}

bool isValidFieldFormat(const QString &format)
{
    // Uses the same tests formatFieldValue uses to choose between the date and number paths.
    return format.isEmpty() || isDateFormat(format) || numberFormat(format).valid;
}

QString formatFieldValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Date values, or any value given a date format, take this path; text that parses as no date
    // is printed as it is.
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime || isDateFormat(format)) {
        bool ok = false;
        const QDateTime dt = toDateTime(value, &ok);
        if (!ok)
            return value.toString();
        if (isZeroDate(dt.date()))
            return QString();
        // Without a format, a QDate prints without a time and every other value with one.
        if (!format.isEmpty())
            return dt.toString(format);
        if (value.typeId() == QMetaType::QDate)
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    const NumberFormat nf = numberFormat(format);
    // Taken for number types, or for text given a number format: the text "12.5" with "0.00"
    // prints "12.50"; blank text prints empty, and text that is not a number prints as it is.
    if (isNumberType(value) || nf.valid) {
        bool ok = isNumberType(value);
        double v = value.toDouble();
        if (!ok) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QString();
            v = text.toDouble(&ok);
            if (!ok)
                return value.toString();
        }
        if (!nf.valid) {
            // Without a format, doubles and floats go through money::text, while integers print
            // plainly (3 gives "3").
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                return money::text(v);
            return value.toString();
        }
        return formatNumber(v, nf);
    }
    const QString text = value.toString();
    // The zero date stored as text ("1899-12-30", perhaps with a time) shows empty.
    if (text.startsWith(QLatin1String("1899-12-30"))) {
        bool ok = false;
        toDateTime(text, &ok);
        if (ok)
            return QString();
    }
    return text;
}

std::vector<TextPiece> parseTextPieces(const QString &content)
{
    // Matches [PAGE], [PAGES] or [dataset.field] with an optional ":format", which cannot contain
    // "]". Other bracketed text stays literal.
    static const QRegularExpression re(
        QStringLiteral("\\[(?:(PAGE|PAGES)|([A-Za-z_][A-Za-z0-9_]*)\\.([A-Za-z_][A-Za-z0-9_]*)(?::([^\\]]*))?)\\]"));
    std::vector<TextPiece> pieces;
    qsizetype at = 0;
    // Adds the text between at and end only when it is not empty, so neighbouring placeholders
    // produce no empty pieces.
    auto literal = [&](qsizetype end) {
        if (end > at) {
            TextPiece p;
            p.text = content.mid(at, end - at);
            pieces.push_back(p);
        }
    };
    // For example, "第[PAGE]页 [orders.amount:#,##0.00]" gives the literal "第", a page number, the
    // literal "页 ", then a field for dataset orders, field amount, format "#,##0.00".
    for (auto it = re.globalMatch(content); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        literal(m.capturedStart());
        TextPiece p;
        if (m.capturedLength(1) > 0) {
            p.kind = m.captured(1) == QLatin1String("PAGE") ? TextPiece::PageNumber : TextPiece::PageCount;
        } else {
            p.kind = TextPiece::Field;
            p.dataset = m.captured(2);
            p.field = m.captured(3);
            p.format = m.captured(4);
        }
        pieces.push_back(p);
        at = m.capturedEnd();
    }
    literal(content.size());
    return pieces;
}
