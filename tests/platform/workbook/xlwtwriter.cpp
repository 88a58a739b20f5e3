#include "xlwtwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <QProcess>

namespace xlwtwriter {

namespace {

const char *script = R"PY(
import json, re, struct, sys, xlwt
from xlwt import CompoundDoc

def records(data):
    """(offset, type, length) of every record of the stream, in order."""
    at = 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from('<HH', data, at)
        yield at, kind, length
        at += 4 + length

def replace_record(data, at, new_record):
    """Puts new_record (header included) in place of the record at offset at, and moves the
    sheets' offsets in BOUNDSHEET records by the difference."""
    old_length = 4 + struct.unpack_from('<H', data, at + 2)[0]
    delta = len(new_record) - old_length
    data[at:at + old_length] = new_record
    for rat, kind, length in list(records(data)):
        if kind == 0x0085:
            offset = struct.unpack_from('<I', data, rat + 4)[0]
            if offset > at:
                struct.pack_into('<I', data, rat + 4, offset + delta)
        if kind == 0x000A:
            break

def write_book(book_data):
    book = xlwt.Workbook(encoding='utf-8')
    book.dates_1904 = book_data['dates1904']
    results = []
    styles = {}
    for index, sheet in enumerate(book_data['sheets']):
        ws = book.add_sheet(sheet['name'])
        for r, row in enumerate(sheet['rows']):
            for c, value in enumerate(row):
                if isinstance(value, dict) and 'format' in value:
                    if value['format'] not in styles:
                        styles[value['format']] = xlwt.easyxf(num_format_str=value['format'])
                    ws.write(r, c, value['number'], styles[value['format']])
                elif isinstance(value, dict) and 'error' in value:
                    ws.row(r).set_cell_error(c, value['error'])
                elif isinstance(value, dict):
                    ws.write(r, c, xlwt.Formula(value['formula']))
                    if index == 0 and 'result' in value:
                        results.append((r, c, value['result']))
                elif value is not None:
                    ws.write(r, c, value)
    stream = bytearray(book.get_biff_data())
    # xlwt stores no result for a formula: put the wanted 8 result bytes into its record.
    for r, c, result in results:
        if isinstance(result, str):
            kind = {'bool': 1, 'error': 2, 'empty': 3}[result]
            raw = bytes([kind, 0, 0x07 if kind == 2 else 1, 0, 0, 0, 0xFF, 0xFF])  # #DIV/0!, TRUE
        else:
            raw = struct.pack('<d', result)
        m = re.search(rb'\x06\x00..' + re.escape(struct.pack('<HH', r, c)), bytes(stream), re.S)
        stream[m.start() + 10:m.start() + 18] = raw

    exec(book_data['patch'])
    CompoundDoc.XlsDoc().save(book_data['path'], bytes(stream))

for book_data in json.load(sys.stdin):
    write_book(book_data)
)PY";

} // namespace

QVariant formula(const QString &text, const QVariant &result)
{
    QVariantMap cell{{QStringLiteral("formula"), text}};
    if (result.isValid())
        cell.insert(QStringLiteral("result"), result);
    return cell;
}

QVariant formatted(double value, const QString &format)
{
    return QVariantMap{{QStringLiteral("number"), value}, {QStringLiteral("format"), format}};
}

QVariant error(int code)
{
    return QVariantMap{{QStringLiteral("error"), code}};
}

namespace {

QJsonObject bookObject(const Book &book)
{
    QJsonArray sheetArray;
    for (const SheetRows &s : book.sheets) {
        QJsonArray rows;
        for (const QVariantList &row : s.rows) {
            QJsonArray cells;
            for (const QVariant &v : row)
                cells.append(v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v));
            rows.append(cells);
        }
        sheetArray.append(QJsonObject{{"name", s.name}, {"rows", rows}});
    }
    return QJsonObject{{"path", book.path},
                       {"sheets", sheetArray},
                       {"dates1904", book.options.dates1904},
                       {"patch", book.options.streamPatch}};
}

} // namespace

QString writeBooks(const QList<Book> &books)
{
    QJsonArray array;
    for (const Book &book : books)
        array.append(bookObject(book));
    const QByteArray input = QJsonDocument(array).toJson();

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    if (!p.waitForStarted(10000))
        return QStringLiteral("python3 did not start");
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

QString writeSheets(const QString &path, const QList<SheetRows> &sheets, const Options &options)
{
    return writeBooks({Book{path, sheets, options}});
}

QString write(const QString &path, const QList<QVariantList> &rows, const Options &options)
{
    return writeSheets(path, QList<SheetRows>{{QStringLiteral("Sheet1"), rows}}, options);
}

} // namespace xlwtwriter
