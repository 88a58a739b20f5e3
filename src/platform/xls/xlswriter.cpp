/*
 * Streams a BIFF2 worksheet into a heap buffer and from there into a QSaveFile that replaces the
 * target only when XlsClose() commits it. XlsCreate() opens the file and writes the fixed header
 * records. Cell writers reserve room at the buffer's end with cellRecord(), fill the record in
 * place with cellStart(), advance m_used and flush once it reaches FlushSize; header records go
 * through append() instead. The first failure sets m_error and clears m_writing, after which
 * cellRecord() and append() drop everything. The xls functions check a table's size, write it as
 * title row plus rows through Cell::writeTo(), and turn the writer's XlsTextLoss into a message.
 */
#include "xlswriter.h"

#include "platform/text/gbk.h"

#include <QDate>
#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <vector>

namespace {

// Record type words, written first in each record header by XlsWriteRecordHeader() and
// cellStart().
constexpr quint16 RecordInteger = 0x0002;
constexpr quint16 RecordNumber = 0x0003;
constexpr quint16 RecordLabel = 0x0004;
constexpr quint16 RecordBof = 0x0009;
constexpr quint16 RecordEof = 0x000A;
constexpr quint16 RecordFormat = 0x001E;
constexpr quint16 RecordFormatCount = 0x001F;
constexpr quint16 RecordCodePage = 0x0042;
constexpr quint16 RecordFont = 0x0031;
constexpr quint16 RecordXf = 0x0043;

// The built-in number formats, in the order their indexes refer to them.
const char *const builtInFormats[] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    R"(/"$/"#,##0_);//(/"$/"#,##0//))",
    R"(/"$/"#,##0_);[Red]//(/"$/"#,##0//))",
    R"(/"$/"#,##0.00_);//(/"$/"#,##0.00//))",
    R"(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))",
    "0%",
    "0.00%",
    "0.00E+00",
    "m/d/yy",
    "d//-mmm//-yy",
    "d//-mmm",
    "mmm//-yy",
    "h:mm// AM/PM",
    "h:mm:ss// AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy// h:mm",
};
// 21 entries, written as FORMATCOUNT and one FORMAT each, so a format index in attribute byte 2
// picks builtInFormats[index].
constexpr int builtInFormatCount = int(sizeof builtInFormats / sizeof builtInFormats[0]);

} // namespace

XlsWriter::XlsWriter() = default;

XlsWriter::~XlsWriter()
{
    // An unclosed writer drops its temporary file here, so destroying it never replaces the
    // target.
    cancel();
}

// Encodes into a stack array of MaxTextBytes and copies out only the bytes used; either
// out-pointer may be null.
QByteArray XlsWriter::labelBytes(const QString &text, bool *cut, bool *replaced)
{
    bool cutHere = false;
    bool replacedHere = false;
    char bytes[MaxTextBytes];
    const int size = labelBytesInto(text, bytes, cutHere, replacedHere);
    if (cut)
        *cut = cutHere;
    if (replaced)
        *replaced = replacedHere;
    return QByteArray(bytes, size);
}

// Takes each UTF-16 unit in turn and stops at the first character that does not fit whole, so a
// two-byte GBK code is never split. Example: 127 Chinese characters fill 254 bytes; a 128th needs
// 256 > 255, so cut is set and 254 is returned, even if ASCII follows.
int XlsWriter::labelBytesInto(const QString &text, char *out, bool &cut, bool &replaced)
{
    int size = 0;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (size + 1 > MaxTextBytes) {
                cut = true;
                break;
            }
            out[size++] = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A character beyond the BMP: GBK has none of them.
            if (c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                ++i;
            if (size + 1 > MaxTextBytes) {
                cut = true;
                break;
            }
            out[size++] = '?';
            replaced = true;
            continue;
        }
        const quint16 code = gbk::code(c);
        // A code above 0xFF is written lead byte first; smaller nonzero codes are single bytes.
        if (code > 0xFF) {
            if (size + 2 > MaxTextBytes) {
                cut = true;
                break;
            }
            out[size++] = char(code >> 8);
            out[size++] = char(code & 0xFF);
        } else {
            if (size + 1 > MaxTextBytes) {
                cut = true;
                break;
            }
            // Code 0 means GBK has no such character: it is written as '?' and marks the text
            // replaced.
            out[size++] = code ? char(code) : '?';
            replaced = replaced || !code;
        }
    }
    return size;
}

