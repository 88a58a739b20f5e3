#include "exportformat.h"

namespace {

// Comma-separated values as RFC 4180 writes them: CRLF after each record, a field
// holding a comma, a quote or a line break in quotes, quotes doubled.
class CsvExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("csv"); }

    void write(const ExportTable &table, const QString &fileName) const override
    {
        QString out;
        const int columns = table.columnCount();
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            appendField(out, table.columns().at(c).title);
        }
        out += QLatin1String("\r\n");
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    out += QLatin1Char(',');
                appendField(out, table.text(r, c));
            }
            out += QLatin1String("\r\n");
        }
        saveExportFile(fileName, encodeExportText(out));
    }

private:
    static void appendField(QString &out, const QString &field)
    {
        bool quote = false;
        for (QChar ch : field) {
            if (ch == QLatin1Char(',') || ch == QLatin1Char('"') || ch == QLatin1Char('\r')
                || ch == QLatin1Char('\n')) {
                quote = true;
                break;
            }
        }
        if (!quote) {
            out += field;
            return;
        }
        out += QLatin1Char('"');
        for (QChar ch : field) {
            if (ch == QLatin1Char('"'))
                out += QLatin1Char('"');
            out += ch;
        }
        out += QLatin1Char('"');
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeCsvExport()
{
    return std::make_unique<CsvExport>();
}
