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
        const int columns = table.columnCount();
        const int rows = table.rowCount();
        QByteArray out;
        out.reserve(qsizetype(rows + 1) * (qMax(columns, 1) * 20 + 12) + 512);
        out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
               "<style>th, td { white-space: pre-wrap; }</style>\r\n<title>";
        appendEscaped(out, QFileInfo(fileName).completeBaseName());
        out += "</title>\r\n</head>\r\n<body>\r\n"
               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n<thead>\r\n<tr>";
        for (int c = 0; c < columns; ++c) {
            out += "<th>";
            appendEscaped(out, table.columns().at(c).title);
            out += "</th>";
        }
        out += "</tr>\r\n</thead>\r\n<tbody>\r\n";
        for (int r = 0; r < rows; ++r) {
            out += "<tr>";
            for (int c = 0; c < columns; ++c) {
                out += "<td>";
                appendEscaped(out, table.text(r, c));
                out += "</td>";
            }
            out += "</tr>\r\n";
        }
        out += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
        saveExportFile(fileName, out);
        return QString();
    }

private:
    // The text in UTF-8 with &, <, > and " as entities.
    static void appendEscaped(QByteArray &out, const QString &text)
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = units[i];
            if (c < 0x80) {
                switch (c) {
                case u'&':
                    out += "&amp;";
                    break;
                case u'<':
                    out += "&lt;";
                    break;
                case u'>':
                    out += "&gt;";
                    break;
                case u'"':
                    out += "&quot;";
                    break;
                default:
                    out += char(c);
                }
                continue;
            }
            char32_t code = c;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                code = 0xFFFD; // half a pair: not a character
            }
            if (code < 0x800) {
                out += char(0xC0 | code >> 6);
                out += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += char(0xE0 | code >> 12);
                out += char(0x80 | (code >> 6 & 0x3F));
                out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xF0 | code >> 18);
                out += char(0x80 | (code >> 12 & 0x3F));
                out += char(0x80 | (code >> 6 & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
        }
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeHtmlExport()
{
    return std::make_unique<HtmlExport>();
}