bool XlsWriter::XlsCreate(const QString &fileName)
{
    // Drops any file still open from an earlier call; m_error is cleared, so an error from that
    // file is not carried over.
    cancel();
    m_error.clear();
    // The buffer is allocated once and reused by later files on the same writer.
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(BufferSize);
    m_used = 0;
    m_synced = 0;
    m_file = std::make_unique<QSaveFile>(fileName);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("无法创建文件 %1：%2").arg(fileName, m_file->errorString()));
        m_file.reset();
        return false;
    }
    // Must come before the header records, because append() drops every byte while m_writing is
    // false.
    m_writing = true;
    m_loss = XlsTextLoss();
    XlsWriteBof(5, 0x0010);
    XlsWriteCodePage(936);
    // Font 0 (Arial, 10 pt) and XF 0 (font 0, format 0, no flags), which the cells'
    // attribute bytes 0, 0, 0 refer to.
    XlsWriteRecordHeader(RecordFont, 10);
    // The FONT body is height word 200, option word 0, name length byte 5 and the five name bytes:
    // 2 + 2 + 1 + 5 = 10, the length in the header.
    XlsWriteWord(200);
    XlsWriteWord(0);
    XlsWriteByte(5);
    XlsWriteChars(QByteArrayLiteral("Arial"));
    XlsWriteRecordHeader(RecordXf, 4);
    XlsWriteChars(QByteArray(4, '\0'));
    // Reset so that cells written after a reused writer's earlier calls to XlsSetAttr* refer to XF
    // 0 again.
    m_attr1 = m_attr2 = m_attr3 = 0;
    XlsWriteFormatCount(builtInFormatCount);
    for (const char *format : builtInFormats)
        XlsWriteFormat(QString::fromLatin1(format));
    return true;
}

bool XlsWriter::XlsClose()
{
    // Without a file, an error already recorded (say by a failed XlsCreate()) is kept; otherwise a
    // generic one is set.
    if (!m_file) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("没有打开的 .xls 文件");
        return false;
    }
    // EOF and flush come before the error check because the final write can itself fail; after an
    // earlier error both write nothing.
    XlsWriteEof();
    flush();
    if (!m_error.isEmpty()) {
        cancel();
        return false;
    }
    // commit() alone replaces the target; on failure the QSaveFile is reset and the target is left
    // as it was.
    if (!m_file->commit()) {
        fail(QStringLiteral("无法保存文件 %1：%2").arg(m_file->fileName(), m_file->errorString()));
        m_file.reset();
        return false;
    }
    m_file.reset();
    m_writing = false;
    return true;
}

// m_used is cleared so bytes buffered for a dropped file never reach the next one; m_error is kept
// for errorString().
void XlsWriter::cancel()
{
    // An uncommitted QSaveFile removes its temporary file and leaves the target alone.
    m_file.reset();
    m_writing = false;
    m_used = 0;
}

// Only the first reason is kept. Clearing m_writing makes every later cellRecord() and append()
// return without writing.
void XlsWriter::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    m_writing = false;
}

void XlsWriter::flush()
{
    if (!m_file || m_used == 0)
        return;
    // After an error the buffered bytes are discarded rather than written, but m_used is still
    // reset.
    if (m_error.isEmpty() && m_file->write(m_buffer.get(), m_used) != m_used)
        fail(QStringLiteral("写入文件 %1 失败：%2").arg(m_file->fileName(), m_file->errorString()));
    m_used = 0;
    if (m_error.isEmpty() && m_file->flush()) {
        // Starts putting what is written on the disk while the rest is produced, so that
        // the commit's wait for the disk is short. Only a hint: the commit's own sync
        // reports any failure to store the file.
        const qint64 written = m_file->pos();
        // sync_file_range is a Linux call; m_synced advances only when it succeeds, so a refused
        // range is asked for again, from the same offset, at the next flush.
        if (m_file->handle() >= 0 && written > m_synced
            && ::sync_file_range(m_file->handle(), m_synced, written - m_synced, SYNC_FILE_RANGE_WRITE) == 0)
            m_synced = written;
    }
}

