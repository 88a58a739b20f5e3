#include "exportformat.h"

#include <cstdio>

namespace {

// One RTF table with a bold title row. The file is plain ASCII: every other character
// goes out as a \u escape, so any word processor reads it whatever its code page.
class RtfExport : public ExportFormat {
public:
    QString extension() const override { return QStringLiteral("rtf"); }

    QString write(const ExportTable &table, const QString &fileName) const override
    {
        const int columns = table.columnCount();
        const QByteArray rowStart = rowDefinition(table);
        ExportFile file(fileName);
        QByteArray &out = file.buffer();
        out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\r\n"
               "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
               "\\paperw16838\\paperh11906\\landscape\\margl720\\margr720\\margt720\\margb720\r\n"
               "\\pard\\plain\\f0\\fs18\r\n";
        // The title row repeats at the top of each page.
        out += "\\trowd\\trhdr" + rowStart.mid(int(qstrlen("\\trowd")));
        for (int c = 0; c < columns; ++c) {
            out += "\\pard\\intbl\\qc{\\b ";
            appendText(out, table.columns().at(c).title);
            out += "}\\cell\r\n";
        }
        out += "\\row\r\n";
        const int rows = table.rowCount();
        QString scratch;
        for (int r = 0; r < rows; ++r) {
            out += rowStart;
            for (int c = 0; c < columns; ++c) {
                out += "\\pard\\intbl ";
                appendText(out, table.cellText(r, c, scratch));
                out += "\\cell\r\n";
            }
            out += "\\row\r\n";
            file.flushIfFull();
        }
        out += "\\pard\\par\r\n}\r\n";
        file.commit();
        return QString();
    }

private:
    // Column widths in twips from the longest of the title and the first rows.
    static QByteArray rowDefinition(const ExportTable &table)
    {
        QByteArray def = "\\trowd\\trgaph60\\trleft0";
        const int sampled = qMin(table.rowCount(), 100);
        int right = 0;
        for (int c = 0; c < table.columnCount(); ++c) {
            int units = textUnits(table.columns().at(c).title);
            for (int r = 0; r < sampled; ++r)
                units = qMax(units, textUnits(table.text(r, c)));
            right += qBound(600, units * 100 + 240, 4000);
            def += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                   "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx";
            def += QByteArray::number(right);
        }
        def += "\r\n";
        return def;
    }

    // Width of a text in half-character units: wide (CJK) characters count two.
    static int textUnits(const QString &text)
    {
        int units = 0;
        for (QChar ch : text)
            units += ch.unicode() >= 0x1100 ? 2 : 1;
        return units;
    }

    static void appendText(QByteArray &out, QStringView text)
    {
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            switch (u) {
            case u'\\':
                out += "\\\\";
                break;
            case u'{':
                out += "\\{";
                break;
            case u'}':
                out += "\\}";
                break;
            case u'\t':
                out += "\\tab ";
                break;
            case u'\r':
                break;
            case u'\n':
                out += "\\line ";
                break;
            default:
                if (u >= 0x20 && u < 0x80) {
                    out += char(u);
                } else if (u >= 0x80) {
                    // \uN takes a signed 16-bit number and '?' is the fallback for old
                    // readers; the group keeps readers that skip a whole word after the
                    // fallback from eating the next character.
                    char escape[16];
                    const int length = std::snprintf(escape, sizeof escape, "{\\u%d ?}", int(qint16(u)));
                    out.append(escape, length);
                }
                break;
            }
        }
    }
};

} // namespace

std::unique_ptr<ExportFormat> makeRtfExport()
{
    return std::make_unique<RtfExport>();
}
