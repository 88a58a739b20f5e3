#include "exportformat.h"

#include "platform/db/dataset.h"
#include "platform/grid/listgrid.h"
#include "platform/text/gbk.h"

#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

ExportTable::ExportTable(const Dataset &dataset, QList<ExportColumn> columns, const ListGrid *grid)
    : m_dataset(&dataset)
    , m_grid(grid)
    , m_columns(std::move(columns))
{
    for (const ExportColumn &c : m_columns) {
        m_fieldIndexes << dataset.fieldIndex(c.field);
        // A field without a display format shows a whole number as its digits.
        m_formatted << (numberText(int(m_fieldIndexes.size()) - 1, 1.0) != QLatin1String("1"));
        m_textFields << dataset.isTextField(m_fieldIndexes.last());
    }
    m_numberTexts.resize(size_t(m_columns.size()));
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
    return ExportTable(dataset, columns, grid);
}

QString ExportTable::numberText(int column, double value) const
{
    const QString &field = m_columns.at(column).field;
    return m_grid ? m_grid->numberText(field, value) : m_dataset->numberText(field, value);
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
        return numberText(column, v.toDouble());
    case QMetaType::Double:
        return numberText(column, v.toDouble());
    default:
        return m_grid ? m_grid->displayText(row, m_columns.at(column).field)
                      : m_dataset->displayText(row, m_columns.at(column).field);
    }
}

QStringView ExportTable::cellText(int row, int column, QString &scratch) const
{
    if (m_textFields.at(column))
        return m_dataset->textView(row, m_fieldIndexes.at(column));
    const QVariant v = m_dataset->value(row, m_fieldIndexes.at(column));
    if (v.typeId() == QMetaType::Double && !v.isNull()) {
        const double d = v.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        QHash<quint64, QString> &known = m_numberTexts[size_t(column)];
        auto it = known.constFind(bits);
        if (it != known.constEnd())
            return *it;
        scratch = numberText(column, d);
        if (known.size() < 4096)
            known.insert(bits, scratch);
        return scratch;
    }
    scratch = text(row, column);
    return scratch;
}

Dataset::CellKey ExportTable::cellKey(int row, int column, quint64 &key) const
{
    return m_dataset->cellKey(row, m_fieldIndexes.at(column), key);
}

qsizetype ExportTable::storedTextCount(int column) const
{
    return m_dataset->storedTextCount(m_fieldIndexes.at(column));
}

CellBytes::CellBytes(const ExportTable &table, Encode encode)
    : m_table(table)
    , m_encode(std::move(encode))
    , m_columns(size_t(table.columnCount()))
{
    const qsizetype rows = table.rowCount();
    for (int c = 0; c < table.columnCount(); ++c) {
        const qsizetype stored = table.storedTextCount(c);
        // Kept only where a stored text serves two rows or more on average.
        if (stored > 0 && stored * 2 <= rows)
            m_columns[size_t(c)].byText.resize(size_t(stored));
    }
}

QByteArrayView CellBytes::bytes(int row, int column)
{
    Column &c = m_columns[size_t(column)];
    quint64 key = 0;
    const Dataset::CellKey kind = m_table.cellKey(row, column, key);
    Span *slot = nullptr;
    switch (kind) {
    case Dataset::CellKey::Null:
        slot = &c.null;
        break;
    case Dataset::CellKey::Text:
        if (key < c.byText.size())
            slot = &c.byText[size_t(key)];
        break;
    case Dataset::CellKey::Number: {
        if (!c.numbersRepeat)
            break;
        ++c.lookups;
        const auto it = c.byNumber.constFind(key);
        if (it != c.byNumber.constEnd()) {
            ++c.hits;
            return kept(c, *it);
        }
        // A column of numbers that rarely repeat (keys, serials) is not kept.
        if (c.lookups >= 4096 && c.hits * 2 < c.lookups) {
            c.numbersRepeat = false;
            c.byNumber.clear();
            break;
        }
        slot = &c.byNumber[key];
        break;
    }
    case Dataset::CellKey::Other:
        break;
    }
    if (slot && slot->start != Unset)
        return kept(c, *slot);
    c.fresh.resize(0);
    m_encode(c.fresh, m_table.cellText(row, column, m_scratch));
    // A column keeps at most 16 MB of bytes; later values are made each time.
    if (!slot || c.bytes.size() + c.fresh.size() > (qsizetype(1) << 24))
        return c.fresh;
    *slot = {quint32(c.bytes.size()), quint32(c.fresh.size())};
    c.bytes.append(c.fresh);
    return kept(c, *slot);
}

void CellBytes::appendRow(QByteArray &out, int row, QByteArrayView before, QByteArrayView between, QByteArrayView after)
{
    const int columns = int(m_columns.size());
    m_row.resize(m_columns.size());
    // The line goes into the buffer in one piece: appending field by field costs more
    // than the copying.
    qsizetype length = before.size() + after.size() + std::max(columns - 1, 0) * between.size();
    for (int c = 0; c < columns; ++c) {
        m_row[size_t(c)] = bytes(row, c);
        length += m_row[size_t(c)].size();
    }
    const qsizetype at = out.size();
    out.resize(at + length);
    char *p = out.data() + at;
    auto put = [&p](QByteArrayView bytes) {
        if (bytes.isEmpty()) // an empty view may have no data at all
            return;
        std::memcpy(p, bytes.data(), size_t(bytes.size()));
        p += bytes.size();
    };
    put(before);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            put(between);
        put(m_row[size_t(c)]);
    }
    put(after);
}

