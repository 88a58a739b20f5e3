#include "exportformat.h"

namespace {

// Tab-separated lines, titles first, as spreadsheet programs write "text (tab
// delimited)": a field holding a tab, a quote or a line break goes in quotes with its
// quotes doubled, so every value comes back whole.
class TextExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("txt"); }

    QString write(const ExportTable &table, const QString &fileName) const override
    {
        writeDelimitedFile(table, QLatin1Char('\t'), fileName);
        return QString();
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeTextExport()
{
    return std::make_unique<TextExport>();
}