char *XlsWriter::cellRecord(int row, int column, qsizetype size)
{
    // The unsigned casts fold negatives into the range test: row -1 becomes a huge value above
    // MaxRow. The slow path lets cellPosition() record which bound was broken.
    if (Q_UNLIKELY(!m_writing || uint(row) > uint(MaxRow) || uint(column) > uint(MaxColumn))) {
        cellPosition(row, column);
        return nullptr;
    }
    // Flushing first means the record always lands in one contiguous piece at the buffer's end.
    if (Q_UNLIKELY(m_used + size > BufferSize))
        flush();
    return m_buffer.get() + m_used;
}

bool XlsWriter::cellPosition(int row, int column)
{
    if (!m_writing)
        return false;
    if (row < 0 || row > MaxRow) {
        fail(QStringLiteral("行号 %1 超出 .xls 文件的范围（0 到 %2）").arg(row).arg(MaxRow));
        return false;
    }
    if (column < 0 || column > MaxColumn) {
        fail(QStringLiteral("列号 %1 超出 .xls 文件的范围（0 到 %2）").arg(column).arg(MaxColumn));
        return false;
    }
    return true;
}

// Lays out the 11 bytes of CellStart: type, body length (the record minus its 4-byte header), row,
// column, then the three attribute bytes. Row and column were range-checked, so the quint16 casts
// keep them whole.
void XlsWriter::cellStart(char *record, quint16 type, quint16 length, int row, int column) const
{
    qToLittleEndian<quint16>(type, record);
    qToLittleEndian<quint16>(length, record + 2);
    qToLittleEndian<quint16>(quint16(row), record + 4);
    qToLittleEndian<quint16>(quint16(column), record + 6);
    record[8] = char(m_attr1);
    record[9] = char(m_attr2);
    record[10] = char(m_attr3);
}

void XlsWriter::XlsSetAttr1(bool hidden, bool locked)
{
    m_attr1 = quint8((hidden ? 0x80 : 0) | (locked ? 0x40 : 0));
}

void XlsWriter::XlsSetAttr2(int fontIndex, int formatIndex)
{
    // Font index goes in the top two bits and format index in the low six; extra bits are masked
    // off silently: font 5 and format 70 give 1 * 64 + 6 = 70.
    m_attr2 = quint8((fontIndex & 0x03) * 64 + (formatIndex & 0x3F));
}

void XlsWriter::XlsSetAttr3(bool shaded, bool bottom, bool top, bool right, bool left, quint8 alignment)
{
    // Alignment keeps its low three bits; the shading and border flags take 0x80 down to 0x08.
    m_attr3 = quint8((alignment & 0x07) | (shaded ? 0x80 : 0) | (bottom ? 0x40 : 0) | (top ? 0x20 : 0)
                     | (right ? 0x10 : 0) | (left ? 0x08 : 0));
}

void XlsWriter::XlsWriteInteger(int row, int column, qint64 value)
{
    // INTEGER holds only an unsigned 16-bit value, so 70000 or -1 go out as a NUMBER; a value
    // beyond 2^53 becomes the nearest double.
    if (value < 0 || value > 0xFFFF) {
        XlsWriteNumber(row, column, double(value));
        return;
    }
    char *record = cellRecord(row, column, CellStart + 2);
    if (!record)
        return;
    // Body length 9 is the 13-byte record minus its 4-byte header.
    cellStart(record, RecordInteger, 9, row, column);
    qToLittleEndian<quint16>(quint16(value), record + CellStart);
    m_used += CellStart + 2;
    if (m_used >= FlushSize)
        flush();
}

void XlsWriter::XlsWriteNumber(int row, int column, double value)
{
    char *record = cellRecord(row, column, CellStart + 8);
    if (!record)
        return;
    cellStart(record, RecordNumber, 15, row, column);
    quint64 bits;
    // memcpy takes the double's bit pattern, which is then stored little-endian; body length 15 is
    // 7 cell bytes plus 8.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, record + CellStart);
    m_used += CellStart + 8;
    if (m_used >= FlushSize)
        flush();
}

void XlsWriter::XlsWriteLabel(int row, int column, const QString &text)
{
    // Reserves the largest LABEL, 11 + 1 + 255 = 267 bytes, because the text is encoded straight
    // into the buffer before its length is known.
    char *record = cellRecord(row, column, CellStart + 1 + MaxTextBytes);
    if (!record)
        return;
    bool cut = false;
    bool replaced = false;
    const int size = labelBytesInto(text, record + CellStart + 1, cut, replaced);
    countLoss(column, cut, replaced);
    endLabel(record, row, column, size);
}

