/*
 * Runs reader scripts on one long-lived python3 child and wraps the converters unrtf and
 * ssconvert, turning what each prints into rows of cells for tests. runPython packs a script, its
 * arguments and its input into one JSON request line. The Session writes that line to the
 * interpreter's stdin pipe and reads back one JSON answer line holding the exit code, the base64
 * output and the error text. runReader maps an answer to a Result: exit code 3 is Missing, and any
 * other nonzero code or output that is not a JSON object is Failed. The HTML, RTF and Gnumeric
 * readers end in the HTML or CSV script, so all of them share the one interpreter.
 */
#include "support/filereaders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace readers {

namespace {

// A fixed path. When it does not exist, runPython reports Missing before any Session is created.
const QString python = QStringLiteral("/usr/bin/python3");

// Runs each request line's script as `python3 -c` would, with its arguments and input,
// and answers one line with what it printed.
const char *server = R"(
import base64, io, json, sys, traceback
for line in sys.__stdin__:
    request = json.loads(line)
    out, err = io.StringIO(), io.StringIO()
    sys.stdout, sys.stderr = out, err
    sys.stdin = io.TextIOWrapper(io.BytesIO(base64.b64decode(request['input'])), encoding='utf-8')
    sys.argv = ['-c'] + request['args']
    code = 0
    try:
        exec(compile(request['script'], '<string>', 'exec'), {'__name__': '__main__'})
    except SystemExit as e:
        if e.code is None or isinstance(e.code, int):
            code = e.code or 0
        else:
            err.write(str(e.code))
            code = 1
    except BaseException:
        traceback.print_exc()
        code = 1
    sys.stdout, sys.stderr, sys.stdin = sys.__stdout__, sys.__stderr__, sys.__stdin__
    sys.__stdout__.write(json.dumps({'code': code, 'out': base64.b64encode(out.getvalue().encode()).decode(),
                                     'err': err.getvalue()}) + '\n')
    sys.__stdout__.flush()
)";

// The interpreter of this process: started at the first script, fed one request line at
// a time, ended with the process (at the end of its input).
class Session {
public:
    // Closing the input ends the server's loop over its stdin, so the waitpid in end() returns
    // once the interpreter has exited.
    ~Session() { end(); }

