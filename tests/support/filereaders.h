#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// Reads files written by the exports with readers nobody here wrote: Debian's python3
// with xlrd, Python's csv module and html.parser, unrtf and Gnumeric.
namespace readers {

struct Result {
    enum Status { Ok, Missing, Failed };
    Status status = Ok;
    QString why;
};

// One cell as xlrd sees it: ctype (0 empty, 1 text, 2 number) and value.
struct XlsCell {
    int type = 0;
    QJsonValue value;
};
using XlsRows = QList<QList<XlsCell>>;
using TextRows = QList<QStringList>;

// xlrd without an encoding override; *encoding gets the encoding xlrd chose.
Result readXls(const QString &path, XlsRows *rows, QString *encoding = nullptr);
// Python's csv module with its usual quoting; a tab delimiter reads the text export.
Result readCsv(const QString &path, const QString &encoding, const QString &delimiter, TextRows *rows);
// The rows of the first table (th and td texts); *charset gets the declared charset.
Result readHtml(const QString &path, TextRows *rows, QString *charset = nullptr);
// unrtf --html, then the HTML reader.
Result readRtf(const QString &path, TextRows *rows);
// Gnumeric's ssconvert to a UTF-8 .csv, then Python's csv module. Gnumeric is large and
// not among the test dependencies: where it is not installed the reader is Missing.
Result readGnumeric(const QString &path, TextRows *rows);

// What a Python script printed and how it ended.
struct PythonRun {
    Result result;    // Missing without python3, Failed when the interpreter itself failed
    int exitCode = 0; // the script's sys.exit code; 1 for an exception it raised
    QByteArray out;   // its standard output
    QString err;      // its standard error (a traceback)
};

// Runs a script with args (its sys.argv[1:]) and input as its standard input, on one
// python3 started once per test process: a test of many files starts the interpreter
// once, not once per file. Each script runs in a namespace of its own.
PythonRun runPython(const QString &script, const QStringList &args, const QByteArray &input = QByteArray());

} // namespace readers

// Skips the test when the reader is missing here, fails it when the reader fails.
#define READ_OR_SKIP(call)                                                                                             \
    do {                                                                                                               \
        const readers::Result result_ = (call);                                                                        \
        if (result_.status == readers::Result::Missing)                                                                \
            QSKIP(qPrintable(result_.why));                                                                            \
        QVERIFY2(result_.status == readers::Result::Ok, qPrintable(result_.why));                                      \
    } while (false)
