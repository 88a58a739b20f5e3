#pragma once

#include "platform/text/usererror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class Dataset;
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
    ExportTable(const Dataset &dataset, QList<ExportColumn> columns);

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

private:
    const Dataset *m_dataset;
    QList<ExportColumn> m_columns;
    QList<int> m_fieldIndexes;
    QList<bool> m_formatted; // the field has a display format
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

// Titles and rows as lines ending in CRLF, fields joined by the separator and quoted
// by quoteField(), in the export code page (encodeExportText()).
QByteArray delimitedFile(const ExportTable &table, QChar separator);

// The field as delimited text keeps it: in quotes, its quotes doubled, when it holds
// the separator, a quote or a line break; otherwise as it is.
QString quoteField(const QString &field, QChar separator);

// Text files in the code page of the centre's files: GBK, and GB18030's four-byte codes
// for the few characters GBK lacks, so nothing turns into '?'.
QByteArray encodeExportText(const QString &text);

// Writes the first rowCount rows of the table as a BIFF2 sheet, titles in row 0.
// Refuses, before touching the file, more rows than the sheet holds. Throws ExportError.
// Returns the note on text cut or replaced (xls::textLossNote), empty when none was.
QString writeXlsTable(const ExportTable &table, const QString &fileName, int rowCount);

// Replaces the file with the bytes through QSaveFile; throws ExportError.
void saveExportFile(const QString &fileName, const QByteArray &bytes);
