/*
 * Stores prepared report pages in a binary file and draws them. toBytes writes a magic tag and a
 * QDataStream header holding the version, title, page size and page count. After the header, each
 * page is written as its raw and packed sizes followed by its zlib-packed item stream. fromBytes
 * reverses this, checks every count, size, enum and coordinate, and throws ReportError at the
 * first bad value. writeItem and readItem must list the item fields in the same order, and
 * paintReportPage draws the items with a millimetre-to-device factor k.
 */
#include "reportpages.h"

#include <QDataStream>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSaveFile>

#include <zlib.h>

#include <cmath>

namespace {

// Leading bytes of every prepared report file; fromBytes rejects anything else before parsing.
const QByteArray fileMagic("EXDKRPZ1");
const quint32 fileVersion = 1;
// Cap on each page's raw and packed sizes, 64 MiB (67,108,864 bytes), checked before a buffer of
// that size is allocated.
const quint32 largestPage = 64u << 20;
// A fixed stream version, so the encoding of doubles and sizes does not depend on the Qt version
// reading the file.
const QDataStream::Version streamVersion = QDataStream::Qt_6_4;
// Bounds of what a page can hold, in millimetres: the largest paper a template may name, and
// a length far beyond any page for positions, which a report may place off the paper.
const double largestPaper = 2000;
const double largestLength = 100000;

// Colours in the layout of QColor's stream operator (a colour-model byte, then alpha, red, green,
// blue and a pad word), read by hand: QColor's own reader takes any model byte, and painting
// a colour of a model that does not exist is undefined.
void writeColour(QDataStream &s, const QColor &c)
{
    // An invalid colour is written with the Invalid model and zero channels, so readColour
    // restores QColor().
    if (!c.isValid()) {
        s << qint8(QColor::Invalid) << quint16(0xffff) << quint16(0) << quint16(0) << quint16(0) << quint16(0);
        return;
    }
    // Stored as 16-bit RGBA channels, so colours of other models are converted to RGB first.
    const QRgba64 v = c.toRgb().rgba64();
    s << qint8(QColor::Rgb) << v.alpha() << v.red() << v.green() << v.blue() << quint16(0);
}

// Accepts only the Invalid and Rgb models that writeColour produces; any other model byte makes
// the whole item unreadable.
bool readColour(QDataStream &s, QColor &c)
{
    qint8 model = 0;
    quint16 alpha = 0, red = 0, green = 0, blue = 0, pad = 0;
    s >> model >> alpha >> red >> green >> blue >> pad;
    if (model == qint8(QColor::Invalid))
        c = QColor();
    else if (model == qint8(QColor::Rgb))
        c = QColor::fromRgba64(red, green, blue, alpha);
    else
        return false;
    return true;
}

bool isLength(double v, double largest = largestLength)
{
    // NaN and infinities fail isfinite; the bounds are inclusive, so zero and largest itself pass.
    return std::isfinite(v) && v >= 0 && v <= largest;
}

bool isPosition(double v)
{
    return std::isfinite(v) && std::abs(v) <= largestLength;
}

void writeItem(QDataStream &s, const ReportItem &i)
{
    // Field order is the file format, and readItem reads the same sequence. An absent number is
    // written as false plus 0.0, so every item has the same layout.
    s << quint8(i.kind) << i.rect << i.line << i.text << i.font.family << i.font.size << i.font.bold << i.font.italic
      << qint32(i.align) << i.wrap << qint32(i.frame) << i.lineWidth;
    writeColour(s, i.fill);
    s << i.padding << i.number.isValid() << (i.number.isValid() ? i.number.toDouble() : 0.0) << qint32(i.band)
      << qint32(i.bandKind);
}

bool readItem(QDataStream &s, ReportItem &i)
{
    quint8 kind = 0;
    qint32 align = 0, frame = 0, band = 0, bandKind = 0;
    bool hasNumber = false;
    double number = 0;
    s >> kind >> i.rect >> i.line >> i.text >> i.font.family >> i.font.size >> i.font.bold >> i.font.italic >> align
        >> i.wrap >> frame >> i.lineWidth;
    const bool colourRead = readColour(s, i.fill);
    s >> i.padding >> hasNumber >> number >> band >> bandKind;
    // Checks run after every field is read, since a failed read only sets the stream status. align
    // may hold only horizontal and vertical alignment bits, and frame may take only values from 0
    // to FrameAll.
    if (s.status() != QDataStream::Ok || !colourRead || kind > ReportItem::Rect || bandKind < int(BandKind::ReportTitle)
        || bandKind > int(BandKind::Summary) || band < 0
        || (align & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) != 0 || frame < 0 || frame > FrameAll)
        return false;
    // Coordinates may be negative or off the paper within ±largestLength, but sizes may not be
    // negative. The font size must be between 1 and 200, and a stored number must be finite; the
    // negated comparison also rejects a NaN font size.
    if (!isPosition(i.rect.x()) || !isPosition(i.rect.y()) || !isLength(i.rect.width()) || !isLength(i.rect.height())
        || !isPosition(i.line.x1()) || !isPosition(i.line.y1()) || !isPosition(i.line.x2()) || !isPosition(i.line.y2())
        || !(i.font.size >= 1 && i.font.size <= 200) || !isLength(i.lineWidth) || !isLength(i.padding)
        || (hasNumber && !std::isfinite(number)))
        return false;
    // The enum and flag members are assigned only after validation.
    i.kind = ReportItem::Kind(kind);
    i.align = align;
    i.frame = frame;
    i.band = band;
    i.bandKind = BandKind(bandKind);
    i.number = hasNumber ? QVariant(number) : QVariant();
    return true;
}

QByteArray pageBytes(const ReportPage &page)
{
    QByteArray raw;
    QDataStream s(&raw, QIODevice::WriteOnly);
    s.setVersion(streamVersion);
    s << qint32(page.items.size());
    for (const ReportItem &i : page.items)
        writeItem(s, i);
    return raw;
}

QByteArray deflate(const QByteArray &raw)
{
    // compressBound sizes the buffer for the worst case, and the result is trimmed to the length
    // zlib reports.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

bool inflate(const QByteArray &packed, quint32 rawSize, QByteArray *raw)
{
    // Succeeds only when the data unpacks to exactly rawSize bytes: more data fails uncompress
    // with a full buffer, and less fails the final comparison.
    raw->resize(qsizetype(rawSize));
    uLongf size = rawSize;
    if (uncompress(reinterpret_cast<Bytef *>(raw->data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                   uLong(packed.size()))
        != Z_OK)
        return false;
    return size == rawSize;
}

[[noreturn]] void corrupt()
{
    throw ReportError(QStringLiteral("报表文件已损坏"));
}

QFont itemFont(const ReportFont &f, double pixelsPerMm, const QPaintDevice *device)
{
    QFont font(reportFontFamily(f.family));
    // Point sizes count in the device's logical resolution; scale them to the page's.
    font.setPointSizeF(f.size * pixelsPerMm * 25.4 / device->logicalDpiY());
    font.setBold(f.bold);
    font.setItalic(f.italic);
    // Without shaping, digits after Latin letters keep the glyphs the font's character map
    // gives them. Shaped, the CJK fonts' localized forms put in digit glyphs outside that
    // map, and PDF text maps (built from it) leave those digits out of the copied text.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
    return font;
}

QPen linePen(double widthMm, double pixelsPerMm)
{
    const double w = widthMm * pixelsPerMm;
    // Widths under one device pixel become Qt's zero-width cosmetic pen, drawn one pixel wide: 0.1
    // mm at 150 dpi is about 0.59 px and maps to 0.
    QPen pen(Qt::black, w < 1.0 ? 0.0 : w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    return pen;
}

} // namespace

bool ReportItem::operator==(const ReportItem &o) const
{
    return kind == o.kind && rect == o.rect && line == o.line && text == o.text && font == o.font && align == o.align
           && wrap == o.wrap && frame == o.frame && lineWidth == o.lineWidth && fill == o.fill && padding == o.padding
           && number == o.number && band == o.band && bandKind == o.bandKind;
}

QByteArray PreparedReport::toBytes() const
{
    QByteArray out = fileMagic;
    QByteArray header;
    {
        QDataStream s(&header, QIODevice::WriteOnly);
        s.setVersion(streamVersion);
        s << fileVersion << title << pageSize << qint32(pages.size());
    }
    out += header;
    // Each page is packed on its own and preceded by two quint32 sizes, so fromBytes can check the
    // bounds and read one page at a time.
    for (const ReportPage &page : pages) {
        const QByteArray raw = pageBytes(page);
        const QByteArray packed = deflate(raw);
        QByteArray sizes;
        QDataStream s(&sizes, QIODevice::WriteOnly);
        s << quint32(raw.size()) << quint32(packed.size());
        out += sizes;
        out += packed;
    }
    return out;
}

PreparedReport PreparedReport::fromBytes(const QByteArray &bytes)
{
    if (!bytes.startsWith(fileMagic))
        throw ReportError(QStringLiteral("不是已生成的报表文件"));
    // The stream reads a copy of the bytes that follow the magic tag.
    QDataStream s(bytes.mid(fileMagic.size()));
    s.setVersion(streamVersion);
    quint32 version = 0;
    qint32 count = 0;
    PreparedReport r;
    s >> version >> r.title >> r.pageSize >> count;
    // The page size must be non-empty and at most largestPaper millimetres on each side.
    if (s.status() != QDataStream::Ok || version != fileVersion || count < 0
        || !isLength(r.pageSize.width(), largestPaper) || !isLength(r.pageSize.height(), largestPaper)
        || r.pageSize.isEmpty())
        corrupt();
    for (qint32 n = 0; n < count; ++n) {
        quint32 rawSize = 0, packedSize = 0;
        s >> rawSize >> packedSize;
        if (s.status() != QDataStream::Ok || rawSize > largestPage || packedSize > largestPage)
            corrupt();
        QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
        QByteArray raw;
        // readRawData returns fewer bytes when the file ends inside the page.
        if (s.readRawData(packed.data(), int(packedSize)) != int(packedSize) || !inflate(packed, rawSize, &raw))
            corrupt();
        QDataStream ps(raw);
        ps.setVersion(streamVersion);
        qint32 items = 0;
        ps >> items;
        if (ps.status() != QDataStream::Ok || items < 0)
            corrupt();
        ReportPage page;
        for (qint32 i = 0; i < items; ++i) {
            ReportItem item;
            if (!readItem(ps, item))
                corrupt();
            page.items.append(item);
        }
        // Trailing bytes inside a page or after the last page count as corruption, so a file must
        // match its counts exactly.
        if (!ps.atEnd())
            corrupt();
        r.pages.append(page);
    }
    if (!s.atEnd())
        corrupt();
    return r;
}

void PreparedReport::save(const QString &path) const
{
    saveReportFile(path, toBytes());
}

// Open errors report the system's message; format errors come from fromBytes.
PreparedReport PreparedReport::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(file.errorString());
    return fromBytes(file.readAll());
}

void saveReportFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // The text is taken before cancelWriting discards the temporary file.
        const QString error = file.errorString();
        file.cancelWriting();
        throw ReportError(error);
    }
}

