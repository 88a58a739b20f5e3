#include "exportformat.h"

namespace {

// Comma-separated values as RFC 4180 writes them: CRLF after each record, a field
// holding a comma, a quote or a line break in quotes, quotes doubled.
class CsvExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("csv"); }

    QString write(const ExportTable &table, const QString &fileName) const override
    {
        writeDelimitedFile(table, QLatin1Char(','), fileName);
        return QString();
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeCsvExport()
{
    return std::make_unique<CsvExport>();
}