    PythonRun run(const QByteArray &request)
    {
        PythonRun run;
        // m_pid is 0 before the first run and after any failure, so the first request, and the
        // first one after a failure, starts a new interpreter.
        if (m_pid <= 0) {
            const QString why = start();
            if (!why.isEmpty()) {
                run.result = {Result::Failed, why};
                return run;
            }
        }
        const QByteArray line = request + '\n';
        // Loops because write may accept only part of a long line. EINTR retries. A zero or
        // negative result means the interpreter is gone, because SIGPIPE is ignored and the write
        // returns an error instead of killing this process.
        for (qsizetype done = 0; done < line.size();) {
            const ssize_t n = ::write(m_in, line.constData() + done, size_t(line.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed(QStringLiteral("python3 ended before it read the script"));
            done += n;
        }
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // The answer is complete at its newline. poll gets only the time left of WaitMs on each
        // turn, so the whole answer is bounded, not each chunk. For example, after 299 s only 1 s
        // is left. qMax keeps the timeout from going negative, which would make poll wait without
        // limit.
        while (!answer.endsWith('\n')) {
            pollfd ready{m_out, POLLIN, 0};
            const int rc = ::poll(&ready, 1, int(qMax<qint64>(0, WaitMs - clock.elapsed())));
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc == 0)
                return failed(QStringLiteral("python3 did not finish within %1 s").arg(WaitMs / 1000));
            char buffer[65536];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed(QStringLiteral("python3 ended while running the script"));
            answer.append(buffer, n);
        }
        // An answer that is not a JSON object gives an empty object, which reads as exit code 0
        // with empty output and error.
        const QJsonObject o = QJsonDocument::fromJson(answer).object();
        run.exitCode = o.value(QStringLiteral("code")).toInt();
        run.out = QByteArray::fromBase64(o.value(QStringLiteral("out")).toString().toLatin1());
        run.err = o.value(QStringLiteral("err")).toString();
        return run;
    }

private:
    // Generous: python3 starts slowly on a loaded machine.
    static constexpr qint64 WaitMs = 300000;

    QString start()
    {
        int in[2], out[2];
        // O_CLOEXEC keeps these pipe ends out of other children. The dup2 actions copy the child's
        // two ends onto its stdin and stdout, and dup2 clears the flag on the copies.
        if (::pipe2(in, O_CLOEXEC) != 0)
            return QStringLiteral("no pipe for python3");
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return QStringLiteral("no pipe for python3");
        }
        ::signal(SIGPIPE, SIG_IGN); // an interpreter that died shows as a failed write
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const QByteArray program = QFile::encodeName(python);
        char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("-c"), const_cast<char *>(server),
                        nullptr};
        const int rc = ::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // With the child's ends closed in the parent, the child's exit shows as end of file on
        // m_out, and closing m_in reaches the child as the end of its input.
        m_in = in[1];
        m_out = out[0];
        // The posix_spawn error code is in rc, not errno. m_pid is cleared before end() so that no
        // wait is made for a process that never started, while end() still closes both pipe ends.
        if (rc != 0) {
            m_pid = 0;
            end();
            return QStringLiteral("python3 did not start: %1").arg(QString::fromLocal8Bit(std::strerror(rc)));
        }
        return {};
    }

    // Each step is guarded and the fields are reset afterwards, so a second call does nothing.
    // m_in is closed first so that a live interpreter leaves its read loop before waitpid blocks
    // on it.
    void end()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        m_in = m_out = -1;
    }

    // Ends an interpreter that failed; the next script starts another.
    PythonRun failed(const QString &why)
    {
        // SIGKILL because the interpreter may be stuck inside the script or part way through an
        // answer. end() then reaps it, and the next run starts a fresh one.
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        end();
        PythonRun run;
        run.result = {Result::Failed, why};
        return run;
    }

    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
};

// Runs a reader script; its standard output is one JSON object.
Result runReader(const QString &script, const QStringList &args, QJsonObject *out, const QByteArray &input = {})
{
    const PythonRun run = runPython(script, args, input);
    if (run.result.status != Result::Ok)
        return run.result;
    // The reader scripts exit with code 3 when a Python module is missing (readXls does so without
    // xlrd). The trimmed stderr text becomes the reason that READ_OR_SKIP shows when it skips.
    if (run.exitCode == 3)
        return {Result::Missing, run.err.trimmed()};
    if (run.exitCode != 0)
        return {Result::Failed, run.err};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &parseError);
    // Output that is not a single JSON object, such as a stray print before the JSON, fails with
    // the parser's message.
    if (!doc.isObject())
        return {Result::Failed, QStringLiteral("bad reader output: ") + parseError.errorString()};
    *out = doc.object();
    return {};
}

// A row that is not an array reads as an empty row, and a cell that is not a string reads as an
// empty string, because toArray and toString return empty values for other JSON types.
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

// Cells collect the text between td/th start and end tags, and br adds a newline. Text inside a
// table but outside any cell is gathered in stray and put at the front of the next cell. The bytes
// are decoded as UTF-8 whatever charset is declared; the declared charset is only reported. The
// argument '-' reads standard input instead of a file.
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
    QJsonObject o;
    const Result r = runReader(QString::fromLatin1(htmlReader), args, &o, input);
    if (r.status != Result::Ok)
        return r;
    // Rows from all tables go into one list, so a file with no table or with several tables is
    // refused here instead of being mixed together.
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
    // Each cell is sent as a [ctype, value] pair, so numbers stay JSON numbers. xlrd's logfile is
    // stderr, so its warnings do not spoil the JSON on stdout.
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
    Result r = runReader(QString::fromLatin1(script), {path}, &o);
    if (r.status != Result::Ok)
        return r;
    // Cleared only after a successful run, so a failed read leaves the caller's rows as they were.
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
    // newline='' lets quoted fields keep their own line breaks. strict=True makes csv raise on bad
    // quoting, which reaches the caller as Failed with the traceback.
    static const char *script = R"(