void XlsWriter::XlsWriteLabelBytes(int row, int column, QByteArrayView bytes, bool cut, bool replaced)
{
    // Input longer than 255 bytes is counted as cut, whatever the caller's flag says.
    const qsizetype size = std::min<qsizetype>(bytes.size(), MaxTextBytes);
    char *record = cellRecord(row, column, CellStart + 1 + size);
    if (!record)
        return;
    countLoss(column, cut || size < bytes.size(), replaced);
    if (size > 0)
        std::memcpy(record + CellStart + 1, bytes.data(), size_t(size));
    endLabel(record, row, column, int(size));
}

void XlsWriter::endLabel(char *record, int row, int column, int size)
{
    // The header is filled in last, once the text length is known: body length is size + 8, so 10
    // text bytes give 18 and a 22-byte record.
    cellStart(record, RecordLabel, quint16(size + 8), row, column);
    record[CellStart] = char(size);
    m_used += CellStart + 1 + size;
    if (m_used >= FlushSize)
        flush();
}

void XlsWriter::countLoss(int column, bool cut, bool replaced)
{
    // Each cell is counted, while columns go into sets, so many cut cells in one column name it
    // once.
    if (cut) {
        ++m_loss.cutCells;
        m_loss.cutColumns.insert(column);
    }
    if (replaced) {
        ++m_loss.replacedCells;
        m_loss.replacedColumns.insert(column);
    }
}

void XlsWriter::XlsWriteFormatCount(int count)
{
    XlsWriteRecordHeader(RecordFormatCount, 2);
    XlsWriteWord(quint16(count));
}

void XlsWriter::XlsWriteFormat(const QString &text)
{
    // The format strings are ASCII, one byte per character; the body is those bytes plus their
    // length byte.
    const QByteArray bytes = labelBytes(text);
    XlsWriteRecordHeader(RecordFormat, quint16(bytes.size() + 1));
    XlsWriteByte(quint8(bytes.size()));
    XlsWriteChars(bytes);
}

void XlsWriter::XlsWriteCodePage(quint16 codePage)
{
    XlsWriteRecordHeader(RecordCodePage, 2);
    XlsWriteWord(codePage);
}

void XlsWriter::XlsWriteBof(quint16 version, quint16 type)
{
    XlsWriteRecordHeader(RecordBof, 4);
    XlsWriteWord(version);
    XlsWriteWord(type);
}

void XlsWriter::XlsWriteEof()
{
    XlsWriteRecordHeader(RecordEof, 0);
}

// The length is that of the body only, excluding these four header bytes.
void XlsWriter::XlsWriteRecordHeader(quint16 type, quint16 length)
{
    XlsWriteWord(type);
    XlsWriteWord(length);
}

void XlsWriter::XlsWriteWord(quint16 value)
{
    char bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    // fromRawData wraps the local array without copying, which holds because append() copies the
    // bytes before returning.
    XlsWriteChars(QByteArray::fromRawData(bytes, 2));
}

void XlsWriter::XlsWriteByte(quint8 value)
{
    XlsWriteChars(QByteArray(1, char(value)));
}

void XlsWriter::XlsWriteChars(const QByteArray &bytes)
{
    append(bytes.constData(), bytes.size());
}

void XlsWriter::append(const char *bytes, qsizetype size)
{
    if (!m_writing)
        return;
    // Copies in pieces as large as the buffer has room for, flushing at FlushSize, and stops early
    // when a flush has failed.
    while (size > 0) {
        const qsizetype here = qMin(size, BufferSize - m_used);
        std::memcpy(m_buffer.get() + m_used, bytes, size_t(here));
        m_used += here;
        bytes += here;
        size -= here;
        if (m_used >= FlushSize)
            flush();
        if (!m_writing)
            return;
    }
}