// Maps a template's font family to one installed here and caches the answer for each name. A
// missing family on the sans list, matched case-insensitively, falls back to Noto Sans CJK SC, and
// any other missing family to Noto Serif CJK SC. When that font is absent too, the name is
// returned unchanged.
QString reportFontFamily(const QString &family)
{
    static QHash<QString, QString> resolved;
    const auto found = resolved.constFind(family);
    if (found != resolved.cend())
        return *found;
    static const QStringList sans = {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"),
                                     QStringLiteral("Microsoft YaHei"), QStringLiteral("幼圆")};
    QString result = family;
    if (!QFontDatabase::hasFamily(family)) {
        const QString stand = sans.contains(family, Qt::CaseInsensitive) ? QStringLiteral("Noto Sans CJK SC")
                                                                         : QStringLiteral("Noto Serif CJK SC");
        if (QFontDatabase::hasFamily(stand))
            result = stand;
    }
    resolved.insert(family, result);
    return result;
}

// Draws the items in list order, so later items paint over earlier ones; rectangles map to origin
// + millimetres × k. highlight is the index of a text item to mark, and the painter's state is
// restored on return.
void paintReportPage(QPainter &p, const ReportPage &page, QPointF origin, double k, int highlight)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    auto map = [&](const QRectF &r) {
        return QRectF(origin.x() + r.x() * k, origin.y() + r.y() * k, r.width() * k, r.height() * k);
    };
    for (int n = 0; n < page.items.size(); ++n) {
        const ReportItem &item = page.items.at(n);
        switch (item.kind) {
        case ReportItem::Line:
            p.setPen(linePen(item.lineWidth, k));
            p.drawLine(QLineF(origin + item.line.p1() * k, origin + item.line.p2() * k));
            break;
        case ReportItem::Rect: {
            const QRectF r = map(item.rect);
            if (item.fill.isValid())
                p.fillRect(r, item.fill);
            p.setPen(linePen(item.lineWidth, k));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        }
        case ReportItem::Text: {
            const QRectF r = map(item.rect);
            if (item.fill.isValid())
                p.fillRect(r, item.fill);
            // The highlight goes over the item's own fill but under its frame and text.
            if (n == highlight)
                p.fillRect(r, QColor(255, 230, 80));
            if (item.frame) {
                p.setPen(linePen(item.lineWidth, k));
                if (item.frame & FrameLeft)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (item.frame & FrameTop)
                    p.drawLine(r.topLeft(), r.topRight());
                if (item.frame & FrameRight)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (item.frame & FrameBottom)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            }
            if (item.text.isEmpty())
                break;
            QFont font = itemFont(item.font, k, p.device());
            const QRectF inner = r.adjusted(item.padding * k, 0, -item.padding * k, 0);
            int flags = item.align;
            if (!item.wrap) {
                // A text wider than its cell is set smaller rather than cut off: a
                // clipped amount would read as another amount.
                const double width = QFontMetricsF(font, p.device()).horizontalAdvance(item.text);
                // Example: text 200 px wide in a 150 px cell at 10 pt is set at 10 × 0.97 × 0.75 ≈
                // 7.28 pt. The floor is 30% of the size, here 3 pt, even if the text still
                // overflows.
                if (width > inner.width() && width > 0)
                    font.setPointSizeF(
                        std::max(font.pointSizeF() * 0.97 * inner.width() / width, font.pointSizeF() * 0.3));
            } else {
                // A wrapped text taller than its cell is set smaller until it fits, so that
                // no line is cut off; a word wider than the cell breaks anywhere.
                flags |= Qt::TextWordWrap;
                const double smallest = font.pointSizeF() * 0.3;
                for (;;) {
                    const QFontMetricsF metrics(font, p.device());
                    QRectF need = metrics.boundingRect(inner, flags, item.text);
                    // A word more than half a pixel wider than the cell switches to breaking
                    // anywhere, and the switch stays in force for the smaller sizes tried after.
                    if (need.width() > inner.width() + 0.5) {
                        flags = (flags & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere;
                        need = metrics.boundingRect(inner, flags, item.text);
                    }
                    // Each step cuts the size by 10%, going 10, 9, 8.1 … pt. It stops once the
                    // text fits, or once the next step would fall below 30% of the starting size;
                    // from 10 pt that is about 3.14 pt.
                    if (need.height() <= inner.height() || font.pointSizeF() * 0.9 < smallest)
                        break;
                    font.setPointSizeF(font.pointSizeF() * 0.9);
                }
            }
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(inner, flags, item.text);
            break;
        }
        }
    }
    p.restore();
}
