/*
 * Writes BIFF8 test workbooks by running the embedded Python script with xlwt once for a whole
 * batch of books, then copies each book into place from a cache keyed by content. formula(),
 * formatted() and error() build QVariantMaps that bookObject turns into JSON, and the script tells
 * them apart by their keys. writeBooks hashes each book's JSON with the script text and sends only
 * the uncached books to one Python run on stdin. It renames the finished files into the cache and
 * only then copies the cached files to the requested paths. writeSheets and write just wrap a
 * single book.
 */
#include "xlwtwriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include "support/filereaders.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace xlwtwriter {

namespace {

// The script reads a JSON list of books from stdin. It patches formula results only on the first
// sheet. The regex finds the first FORMULA record (type 0x0006, any two length bytes) with that
// row and column, and its 8 result bytes start 10 bytes in, after the 4-byte header and the row,
// column and XF fields. streamPatch is exec'd after that patching and before the save, with
// `stream`, records and replace_record in scope.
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
    def style(format):
        if format not in styles:
            styles[format] = xlwt.easyxf(num_format_str=format)
        return styles[format]
    for index, sheet in enumerate(book_data['sheets']):
        ws = book.add_sheet(sheet['name'])
        for r, row in enumerate(sheet['rows']):
            for c, value in enumerate(row):
                if isinstance(value, dict) and 'formula' in value:
                    if 'format' in value:
                        ws.write(r, c, xlwt.Formula(value['formula']), style(value['format']))
                    else:
                        ws.write(r, c, xlwt.Formula(value['formula']))
                    if index == 0 and 'result' in value:
                        results.append((r, c, value['result']))
                elif isinstance(value, dict) and 'format' in value:
                    ws.write(r, c, value['number'], style(value['format']))
                elif isinstance(value, dict) and 'error' in value:
                    ws.row(r).set_cell_error(c, value['error'])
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

QVariant formula(const QString &text, const QVariant &result, const QString &format)
{
    // The script tests "formula" before any other key, so the keys added below never turn this
    // into a plain number cell. The formula branch does not read "number", but it is still part of
    // the JSON and so of the cache key.
    QVariantMap cell{{QStringLiteral("formula"), text}};
    // Without a result the script leaves xlwt's own stored result untouched.
    if (result.isValid())
        cell.insert(QStringLiteral("result"), result);
    // A number result is the cell's number, as a formatted() cell's.
    if (result.typeId() == QMetaType::Double || result.typeId() == QMetaType::Int)
        cell.insert(QStringLiteral("number"), result);
    if (!format.isEmpty())
        cell.insert(QStringLiteral("format"), format);
    return cell;
}

QVariant formatted(double value, const QString &format)
{
    // The script builds one xlwt style per distinct format string and reuses it for every cell
    // with that format.
    return QVariantMap{{QStringLiteral("number"), value}, {QStringLiteral("format"), format}};
}

QVariant error(int code)
{
    return QVariantMap{{QStringLiteral("error"), code}};
}

namespace {

// Null cells become JSON null, which the script skips, so the cell is left out rather than
// written. The path is included here, and writeBooks removes it before hashing.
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

namespace {

// Where written workbooks are kept by their content, for every later test of the build:
// the same rows give the same file, so a workbook is written once per build, not once per
// test or per engine.
QString cacheFolder()
{
    const QString build = qEnvironmentVariable("EXAMDESK_BINARY_DIR");
    // Without EXAMDESK_BINARY_DIR the cache sits in the temp folder, with the user id in its name
    // so each user's cache is kept apart.
    const QString folder = build.isEmpty() ? QDir::tempPath() + QStringLiteral("/examdesk-workbooks-%1").arg(getuid())
                                           : build + QStringLiteral("/tests/workbooks");
    QDir().mkpath(folder);
    return folder;
}

bool copyOver(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite an existing file, so any file already at the destination is
    // removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

QString writeBooks(const QList<Book> &books)
{
    const QString folder = cacheFolder();
    QJsonArray missing;
    QList<std::pair<QString, QString>> copies;  // cached file, path
    QList<std::pair<QString, QString>> written; // file being written, cached file
    for (const Book &book : books) {
        QJsonObject o = bookObject(book);
        o.remove(QStringLiteral("path"));
        // The key covers the script text and the compact JSON without the path. QJsonObject keeps
        // its keys sorted, so equal content gives equal bytes. For example, two Books with equal
        // sheets and options but paths a.xls and b.xls give one entry in missing and two in
        // copies. Any change to the script gives new keys.
        QCryptographicHash key(QCryptographicHash::Sha1);
        key.addData(QByteArray(script));
        key.addData(QJsonDocument(o).toJson(QJsonDocument::Compact));
        const QString cached = folder + QLatin1Char('/') + QString::fromLatin1(key.result().toHex()) + ".xls";
        // Every book gets a copy, so books that are cached already, or that repeat another book,
        // still reach their paths.
        copies.append({cached, book.path});
        // A book already in the cache, or already queued by an earlier book of this call, is not
        // sent to Python again.
        if (QFile::exists(cached)
            || std::any_of(written.begin(), written.end(), [&cached](const auto &w) { return w.second == cached; }))
            continue;
        // The suffix adds the process id and the entry's index. Two test processes writing the
        // same content therefore never share a file before the rename.
        const QString part = cached
                             + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(written.size());
        o.insert(QStringLiteral("path"), part);
        missing.append(o);
        written.append({part, cached});
    }
    if (!missing.isEmpty()) {
        const readers::PythonRun run = readers::runPython(QString::fromUtf8(script), {},
                                                          QJsonDocument(missing).toJson(QJsonDocument::Compact));
        // If the run could not be done, its own reason is returned. If it ended with a nonzero
        // exit, its stderr is returned.
        const QString why = run.result.status != readers::Result::Ok ? run.result.why
                            : run.exitCode != 0                      ? run.err
                                                                     : QString();
        if (!why.isEmpty()) {
            // After a failed run no part file is left behind, so nothing half-written ever sits
            // under a cache name.
            for (const auto &[part, cached] : written)
                QFile::remove(part);
            return why;
        }
        // Renamed at once, so that a test reading the folder at the same time sees whole files.
        for (const auto &[part, cached] : written) {
            // rename replaces an existing target in one step. If another process already kept the
            // same key, this file simply takes its place.
            if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(cached).constData()) != 0)
                return QStringLiteral("cannot keep %1").arg(cached);
        }
    }
    // Copying starts only after every rename has succeeded, so each cached file exists by now,
    // whether it was written in this call or before.
    for (const auto &[cached, path] : copies) {
        if (!copyOver(cached, path))
            return QStringLiteral("cannot copy the workbook to %1").arg(path);
    }
    return {};
}

QString writeSheets(const QString &path, const QList<SheetRows> &sheets, const Options &options)
{
    return writeBooks({Book{path, sheets, options}});
}

QString write(const QString &path, const QList<QVariantList> &rows, const Options &options)
{
    // The single sheet is always named "Sheet1".
    return writeSheets(path, QList<SheetRows>{{QStringLiteral("Sheet1"), rows}}, options);
}

} // namespace xlwtwriter
