#include "exportformat.h"

namespace {

// Comma-separated values as RFC 4180 writes them: CRLF after each record, a field
// holding a comma, a quote or a line break in quotes, quotes doubled.
class CsvExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("csv"); }

    void write(const ExportTable &table, const QString &fileName) const override
    {
        saveExportFile(fileName, encodeExportText(delimitedLines(table, QLatin1Char(','), quoted)));
    }

private:
    static QString quoted(const QString &field)
    {
        bool quote = false;
        for (QChar ch : field) {
            if (ch == QLatin1Char(',') || ch == QLatin1Char('"') || ch == QLatin1Char('\r')
                || ch == QLatin1Char('\n')) {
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
};

} // namespace

std::unique_ptr<ExportFormat> makeCsvExport()
{
    return std::make_unique<CsvExport>();
}
