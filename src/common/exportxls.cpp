#include "exportformat.h"

#include "platform/grid/xlswriter.h"

void writeXlsTable(const ExportTable &table, const QString &fileName, int rowCount)
{
    const QString limit = xls::tableLimitError(rowCount, table.width());
    if (!limit.isEmpty())
        throw ExportError(limit);
    XlsWriter writer;
    if (!writer.XlsCreate(fileName))
        throw ExportError(writer.errorString());
    writer.XlsWriteFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    const QList<ExportColumn> &columns = table.columns();
    for (const ExportColumn &c : columns)
        writer.XlsWriteLabel(0, c.position, c.title);
    for (int r = 0; r < rowCount && !writer.hasError(); ++r) {
        for (int c = 0; c < columns.size(); ++c)
            xls::Cell::fromValue(table.value(r, c)).writeTo(writer, r + 1, columns.at(c).position);
    }
    if (!writer.XlsClose())
        throw ExportError(writer.errorString());
}

namespace {

class XlsExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("xls"); }
    void write(const ExportTable &table, const QString &fileName) const override
    {
        writeXlsTable(table, fileName, table.rowCount());
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeXlsExport()
{
    return std::make_unique<XlsExport>();
}
