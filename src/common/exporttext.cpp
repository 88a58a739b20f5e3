#include "exportformat.h"

namespace {

// Tab-separated lines, titles first. A tab or line break inside a value would split
// it, so it becomes a blank.
class TextExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("txt"); }

    void write(const ExportTable &table, const QString &fileName) const override
    {
        saveExportFile(fileName, encodeExportText(delimitedLines(table, QLatin1Char('\t'), clean)));
    }

private:
    static QString clean(const QString &text)
    {
        QString out = text;
        for (QChar &ch : out) {
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
        }
        return out;
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeTextExport()
{
    return std::make_unique<TextExport>();
}
