#pragma once

#include "platform/text/usererror.h"

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <set>

// Text a LABEL could not hold as it stood: cells cut at 255 bytes and cells with
// characters outside GBK (written as '?'), with the columns where they were.
struct XlsTextLoss {
    int cutCells = 0;
    int replacedCells = 0;
    std::set<int> cutColumns;
    std::set<int> replacedColumns;
    bool isEmpty() const { return cutCells == 0 && replacedCells == 0; }
};

// A BIFF2 worksheet (.xls) written record by record. Nothing replaces the target file
// until XlsClose() succeeds, so a failed export never leaves a half file behind.
// The first error (a failed write, a row or column out of range) is kept: later writes
// are ignored and XlsClose() returns false with errorString().
class XlsWriter {
public:
    static constexpr int MaxRow = 65535;
    static constexpr int MaxColumn = 255;
    static constexpr int MaxTextBytes = 255;

    XlsWriter();
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    // Starts the file: BOF (version 5, worksheet), CODEPAGE 936, one FONT and one cell XF
    // (readers such as Gnumeric drop text cells whose XF they cannot find), FORMATCOUNT 21
    // and the 21 built-in FORMAT records; the attribute bytes become 0. False when the
    // file cannot be opened for writing.
    bool XlsCreate(const QString &fileName);
    // Writes EOF and replaces the target file. False, with errorString(), on any error.
    bool XlsClose();
    // Drops the file without touching the target.
    void cancel();
    QString errorString() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }

    void XlsSetAttr1(bool hidden, bool locked);
    void XlsSetAttr2(int fontIndex, int formatIndex);
    void XlsSetAttr3(bool shaded, bool bottom, bool top, bool right, bool left, quint8 alignment);

    // An INTEGER record; a value outside 0..65535 goes out as a NUMBER instead.
    void XlsWriteInteger(int row, int column, qint64 value);
    void XlsWriteNumber(int row, int column, double value);
    // A LABEL record in GBK; a text longer than 255 bytes is cut at a character boundary,
    // a character GBK lacks becomes '?'; either is counted in textLoss().
    void XlsWriteLabel(int row, int column, const QString &text);
    // A LABEL record of bytes labelBytes() made, with what it said of them.
    void XlsWriteLabelBytes(int row, int column, QByteArrayView bytes, bool cut, bool replaced);
    // The LABELs written since XlsCreate() that lost text.
    const XlsTextLoss &textLoss() const { return m_loss; }
    void XlsWriteFormatCount(int count);
    void XlsWriteFormat(const QString &text);
    void XlsWriteCodePage(quint16 codePage);
    void XlsWriteBof(quint16 version, quint16 type);
    void XlsWriteEof();

    void XlsWriteRecordHeader(quint16 type, quint16 length);
    void XlsWriteWord(quint16 value);
    void XlsWriteByte(quint8 value);
    void XlsWriteChars(const QByteArray &bytes);

    // The text as a LABEL stores it: GBK, at most 255 bytes. *cut and *replaced say
    // whether text was left out or replaced by '?'.
    static QByteArray labelBytes(const QString &text, bool *cut = nullptr, bool *replaced = nullptr);

private:
    // Record header, row, column and the attribute bytes that begin every cell record.
    static constexpr int CellStart = 11;
    // The buffer is written out when it holds this much; it has room for one more record.
    static constexpr qsizetype FlushSize = 1 << 20;
    static constexpr qsizetype BufferSize = FlushSize + 4 + 0xFFFF;
    // Room for a cell record of size bytes at the buffer's end, after checking the cell's
    // place; nullptr after an error or for a cell outside the sheet.
    char *cellRecord(int row, int column, qsizetype size);
    void cellStart(char *record, quint16 type, quint16 length, int row, int column) const;
    bool cellPosition(int row, int column);
    // Encodes into out (room for MaxTextBytes); returns the number of bytes.
    static int labelBytesInto(const QString &text, char *out, bool &cut, bool &replaced);
    void append(const char *bytes, qsizetype size);
    void countLoss(int column, bool cut, bool replaced);
    // Fills in a LABEL record whose size bytes of text stand in place, and takes it.
    void endLabel(char *record, int row, int column, int size);
    void fail(const QString &reason);
    void flush();

    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
    qint64 m_synced = 0;    // bytes the disk was asked to store ahead of the commit
    bool m_writing = false; // a file is open and no error has happened
    QString m_error;
    XlsTextLoss m_loss;
    quint8 m_attr1 = 0;
    quint8 m_attr2 = 0;
    quint8 m_attr3 = 0;
};

namespace xls {

// A sheet that could not be written, with the text the operator sees.
class Error : public UserError {
public:
    using UserError::UserError;
};

// The GBK code of a character of the Basic Multilingual Plane: two bytes (lead byte
// high), an ASCII byte, or 0 when GBK has no such character.
quint16 gbkCode(char16_t c);

// One cell of a table to write: empty, a text, or a number.
class Cell {
public:
    enum class Kind { Empty, Text, Integer, Number };

    Cell() = default;
    static Cell text(const QString &text);
    static Cell number(double value);
    static Cell integer(qint64 value);
    // Text for strings, dates ("yyyy-MM-dd", with the time when there is one) and
    // anything else; integers and floating-point numbers as numbers; null as empty.
    static Cell fromValue(const QVariant &value);

    Kind kind() const { return m_kind; }
    QString textValue() const { return m_text; }
    double numberValue() const { return m_number; }
    qint64 integerValue() const { return m_integer; }

    void writeTo(XlsWriter &writer, int row, int column) const;

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    double m_number = 0.0;
    qint64 m_integer = 0;
};

// Why a table does not fit a BIFF2 sheet (titles in row 0, then the rows), or empty
// when it fits.
QString tableLimitError(qsizetype rowCount, qsizetype columnCount);

// Writes a sheet with the titles in row 0 and the rows from row 1. Refuses, before
// touching the file, more rows or columns than the sheet holds. Throws xls::Error with
// the reason. Returns the text the sheet could not hold.
XlsTextLoss writeTable(const QString &fileName, const QStringList &titles, const QList<QList<Cell>> &rows);

// What the operator is told after writing a sheet that lost text (empty when none):
// how many cells were cut or had characters replaced, in which columns (named by
// title), and that .csv and .htm keep everything.
QString textLossNote(const XlsTextLoss &loss, const std::function<QString(int column)> &columnTitle);

} // namespace xls
