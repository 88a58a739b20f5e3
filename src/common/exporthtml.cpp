/*
 * Writes an ExportTable as one HTML page in UTF-8: a head whose title is the file's base name, a
 * thead row of column titles, then one tbody row per table row, its cells built by CellBytes from
 * a lambda that wraps escaped text in td tags. Everything is appended to the ExportFile's buffer,
 * with flushIfFull called after each row and commit once after the closing tags. write always
 * returns an empty text, and makeHtmlExport hands the format out through the ExportFormat
 * interface.
 */
#include "exportformat.h"

#include <QFileInfo>

#include <cstring>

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
        ExportFile file(fileName);
        QByteArray &out = file.buffer();
        out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
               "<style>th, td { white-space: pre-wrap; }</style>\r\n<title>";
        // completeBaseName drops only the last suffix, so "patients.old.htm" gives the title
        // "patients.old", escaped like any cell.
        appendEscaped(out, QFileInfo(fileName).completeBaseName());
        out += "</title>\r\n</head>\r\n<body>\r\n"
               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n<thead>\r\n<tr>";
        for (int c = 0; c < columns; ++c) {
            out += "<th>";
            appendEscaped(out, table.columns().at(c).title);
            out += "</th>";
        }
        out += "</tr>\r\n</thead>\r\n<tbody>\r\n";
        // The lambda is the only cell encoder this format gives CellBytes: every cell is escaped
        // text between td tags.
        CellBytes cells(table, [](QByteArray &bytes, QStringView text) {
            bytes += "<td>";
            appendEscaped(bytes, text);
            bytes += "</td>";
        });
        for (int r = 0; r < rows; ++r) {
            // flushIfFull is called once per row, never in the middle of one.
            cells.appendRow(out, r, "<tr>", {}, "</tr>\r\n");
            file.flushIfFull();
        }
        out += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
        file.commit();
        return QString();
    }

private:
    // The text in UTF-8 with &, <, > and " as entities.
    static void appendEscaped(QByteArray &out, QStringView text)
    {
        const char16_t *units = text.utf16();
        const qsizetype n = text.size();
        // Written through a pointer into room for the worst case (six bytes a unit for
        // "&quot;"), then cut to what was written.
        const qsizetype start = out.size();
        out.resize(start + n * 6);
        char *p = out.data() + start;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = units[i];
            // Units below 0x80 are one UTF-8 byte each; only the four specials become entities,
            // while tabs and line breaks go out as they are for the pre-wrap style.
            if (c < 0x80) {
                switch (c) {
                case u'&':
                    p = put(p, "&amp;");
                    break;
                case u'<':
                    p = put(p, "&lt;");
                    break;
                case u'>':
                    p = put(p, "&gt;");
                    break;
                case u'"':
                    p = put(p, "&quot;");
                    break;
                default:
                    *p++ = char(c);
                }
                continue;
            }
            // A high surrogate followed by a low one becomes one code point: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80, and i skips
            // the low half.
            char32_t code = c;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                code = 0xFFFD; // half a pair: not a character
            }
            // The byte count follows the code point: U+00E9 gives C3 A9, and U+4E2D gives E4 B8
            // AD.
            if (code < 0x800) {
                *p++ = char(0xC0 | code >> 6);
                *p++ = char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                *p++ = char(0xE0 | code >> 12);
                *p++ = char(0x80 | (code >> 6 & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } else {
                *p++ = char(0xF0 | code >> 18);
                *p++ = char(0x80 | (code >> 12 & 0x3F));
                *p++ = char(0x80 | (code >> 6 & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            }
        }
        // p - constData() counts every byte of out up to the last one written, so the resize drops
        // only the unused worst-case room.
        out.resize(p - out.constData());
    }

    // N counts the literal's terminating null, which is not copied: for "&amp;" N is 6, so 5 bytes
    // go out and p moves on by 5.
    template <size_t N>
    static char *put(char *p, const char (&entity)[N])
    {
        std::memcpy(p, entity, N - 1);
        return p + N - 1;
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeHtmlExport()
{
    return std::make_unique<HtmlExport>();
}
