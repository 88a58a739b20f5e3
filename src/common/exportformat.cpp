#include "exportformat.h"

#include "platform/db/dataset.h"
#include "platform/grid/listgrid.h"
#include "platform/text/gbk.h"

#include <QSaveFile>

ExportTable::ExportTable(const Dataset &dataset, QList<ExportColumn> columns)
    : m_dataset(&dataset)
    , m_columns(std::move(columns))
{
    for (const ExportColumn &c : m_columns)
        m_fieldIndexes << dataset.fieldIndex(c.field);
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
    return m_dataset->displayText(row, m_columns.at(column).field);
}

QString delimitedLines(const ExportTable &table, QChar separator, QString (*field)(const QString &))
{
    QString out;
    const int columns = table.columnCount();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += separator;
        out += field(table.columns().at(c).title);
    }
    out += QLatin1String("\r\n");
    const int rows = table.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += separator;
            out += field(table.text(r, c));
        }
        out += QLatin1String("\r\n");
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
    return gbk::encodeGb18030(text);
}

void saveExportFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("无法创建文件 %1：%2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ExportError(QStringLiteral("写入文件 %1 失败：%2").arg(fileName, file.errorString()));
}