import sys, csv, json
with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:
    reader = csv.reader(f, delimiter=sys.argv[3], strict=True)
    print(json.dumps({'rows': list(reader)}))
)";
    QJsonObject o;
    Result r = runReader(QString::fromLatin1(script), {path, encoding, delimiter}, &o);
    // rows is assigned only on success; on failure it keeps its old content.
    if (r.status == Result::Ok)
        *rows = textRows(o.value(QStringLiteral("rows")).toArray());
    return r;
}

PythonRun runPython(const QString &script, const QStringList &args, const QByteArray &input)
{
    // Checked on every call, before the session, so no process is spawned on a machine without
    // python3.
    if (!QFileInfo::exists(python)) {
        PythonRun run;
        run.result = {Result::Missing, QStringLiteral("missing %1 (install python3)").arg(python)};
        return run;
    }
    // A function-local static: it is created on the first call and destroyed at process exit, and
    // its destructor closes the interpreter's input and waits for it.
    static Session session;
    // The server runs each request with stdout, stderr and stdin replaced by in-memory buffers, so
    // only its one JSON answer line reaches the pipe. The input travels as base64 text so that
    // bytes such as unrtf's output survive JSON. Compact output has no line breaks, which keeps
    // the request on the single line the server reads.
    const QJsonObject request{{QStringLiteral("script"), script},
                              {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                              {QStringLiteral("input"), QString::fromLatin1(input.toBase64())}};
    return session.run(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

Result readHtml(const QString &path, TextRows *rows, QString *charset)
{
    // An empty input with the path as the argument makes the script open the file itself.
    return readHtmlFrom({path}, QByteArray(), rows, charset);
}

Result readRtf(const QString &path, TextRows *rows)
{
    const QString unrtf = QStringLiteral("/usr/bin/unrtf");
    if (!QFileInfo::exists(unrtf))
        return {Result::Missing, QStringLiteral("missing unrtf (apt-get install unrtf)")};
    QProcess p;
    // unrtf writes the HTML to its stdout. readHtmlFrom passes it as the script's stdin with the
    // argument '-'.
    p.start(unrtf, {QStringLiteral("--html"), path});
    // A run longer than 120 s or a nonzero exit code fails, and the message carries unrtf's
    // stderr.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {Result::Failed, QStringLiteral("unrtf failed: ") + QString::fromUtf8(p.readAllStandardError())};
    // nullptr: no charset is reported for RTF input.
    return readHtmlFrom({QStringLiteral("-")}, p.readAllStandardOutput(), rows, nullptr);
}

Result readGnumeric(const QString &path, TextRows *rows)
{
    const QString ssconvert = QStringLiteral("/usr/bin/ssconvert");
    if (!QFileInfo::exists(ssconvert))
        return {Result::Missing, QStringLiteral("missing ssconvert (apt-get install gnumeric)")};
    // The CSV is written next to the source file and is removed after reading, whether or not the
    // read succeeded.
    const QString csv = path + QStringLiteral(".gnumeric.csv");
    QProcess p;
    p.start(ssconvert, {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), path, csv});
    // Fails on a 120 s timeout, a crash (exit status other than NormalExit) or a nonzero exit
    // code.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {Result::Failed, QStringLiteral("ssconvert failed: ") + QString::fromUtf8(p.readAllStandardError())};
    // The export is read back as UTF-8 with a comma delimiter, through the same csv script as
    // readCsv.
    const Result r = readCsv(csv, QStringLiteral("utf-8"), QStringLiteral(","), rows);
    QFile::remove(csv);
    return r;
}

} // namespace readers
