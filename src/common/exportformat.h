#pragma once

#include "platform/db/dataset.h"
#include "platform/text/usererror.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class ListGrid;

// A column of a list as it goes to a file.
struct ExportColumn {
    QString field;
    QString title;
    int position = 0; // column in the file
};

// What of a list goes to a file: its shown columns and every row of its dataset.
class ExportTable {
public:
    // grid: whose display formats the numbers take (nullptr: the dataset's).
    ExportTable(const Dataset &dataset, QList<ExportColumn> columns, const ListGrid *grid = nullptr);

    // The columns the grid shows, in order (without a grid: the dataset's visible
    // fields). keepHiddenGaps: a hidden column keeps its position, leaving its file
    // column empty; otherwise the shown columns are packed from 0.
    static ExportTable fromGrid(const Dataset &dataset, const ListGrid *grid, bool keepHiddenGaps);

    const Dataset &dataset() const { return *m_dataset; }
    const QList<ExportColumn> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // One more than the last file column used.
    int width() const;
    int rowCount() const;
    QVariant value(int row, int column) const;
    // The cell as the grid shows it.
    QString text(int row, int column) const;
    // The same as a view: into the list for a text field, else into scratch. Amounts
    // repeat down a list, so each field keeps the texts of the numbers it has formatted.
    QStringView cellText(int row, int column, QString &scratch) const;
    Dataset::CellKey cellKey(int row, int column, quint64 &key) const;
    bool isTextColumn(int column) const { return m_textFields.at(column); }
    // The number of texts a text column stores (about one per distinct text), else 0.
    qsizetype storedTextCount(int column) const;

private:
    QString numberText(int column, double value) const;

    const Dataset *m_dataset;
    const ListGrid *m_grid;
    QList<ExportColumn> m_columns;
    QList<int> m_fieldIndexes;
    QList<bool> m_formatted; // the field has a display format
    QList<bool> m_textFields;
    mutable std::vector<QHash<quint64, QString>> m_numberTexts; // by the number's bits
};

// The bytes a writer makes of each cell's text (cellText), kept for values that repeat
// down a list (a date, an amount, a unit's name), so that each is formatted and encoded
// once per file rather than once per row.
class CellBytes {
public:
    using Encode = std::function<void(QByteArray &out, QStringView text)>;
    CellBytes(const ExportTable &table, Encode encode);
    // The bytes of the cell, valid until this column's next cell is asked for.
    QByteArrayView bytes(int row, int column);
    // Appends the row as one line: before, the cells with between among them, after.
    void appendRow(QByteArray &out, int row, QByteArrayView before, QByteArrayView between, QByteArrayView after);

private:
    struct Span {
        quint32 start = Unset;
        quint32 size = 0;
    };
    static constexpr quint32 Unset = 0xFFFFFFFFu;
    struct Column {
        QByteArray bytes;
        std::vector<Span> byText; // by stored text; empty when the texts hardly repeat
        QHash<quint64, Span> byNumber;
        bool numbersRepeat = true;
        int lookups = 0;
        int hits = 0;
        Span null;
        QByteArray fresh; // a value made and not kept
    };
    QByteArrayView kept(const Column &c, const Span &span) const
    {
        return QByteArrayView(c.bytes.constData() + span.start, span.size);
    }

    const ExportTable &m_table;
    Encode m_encode;
    std::vector<Column> m_columns;
    std::vector<QByteArrayView> m_row;
    QString m_scratch;
};

// A file written in pieces through QSaveFile: the bytes go to buffer(), which is written
// out each time it holds a megabyte (a list's file is never held whole in memory), and
// the file replaces an existing one only at commit(). Throws ExportError.
class ExportFile {
public:
    explicit ExportFile(const QString &fileName);
    QByteArray &buffer() { return m_buffer; }
    void flushIfFull()
    {
        if (m_buffer.size() >= Chunk)
            flush();
    }
    void commit();

private:
    static constexpr qsizetype Chunk = qsizetype(1) << 20;
    void flush();

    QString m_fileName;
    QSaveFile m_file;
    QByteArray m_buffer;
};

// A failed export, with the text the operator sees.
class ExportError : public UserError {
public:
    using UserError::UserError;
};

// One file format of the list exports.
class ExportFormat {
public:
    virtual ~ExportFormat() = default;
    // The file name extension, without the dot ("csv").
    virtual QString extension() const = 0;
    // Writes every row of the table; the file is replaced only when all went well.
    // Returns what the operator must be told about text the format could not keep
    // (empty when it kept everything). Throws ExportError.
    virtual QString write(const ExportTable &table, const QString &fileName) const = 0;
};

std::unique_ptr<ExportFormat> makeXlsExport();  // BIFF2 worksheet, numbers as numbers
std::unique_ptr<ExportFormat> makeTextExport(); // tab-separated lines, quoted as .csv is, GBK
std::unique_ptr<ExportFormat> makeCsvExport();  // RFC 4180, GBK
std::unique_ptr<ExportFormat> makeHtmlExport(); // one table, UTF-8
std::unique_ptr<ExportFormat> makeRtfExport();  // one table, \u escapes

// A format the list export offers: the entry of the save dialog, the file name extension
// (without the dot) and the writer (ExportFormat::write).
struct ListExporter {
    QString name;
    QString extension;
    std::function<QString(const ExportTable &table, const QString &fileName)> write;
};
// The formats, in the order of the save dialog: .xls, tab-separated .txt, .csv, .htm, .rtf.
const QList<ListExporter> &listExporters();

// Writes titles and rows as lines ending in CRLF, fields joined by the separator, in the
// code page of the centre's files: GBK, and GB18030's four-byte codes for the few
// characters GBK lacks, so nothing turns into '?'. A field holding the separator, a quote
// or a line break goes in quotes with its quotes doubled. A text that a spreadsheet would
// take for a formula ("=…", "@…", "+" or "-" before anything but a figure with one sign at
// its start, also after tabs or carriage returns) begins with "'".
// Throws ExportError.
void writeDelimitedFile(const ExportTable &table, QChar separator, const QString &fileName);

// Refuses a table of more rows (below the title row) or columns than a BIFF2 sheet holds:
// throws ExportError with the reason (xls::tableLimitError).
void checkXlsTableSize(int rowCount, int width);

// Writes the first rowCount rows of the table as a BIFF2 sheet, titles in row 0.
// Refuses, before touching the file, more rows than the sheet holds. Throws ExportError.
// Returns the note on text cut or replaced (xls::textLossNote), empty when none was.
QString writeXlsTable(const ExportTable &table, const QString &fileName, int rowCount);
