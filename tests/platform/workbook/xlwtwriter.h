#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// Workbooks written by a program nobody here wrote: Debian's python3-xlwt (BIFF8). The
// python3 of the test process (readers::runPython) writes them, and each workbook is kept in the build folder by
// its content (tests/workbooks), so the same rows are written once per build.
namespace xlwtwriter {

// One sheet: rows in order; an empty row stays blank. In a row, a null QVariant leaves
// the cell out, a QString is a label, a number is a number cell, a bool a true or false
// cell, a formatted() number a number in a format, an error() an error cell and a
// formula() a formula cell.
struct SheetRows {
    QString name;
    QList<QVariantList> rows;
};

// A formula cell ("A2+1", without "="). On the first sheet, result is what the file
// stores as its value: a number, or "bool" (TRUE), "error" (#DIV/0!) or "empty" for those kinds of result;
// without it the file keeps what xlwt writes (the mark of an empty text). format is the
// cell's number format ("00000000", "yyyy-mm-dd"), General when empty. A number result is
// also the cell's "number", as in a formatted() cell.
QVariant formula(const QString &text, const QVariant &result = QVariant(), const QString &format = QString());

// A number cell shown in a number format ("yyyy-mm-dd", "hh:mm", ...).
QVariant formatted(double value, const QString &format);

// An error cell: 0x00 #NULL!, 0x07 #DIV/0!, 0x0F #VALUE!, 0x17 #REF!, 0x1D #NAME?,
// 0x24 #NUM!, 0x2A #N/A.
QVariant error(int code);

struct Options {
    bool dates1904 = false; // days counted from 1904-01-01
    // Python run on the workbook stream before it is saved: `stream` (a bytearray of the
    // BIFF8 records), with records(data) giving (offset, type, length) of each record and
    // replace_record(data, offset, new_record) swapping one (sheet offsets kept right).
    QString streamPatch;
};

// A workbook to write: its path, sheets and options.
struct Book {
    QString path;
    QList<SheetRows> sheets;
    Options options;
};

// Writes the workbooks, all in one run of the writer. Returns an empty string, or why it failed.
QString writeBooks(const QList<Book> &books);

// Writes the sheets to path. Returns an empty string, or why it failed.
QString writeSheets(const QString &path, const QList<SheetRows> &sheets, const Options &options = {});

// Shorthand for a workbook of one sheet.
QString write(const QString &path, const QList<QVariantList> &rows, const Options &options = {});

} // namespace xlwtwriter