namespace xls {

quint16 gbkCode(char16_t c)
{
    return gbk::code(c);
}

Cell Cell::text(const QString &text)
{
    Cell c;
    c.m_kind = Kind::Text;
    c.m_text = text;
    return c;
}

Cell Cell::number(double value)
{
    Cell c;
    c.m_kind = Kind::Number;
    c.m_number = value;
    return c;
}

Cell Cell::integer(qint64 value)
{
    Cell c;
    c.m_kind = Kind::Integer;
    c.m_integer = value;
    return c;
}

Cell Cell::fromValue(const QVariant &value)
{
    // A null value gives an Empty cell, which writes no record.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return text(value.toString());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return integer(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Unsigned values above the qint64 maximum can only be doubles; smaller ones stay
        // integers, and XlsWriteInteger() still picks between INTEGER and NUMBER.
        return v <= qulonglong(std::numeric_limits<qint64>::max()) ? integer(qint64(v)) : number(double(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return number(value.toDouble());
    case QMetaType::QDate:
        return text(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        // A date-time at exactly 00:00 is written as its date alone.
        if (t.time() == QTime(0, 0))
            return text(t.date().toString(QStringLiteral("yyyy-MM-dd")));
        return text(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    default:
        // Any other type, a bool among them, becomes its toString() text.
        return text(value.toString());
    }
}

void Cell::writeTo(XlsWriter &writer, int row, int column) const
{
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::Text:
        writer.XlsWriteLabel(row, column, m_text);
        break;
    case Kind::Integer:
        writer.XlsWriteInteger(row, column, m_integer);
        break;
    case Kind::Number:
        writer.XlsWriteNumber(row, column, m_number);
        break;
    }
}

QString tableLimitError(qsizetype rowCount, qsizetype columnCount)
{
    // Row 0 holds the titles, so data fits rows 1 to 65535: 65535 rows pass, 65536 are refused.
    // Columns 0 to 255 allow 256.
    if (rowCount > XlsWriter::MaxRow)
        return QStringLiteral("数据共 %1 行，超过 .xls 文件标题行下最多能容纳的 %2 行，未导出。")
            .arg(rowCount)
            .arg(XlsWriter::MaxRow);
    if (columnCount > XlsWriter::MaxColumn + 1)
        return QStringLiteral("数据共 %1 列，超过 .xls 文件最多能容纳的 %2 列，未导出。")
            .arg(columnCount)
            .arg(XlsWriter::MaxColumn + 1);
    return QString();
}

XlsTextLoss writeTable(const QString &fileName, const QStringList &titles, const QList<QList<Cell>> &rows)
{
    // The width is that of the widest of the title row and every data row.
    qsizetype columns = titles.size();
    for (const QList<Cell> &row : rows)
        columns = qMax(columns, row.size());
    // Checked before XlsCreate(), so a table that cannot fit never touches the file.
    const QString limit = tableLimitError(rows.size(), columns);
    if (!limit.isEmpty())
        throw Error(limit);
    XlsWriter writer;
    if (!writer.XlsCreate(fileName))
        throw Error(writer.errorString());
    for (int c = 0; c < titles.size(); ++c)
        writer.XlsWriteLabel(0, c, titles.at(c));
    // Stops at the first error; XlsClose() then reports it and the exception carries the reason.
    for (int r = 0; r < rows.size() && !writer.hasError(); ++r) {
        const QList<Cell> &row = rows.at(r);
        for (int c = 0; c < row.size(); ++c)
            row.at(c).writeTo(writer, r + 1, c);
    }
    const XlsTextLoss loss = writer.textLoss();
    if (!writer.XlsClose())
        throw Error(writer.errorString());
    return loss;
}

QString textLossNote(const XlsTextLoss &loss, const std::function<QString(int column)> &columnTitle)
{
    if (loss.isEmpty())
        return QString();
    // std::set yields columns in ascending order, so titles are listed left to right, each in
    // quotes.
    auto columnNames = [&columnTitle](const std::set<int> &columns) {
        QStringList names;
        for (int c : columns)
            names << QStringLiteral("“%1”").arg(columnTitle(c));
        return names.join(QStringLiteral("、"));
    };
    QStringList parts;
    if (loss.cutCells > 0)
        parts << QStringLiteral("%1 个单元格的文字超过 .xls 单元格能存的 255 字节，已截短（列：%2）")
                     .arg(loss.cutCells)
                     .arg(columnNames(loss.cutColumns));
    if (loss.replacedCells > 0)
        parts << QStringLiteral("%1 个单元格含有 GBK 编码之外的字符，已换成“?”（列：%2）")
                     .arg(loss.replacedCells)
                     .arg(columnNames(loss.replacedColumns));
    return QStringLiteral("文件已写好，但其中 %1。要保留全部文字，请导出为 .csv 或 .htm 文件。")
        .arg(parts.join(QStringLiteral("；")));
}

} // namespace xls
