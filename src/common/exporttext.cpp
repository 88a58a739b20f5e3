#include "exportformat.h"

namespace {

// Tab-separated lines, titles first. A tab or line break inside a value would split
// it, so it becomes a blank.
class TextExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("txt"); }

    void write(const ExportTable &table, const QString &fileName) const override
    {
        QString out;
        const int columns = table.columnCount();
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += QLatin1Char('\t');
            out += clean(table.columns().at(c).title);
        }
        out += QLatin1String("\r\n");
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    out += QLatin1Char('\t');
                out += clean(table.text(r, c));
            }
            out += QLatin1String("\r\n");
        }
        saveExportFile(fileName, encodeExportText(out));
    }

private:
    static QString clean(QString text)
    {
        for (QChar &ch : text) {
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
        }
        return text;
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeTextExport()
{
    return std::make_unique<TextExport>();
}
