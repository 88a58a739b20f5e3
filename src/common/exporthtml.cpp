#include "exportformat.h"

#include <QFileInfo>

namespace {

// One HTML table in UTF-8, the charset declared, every text escaped; blanks and line
// breaks inside a value show as they are.
class HtmlExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("htm"); }

    QString write(const ExportTable &table, const QString &fileName) const override
    {
        QString out;
        out += QLatin1String("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                             "<style>th, td { white-space: pre-wrap; }</style>\r\n<title>");
        out += QFileInfo(fileName).completeBaseName().toHtmlEscaped();
        out += QLatin1String("</title>\r\n</head>\r\n<body>\r\n"
                             "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n<thead>\r\n<tr>");
        const int columns = table.columnCount();
        for (int c = 0; c < columns; ++c) {
            out += QLatin1String("<th>");
            out += table.columns().at(c).title.toHtmlEscaped();
            out += QLatin1String("</th>");
        }
        out += QLatin1String("</tr>\r\n</thead>\r\n<tbody>\r\n");
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            out += QLatin1String("<tr>");
            for (int c = 0; c < columns; ++c) {
                out += QLatin1String("<td>");
                out += table.text(r, c).toHtmlEscaped();
                out += QLatin1String("</td>");
            }
            out += QLatin1String("</tr>\r\n");
        }
        out += QLatin1String("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
        saveExportFile(fileName, out.toUtf8());
        return QString();
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeHtmlExport()
{
    return std::make_unique<HtmlExport>();
}