ExportFile::ExportFile(const QString &fileName)
    : m_fileName(fileName)
    , m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("无法创建文件 %1：%2").arg(fileName, m_file.errorString()));
    m_buffer.reserve(Chunk + Chunk / 4);
}

void ExportFile::flush()
{
    if (m_file.write(m_buffer) != m_buffer.size())
        throw ExportError(QStringLiteral("写入文件 %1 失败：%2").arg(m_fileName, m_file.errorString()));
    m_buffer.resize(0);
}

void ExportFile::commit()
{
    flush();
    if (!m_file.commit())
        throw ExportError(QStringLiteral("写入文件 %1 失败：%2").arg(m_fileName, m_file.errorString()));
}

namespace {

void appendExportText(QByteArray &out, QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    // Written through a pointer into room for the worst case (four bytes a unit), then
    // cut to what was written: appending byte by byte costs more than the encoding.
    const qsizetype start = out.size();
    out.resize(start + n * 4);
    char *p = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        const quint16 code = gbk::gb18030Code(c);
        if (code) {
            *p++ = char(code >> 8);
            *p++ = char(code & 0xFF);
            continue;
        }
        qsizetype length = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            length = 2;
        // Every unit before took at most four bytes, so the four of this one fit.
        const QByteArray four = gbk::encodeGb18030(text.mid(i, length).toString()).left(4);
        std::memcpy(p, four.constData(), size_t(four.size()));
        p += four.size();
        i += length - 1;
    }
    out.resize(p - out.constData());
}

// Whether a spreadsheet opening the file would take the text for a formula: it begins with
// "=" or "@", or with "+" or "-" and is no plain figure, tabs and carriage returns before
// them left aside (a spreadsheet drops them). A figure (one sign at its start and a digit,
// then digits, blanks and ".,()/" only) stays as it is: a phone such as "+86 138 0000 0000",
// an amount such as "-12.5"; "+1+2" is a sum. A sign alone is text to a spreadsheet too.
bool readsAsFormula(QStringView text)
{
    while (!text.isEmpty() && (text.front() == QLatin1Char('\t') || text.front() == QLatin1Char('\r')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    const char16_t first = text.front().unicode();
    if (first == u'=' || first == u'@')
        return true;
    if ((first != u'+' && first != u'-') || text.size() == 1)
        return false;
    const char16_t second = text[1].unicode();
    if (second < u'0' || second > u'9')
        return true;
    return std::any_of(text.begin() + 2, text.end(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return !((u >= u'0' && u <= u'9') || u == u' ' || u == u'.' || u == u',' || u == u'(' || u == u')'
                 || u == u'/');
    });
}

// The field as delimited text keeps it: in quotes, its quotes doubled, when it holds the
// separator, a quote or a line break; otherwise as it is. A text that a spreadsheet would
// take for a formula gets a leading "'", so that it shows as the text it is.
void appendField(QByteArray &out, QStringView field, char16_t separator)
{
    const bool quote = std::any_of(field.begin(), field.end(), [separator](QChar ch) {
        const char16_t u = ch.unicode();
        return u == separator || u == u'"' || u == u'\r' || u == u'\n';
    });
    const bool formula = readsAsFormula(field);
    if (!quote) {
        if (formula)
            out.append('\'');
        appendExportText(out, field);
        return;
    }
    out.append('"');
    if (formula)
        out.append('\'');
    qsizetype from = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('"')) {
            appendExportText(out, field.mid(from, i + 1 - from));
            out.append('"');
            from = i + 1;
        }
    }
    appendExportText(out, field.mid(from));
    out.append('"');
}

} // namespace

namespace {

ListExporter exporter(const QString &name, std::shared_ptr<const ExportFormat> format)
{
    const QString extension = format->extension();
    return {name, extension,
            [format](const ExportTable &table, const QString &fileName) { return format->write(table, fileName); }};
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

void writeDelimitedFile(const ExportTable &table, QChar separator, const QString &fileName)
{
    const int columns = table.columnCount();
    const int rows = table.rowCount();
    const char16_t sep = separator.unicode();
    ExportFile file(fileName);
    QByteArray &out = file.buffer();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.append(char(sep));
        appendField(out, table.columns().at(c).title, sep);
    }
    out.append("\r\n");
    CellBytes cells(table, [sep](QByteArray &bytes, QStringView text) { appendField(bytes, text, sep); });
    const char between[] = {char(sep)};
    for (int r = 0; r < rows; ++r) {
        cells.appendRow(out, r, {}, QByteArrayView(between, 1), "\r\n");
        file.flushIfFull();
    }
    file.commit();
}
