/*
 * Builds spreadsheet files for tests by turning rows of cell values into JSON and piping them into
 * an embedded Python script that writes the file with xlwt. formula and formatted wrap a cell as a
 * map, and the script tells the cell kinds apart by the map's keys. writeSheets encodes all sheets
 * and runs python3, and write is its one-sheet shortcut. Any failure is returned as a non-empty
 * message, and success as an empty string.
 */
#include "xlwtwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <QProcess>

namespace xlwtwriter {

namespace {

// The script reads the JSON from stdin. A map with "format" becomes a formatted number, any other
// map becomes a formula, and a null leaves the cell blank. For first-sheet formulas with a
// "result", it later overwrites 8 bytes at offset 10 of the first record matching the cell's
// little-endian row and column.
const char *script = R"PY(
import json, re, struct, sys, xlwt
book_data = json.load(sys.stdin)
book = xlwt.Workbook(encoding='utf-8')
results = []
for index, sheet in enumerate(book_data['sheets']):
    ws = book.add_sheet(sheet['name'])
    for r, row in enumerate(sheet['rows']):
        for c, value in enumerate(row):
            if isinstance(value, dict) and 'format' in value:
                ws.write(r, c, value['number'], xlwt.easyxf(num_format_str=value['format']))
            elif isinstance(value, dict):
                ws.write(r, c, xlwt.Formula(value['formula']))
                if index == 0 and 'result' in value:
                    results.append((r, c, value['result']))
            elif value is not None:
                ws.write(r, c, value)
book.save(book_data['path'])
# xlwt stores no result for a formula: put the wanted 8 result bytes into its record.
data = bytearray(open(book_data['path'], 'rb').read())
for r, c, result in results:
    if isinstance(result, str):
        kind = {'bool': 1, 'error': 2, 'empty': 3}[result]
        raw = bytes([kind, 0, 1, 0, 0, 0, 0xFF, 0xFF])
    else:
        raw = struct.pack('<d', result)
    m = re.search(rb'\x06\x00..' + re.escape(struct.pack('<HH', r, c)), bytes(data), re.S)
    data[m.start() + 10:m.start() + 18] = raw
open(book_data['path'], 'wb').write(bytes(data))
)PY";

} // namespace

QVariant formula(const QString &text, const QVariant &result)
{
    QVariantMap cell{{QStringLiteral("formula"), text}};
    // An invalid result adds no "result" key, so the script patches nothing for this cell.
    if (result.isValid())
        cell.insert(QStringLiteral("result"), result);
    return cell;
}

QVariant formatted(double value, const QString &format)
{
    return QVariantMap{{QStringLiteral("number"), value}, {QStringLiteral("format"), format}};
}

QString writeSheets(const QString &path, const QList<SheetRows> &sheets)
{
    QJsonArray sheetArray;
    for (const SheetRows &s : sheets) {
        QJsonArray rows;
        for (const QVariantList &row : s.rows) {
            QJsonArray cells;
            for (const QVariant &v : row)
                cells.append(v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v));
            rows.append(cells);
        }
        sheetArray.append(QJsonObject{{"name", s.name}, {"rows", rows}});
    }
    const QByteArray input = QJsonDocument(QJsonObject{{"path", path}, {"sheets", sheetArray}}).toJson();

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    if (!p.waitForStarted(10000))
        return QStringLiteral("python3 did not start");
    p.write(input);
    // Closing stdin ends the input, so json.load can return instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return QStringLiteral("python3 did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

QString write(const QString &path, const QList<QVariantList> &rows)
{
    // Wraps the rows as one sheet named "Sheet1".
    return writeSheets(path, QList<SheetRows>{{QStringLiteral("Sheet1"), rows}});
}

} // namespace xlwtwriter
