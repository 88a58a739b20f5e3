#include "exportformat.h"

#include "platform/db/dataset.h"
#include "platform/grid/listgrid.h"
#include "platform/text/gbk.h"

#include <QSaveFile>

#include <cstring>
#include <vector>

ExportTable::ExportTable(const Dataset &dataset, QList<ExportColumn> columns)
    : m_dataset(&dataset)
    , m_columns(std::move(columns))
{
    for (const ExportColumn &c : m_columns) {
        m_fieldIndexes << dataset.fieldIndex(c.field);
        // A field without a display format shows a whole number as its digits.
        m_formatted << (dataset.numberText(c.field, 1.0) != QLatin1String("1"));
    }
}

ExportTable ExportTable::fromGrid(const Dataset &dataset, const ListGrid *grid, bool keepHiddenGaps)
{
    QList<ExportColumn> columns;
    const QStringList fields = dataset.visibleFields();
    int position = 0;
    for (int c = 0; c < fields.size(); ++c) {
        const bool hidden = grid && grid->isColumnHidden(c);
        if (!hidden)
            columns.append({fields.at(c), dataset.caption(fields.at(c)), keepHiddenGaps ? c : position++});
    }
    return ExportTable(dataset, columns);
}

int ExportTable::width() const
{
    return m_columns.isEmpty() ? 0 : m_columns.last().position + 1;
}

int ExportTable::rowCount() const
{
    return m_dataset->count();
}

QVariant ExportTable::value(int row, int column) const
{
    return m_dataset->value(row, m_fieldIndexes.at(column));
}

QString ExportTable::text(int row, int column) const
{
    // The grid's displayText() without its per-cell look-up of the field: a text as it
    // is, a whole number as its digits unless the field has a format, other numbers in
    // the field's format.
    const QVariant v = m_dataset->value(row, m_fieldIndexes.at(column));
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (!m_formatted.at(column))
            return QString::number(v.toLongLong());
        return m_dataset->numberText(m_columns.at(column).field, v.toDouble());
    case QMetaType::Double:
        return m_dataset->numberText(m_columns.at(column).field, v.toDouble());
    default:
        return m_dataset->displayText(row, m_columns.at(column).field);
    }
}

namespace {

// GB18030 codes of the Basic Multilingual Plane where they take one or two bytes, read
// once from iconv so that text is encoded by lookup; the rest (four-byte codes, and
// characters beyond the BMP) still goes through iconv, character by character.
class Gb18030Table {
public:
    Gb18030Table() : m_codes(0x10000, 0)
    {
        std::vector<char16_t> units;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c < 0xD800 || c > 0xDFFF)
                units.push_back(char16_t(c));
        }
        const QString all(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
        const QByteArray bytes = gbk::encodeGb18030(all);
        // A four-byte code has a digit (0x30 to 0x39) as its second byte, a two-byte
        // code never does.
        qsizetype at = 0;
        for (char16_t c : units) {
            if (at >= bytes.size())
                break;
            const uchar lead = uchar(bytes[at]);
            if (lead < 0x81 || at + 1 >= bytes.size()) {
                at += 1;
                continue;
            }
            const uchar second = uchar(bytes[at + 1]);
            if (second >= 0x30 && second <= 0x39) {
                at += 4;
                continue;
            }
            m_codes[c] = quint16(lead << 8 | second);
            at += 2;
        }
    }
    quint16 code(char16_t c) const { return m_codes[c]; }

private:
    std::vector<quint16> m_codes;
};

const Gb18030Table &gb18030Table()
{
    static const Gb18030Table table;
    return table;
}

void appendExportText(QByteArray &out, const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    // Written through a pointer into room for the worst case (four bytes a unit), then
    // cut to what was written: appending byte by byte costs more than the encoding.
    const qsizetype start = out.size();
    out.resize(start + n * 4);
    char *p = out.data() + start;
    const Gb18030Table *table = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (!table)
            table = &gb18030Table();
        const quint16 code = (c >= 0xD800 && c <= 0xDFFF) ? 0 : table->code(c);
        if (code) {
            *p++ = char(code >> 8);
            *p++ = char(code & 0xFF);
            continue;
        }
        qsizetype length = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            length = 2;
        // Every unit before took at most four bytes, so the four of this one fit.
        const QByteArray four = gbk::encodeGb18030(text.mid(i, length)).left(4);
        std::memcpy(p, four.constData(), size_t(four.size()));
        p += four.size();
        i += length - 1;
    }
    out.resize(p - out.constData());
}

} // namespace

namespace {

ListExporter exporter(const QString &name, std::shared_ptr<const ExportFormat> format)
{
    const QString extension = format->extension();
    return {name, extension, [format](const ExportTable &table, const QString &fileName) {
                return format->write(table, fileName);
            }};
}

} // namespace

const QList<ListExporter> &listExporters()
{
    static const QList<ListExporter> exporters = {
        exporter(QStringLiteral("Excel 文档 (*.xls)"), makeXlsExport()),
        exporter(QStringLiteral("Text files (*.txt)"), makeTextExport()),
        exporter(QStringLiteral("Comma separated values (*.csv)"), makeCsvExport()),
        exporter(QStringLiteral("HTML file (*.htm)"), makeHtmlExport()),
        exporter(QStringLiteral("Word 文档 (*.rtf)"), makeRtfExport()),
    };
    return exporters;
}

QByteArray delimitedFile(const ExportTable &table, QChar separator)
{
    const int columns = table.columnCount();
    const int rows = table.rowCount();
    QByteArray out;
    out.reserve(qsizetype(rows + 1) * qMax(columns, 1) * 12);
    auto put = [&out, separator](const QString &text) { appendExportText(out, quoteField(text, separator)); };
    const char sep = char(separator.unicode());
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.append(sep);
        put(table.columns().at(c).title);
    }
    out.append("\r\n");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.append(sep);
            put(table.text(r, c));
        }
        out.append("\r\n");
    }
    return out;
}

QString quoteField(const QString &field, QChar separator)
{
    bool quote = false;
    for (QChar ch : field) {
        if (ch == separator || ch == QLatin1Char('"') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return field;
    QString out = QStringLiteral("\"");
    for (QChar ch : field) {
        if (ch == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += ch;
    }
    out += QLatin1Char('"');
    return out;
}

QByteArray encodeExportText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    appendExportText(out, text);
    return out;
}

void saveExportFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("无法创建文件 %1：%2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ExportError(QStringLiteral("写入文件 %1 失败：%2").arg(fileName, file.errorString()));
}
