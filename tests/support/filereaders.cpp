#include "support/filereaders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace readers {

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

// Runs a Python script on Debian's interpreter; its standard output is one JSON object.
Result runPython(const QString &script, const QStringList &args, QJsonObject *out)
{
    if (!QFileInfo::exists(python))
        return {Result::Missing, QStringLiteral("missing %1 (install python3)").arg(python)};
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(120000))
        return {Result::Failed, QStringLiteral("python3 did not finish")};
    const QByteArray err = p.readAllStandardError();
    if (p.exitCode() == 3)
        return {Result::Missing, QString::fromUtf8(err).trimmed()};
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {Result::Failed, QString::fromUtf8(err)};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError);
    if (!doc.isObject())
        return {Result::Failed, QStringLiteral("bad reader output: ") + parseError.errorString()};
    *out = doc.object();
    return {};
}

TextRows textRows(const QJsonArray &array)
{
    TextRows rows;
    for (const QJsonValue &row : array) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

const char *htmlReader = R"(
import sys, json
from html.parser import HTMLParser
class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []; self.cell = None; self.charset = ''; self.tables = 0
        # unrtf writes non-ASCII text that begins a cell just before the row: it
        # belongs to the next cell.
        self.stray = ''
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'meta':
            if 'charset' in a: self.charset = a['charset']
            elif 'content' in a and 'charset=' in a['content']:
                self.charset = a['content'].split('charset=')[1]
        elif tag == 'table': self.tables += 1
        elif tag == 'tr': self.rows.append([])
        elif tag in ('td', 'th'): self.cell = self.stray; self.stray = ''
        elif tag == 'br' and self.cell is not None: self.cell += '\n'
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None:
            self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
        elif self.tables and data.strip(): self.stray += data.strip()
r = Reader()
data = sys.stdin.buffer.read() if sys.argv[1] == '-' else open(sys.argv[1], 'rb').read()
r.feed(data.decode('utf-8'))
print(json.dumps({'rows': r.rows, 'charset': r.charset, 'tables': r.tables}))
)";

Result readHtmlFrom(const QStringList &args, const QByteArray &input, TextRows *rows, QString *charset)
{
    // html.parser reads from a file or, for unrtf's output, from standard input.
    if (!QFileInfo::exists(python))
        return {Result::Missing, QStringLiteral("missing %1 (install python3)").arg(python)};
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), QString::fromLatin1(htmlReader)} + args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {Result::Failed, QString::fromUtf8(p.readAllStandardError())};
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    if (o.value(QStringLiteral("tables")).toInt() != 1)
        return {Result::Failed,
                QStringLiteral("expected one table, found %1").arg(o.value(QStringLiteral("tables")).toInt())};
    *rows = textRows(o.value(QStringLiteral("rows")).toArray());
    if (charset)
        *charset = o.value(QStringLiteral("charset")).toString();
    return {};
}

} // namespace

Result readXls(const QString &path, XlsRows *rows, QString *encoding)
{
    static const char *script = R"(
import sys, json
try:
    import xlrd
except ImportError:
    sys.stderr.write('missing python3-xlrd (apt-get install python3-xlrd)'); sys.exit(3)
book = xlrd.open_workbook(sys.argv[1], logfile=sys.stderr)
sheet = book.sheet_by_index(0)
rows = [[[sheet.cell_type(r, c), sheet.cell_value(r, c)] for c in range(sheet.ncols)] for r in range(sheet.nrows)]
print(json.dumps({'rows': rows, 'encoding': book.encoding}))
)";
    QJsonObject o;
    Result r = runPython(QString::fromLatin1(script), {path}, &o);
    if (r.status != Result::Ok)
        return r;
    rows->clear();
    for (const QJsonValue &row : o.value(QStringLiteral("rows")).toArray()) {
        QList<XlsCell> cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append({cell.toArray().at(0).toInt(), cell.toArray().at(1)});
        rows->append(cells);
    }
    if (encoding)
        *encoding = o.value(QStringLiteral("encoding")).toString();
    return {};
}

Result readCsv(const QString &path, const QString &encoding, const QString &delimiter, TextRows *rows)
{
    static const char *script = R"(
import sys, csv, json
with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:
    reader = csv.reader(f, delimiter=sys.argv[3], strict=True)
    print(json.dumps({'rows': list(reader)}))
)";
    QJsonObject o;
    Result r = runPython(QString::fromLatin1(script), {path, encoding, delimiter}, &o);
    if (r.status == Result::Ok)
        *rows = textRows(o.value(QStringLiteral("rows")).toArray());
    return r;
}

Result readHtml(const QString &path, TextRows *rows, QString *charset)
{
    return readHtmlFrom({path}, QByteArray(), rows, charset);
}

Result readRtf(const QString &path, TextRows *rows)
{
    const QString unrtf = QStringLiteral("/usr/bin/unrtf");
    if (!QFileInfo::exists(unrtf))
        return {Result::Missing, QStringLiteral("missing unrtf (apt-get install unrtf)")};
    QProcess p;
    p.start(unrtf, {QStringLiteral("--html"), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {Result::Failed, QStringLiteral("unrtf failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return readHtmlFrom({QStringLiteral("-")}, p.readAllStandardOutput(), rows, nullptr);
}

Result readGnumeric(const QString &path, TextRows *rows)
{
    const QString ssconvert = QStringLiteral("/usr/bin/ssconvert");
    if (!QFileInfo::exists(ssconvert))
        return {Result::Missing, QStringLiteral("missing ssconvert (apt-get install gnumeric)")};
    const QString csv = path + QStringLiteral(".gnumeric.csv");
    QProcess p;
    p.start(ssconvert, {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), path, csv});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {Result::Failed, QStringLiteral("ssconvert failed: ") + QString::fromUtf8(p.readAllStandardError())};
    const Result r = readCsv(csv, QStringLiteral("utf-8"), QStringLiteral(","), rows);
    QFile::remove(csv);
    return r;
}

} // namespace readers
