/*
 * Runs the separate .xls reader program under memory, CPU and core-file limits, then turns the
 * items it prints into a Sheet. readFirstSheet starts the reader through runReader, which waits
 * for it and turns a crash, a timeout, a cancel or a bad exit code into an exception. Output then
 * splits what the reader printed into header lines and raw payloads. Plain values become cells or
 * numbers of the Sheet, and cells the import must not take silently become refusals that explain
 * why. The sheet is returned only when the output reaches "end"; any other ending throws, so a
 * cut-short run never yields a partial sheet.
 */
#include "workbook.h"

#include "platform/text/money.h"
#include "platform/text/trim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <freexl.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>

namespace workbook {

QString Sheet::cell(int row, int column) const
{
    // Rows are stored sparsely: a missing row, or a column past its stored cells, reads as an
    // empty text, because QStringList::value gives a default for an index out of range.
    const auto it = m_rows.find(row);
    if (it == m_rows.end() || column < 0)
        return {};
    return it->second.text.value(column);
}

QStringList Sheet::row(int row) const
{
    // Every row inside the sheet is padded to the full column count, so callers get rows of equal
    // width even when trailing cells were never stored.
    if (row < 0 || row >= rowCount())
        return {};
    const auto it = m_rows.find(row);
    QStringList cells = it == m_rows.end() ? QStringList() : it->second.text;
    while (cells.size() < m_columns)
        cells << QString();
    return cells;
}

QStringList Sheet::heldCells(int row) const
{
    const auto it = m_rows.find(row);
    // Unlike row(), this list is not padded, so it ends at the last cell that was stored for the
    // row.
    return it == m_rows.end() ? QStringList() : it->second.text;
}

std::optional<double> Sheet::number(int row, int column) const
{
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return std::nullopt;
    // Only cells set through setNumber have a value here; a text cell holding digits gives
    // nullopt.
    const auto n = it->second.numbers.find(column);
    if (n == it->second.numbers.end())
        return std::nullopt;
    return n->second;
}

QString Sheet::refusal(int row, int column) const
{
    const auto it = m_refused.find({row, column});
    return it == m_refused.end() ? QString() : it->second;
}

std::map<int, QString> Sheet::refusals(int row) const
{
    std::map<int, QString> found;
    // m_refused is ordered by (row, column), so lower_bound at column 0 finds the row's first
    // refusal, and the loop stops at the first key of another row.
    for (auto it = m_refused.lower_bound({row, 0}); it != m_refused.end() && it->first.first == row; ++it)
        found.emplace(it->first.second, it->second);
    return found;
}

void Sheet::setCell(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return;
    // The sheet grows even for an empty text, so an empty cell still counts toward rowCount and
    // the column count.
    m_rowCount = qMax(m_rowCount, row + 1);
    m_columns = qMax(m_columns, column + 1);
    m_refused.erase({row, column});
    // An empty text only widens the sheet and drops a refusal; it leaves any stored text or number
    // in place, which is why setRefusal clears them itself.
    if (text.isEmpty())
        return;
    QStringList &cells = m_rows[row].text;
    while (cells.size() <= column)
        cells << QString();
    cells[column] = text;
}

void Sheet::setNumber(int row, int column, const QString &text, double value)
{
    if (row < 0 || column < 0)
        return;
    setCell(row, column, text);
    // The value is kept next to the shown text, so cell() gives what the format shows while
    // number() gives the exact number.
    m_rows[row].numbers[column] = value;
    m_refused.erase({row, column});
}

void Sheet::setRefusal(int row, int column, const QString &why)
{
    if (row < 0 || column < 0)
        return;
    // This widens the sheet to take the cell; the stored text and number are cleared below so the
    // refused cell holds no value.
    setCell(row, column, QString());
    const auto it = m_rows.find(row);
    if (it != m_rows.end()) {
        if (column < it->second.text.size())
            it->second.text[column].clear();
        it->second.numbers.erase(column);
    }
    m_refused[{row, column}] = why;
}

void Sheet::setSize(int rows, int columns)
{
    // The size only grows, so a "size" item smaller than cells already set never drops them.
    m_rowCount = qMax(m_rowCount, rows);
    m_columns = qMax(m_columns, columns);
}

QString numberText(double value)
{
    // Whole numbers up to 2^53 are written without decimals, e.g. 3.0 becomes "3"; every other
    // value, including infinities and NaN, goes to money::text.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0) {
        if (value == 0.0)
            return QStringLiteral("0");
        return QString::number(static_cast<long long>(value));
    }
    return money::text(value);
}

QString cellName(int row, int column)
{
    QString letters;
    // Columns are named in base 26 with no zero digit. For column 26, c = 27 gives 'A', then c =
    // 26 / 26 = 1 gives 'A', so cellName(0, 26) is "AA1".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

namespace {

ReaderLimits &limits()
{
    // These are shared by setReaderLimits and readerLimits for the whole process.
    static ReaderLimits current;
    return current;
}

QString reason(int code)
{
    // This maps the library's codes, as the reader prints them after "error", to the message shown
    // to the user; an unknown code is shown by its number.
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或不能读取");
    case FREEXL_INSUFFICIENT_MEMORY:
    case FREEXL_NULL_HANDLE: // what opening gives when the library cannot allocate its workbook
        return QStringLiteral("读取它所需的内存超过了限制，文件可能已损坏");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("它不是 Excel 97-2003 工作簿(*.xls)");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("工作簿中没有工作表");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("文件中的文字编码无法识别");
    case FREEXL_BIFF_OBFUSCATED:
        return QStringLiteral("工作簿设有密码，请在电子表格程序中去掉密码后再导入");
    default:
        return QStringLiteral("文件已损坏或格式不正确(错误代码 %1)").arg(code);
    }
}

class Failure {
public:
    explicit Failure(const QString &path)
        : m_name(QFileInfo(path).fileName())
    {}
    // This always throws, so each call ends the read, and callers need no return after it.
    [[noreturn]] void operator()(const QString &why) const
    {
        throw Error(QStringLiteral("无法读取文件“%1”：%2。没有导入任何记录。").arg(m_name, why));
    }

private:
    QString m_name;
};

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer reserves terabytes of address space at start, so a sanitized reader
// (a test build) cannot run under an address-space limit; time and core limits stay.
constexpr bool limitsAddressSpace = false;
#else
constexpr bool limitsAddressSpace = true;
#endif

// Runs the reader on path and returns what it printed; a crash, a hang or a failure
// of the reader itself becomes an Error, and watch returning false a Cancelled.
QByteArray runReader(const QString &path, const ReaderLimits &lim, const Failure &fail, const Watch &watch)
{
    // The check happens before anything starts, so a missing program gets its own message rather
    // than a start failure.
    if (lim.program.isEmpty() || !QFileInfo(lim.program).isExecutable())
        fail(QStringLiteral("找不到读取 .xls 文件的程序 examdesk-xlsreader，请重新安装本程序"));
    QProcess reader;
    reader.setProgram(lim.program);
    QStringList arguments{path};
    // "auto" is passed as no option, because the reader chooses by the sheet when no option is
    // given.
    if (!lim.cells.isEmpty() && lim.cells != QLatin1String("auto"))
        arguments.prepend(QStringLiteral("--cells=") + lim.cells);
    reader.setArguments(arguments);
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    const rlim_t memory = rlim_t(lim.memoryBytes);
    // The CPU limit is in whole seconds and is at least 1; e.g. timeoutMs 2500 gives 2 seconds.
    // Elapsed time is checked separately against timeoutMs below.
    const rlim_t seconds = rlim_t(qMax(1, lim.timeoutMs / 1000));
    reader.setChildProcessModifier([memory, seconds] {
        // In the child between fork and exec: only async-signal-safe calls.
        if (limitsAddressSpace) {
            const struct rlimit as {
                memory, memory
            };
            setrlimit(RLIMIT_AS, &as);
        }
        const struct rlimit cpu {
            seconds, seconds
        };
        setrlimit(RLIMIT_CPU, &cpu);
        const struct rlimit core {
            0, 0
        };
        setrlimit(RLIMIT_CORE, &core);
    });
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(10000))
        fail(QStringLiteral("无法启动读取程序：%1").arg(reader.errorString()));
    // Waited for in short steps, so that the caller's window stays alive meanwhile.
    QElapsedTimer clock;
    clock.start();
    // With a watch the wait goes in 50 ms steps, so watch is asked often; without one a single
    // wait covers the whole timeout.
    while (reader.state() != QProcess::NotRunning && !reader.waitForFinished(watch ? 50 : lim.timeoutMs)) {
        const bool late = clock.elapsed() >= lim.timeoutMs;
        // A timeout wins over a cancel when both hold at once.
        const bool ended = !late && watch && !watch();
        if (!late && !ended)
            continue;
        reader.kill();
        // The reader is waited for after the kill, so it has ended before an exception leaves this
        // function.
        reader.waitForFinished(5000);
        if (ended)
            throw Cancelled(QStringLiteral("已取消读取文件“%1”。没有导入任何记录。").arg(QFileInfo(path).fileName()));
        fail(QStringLiteral("读取超过 %1 秒仍未完成，文件可能已损坏").arg(lim.timeoutMs / 1000.0, 0, 'g', 3));
    }
    if (reader.exitStatus() != QProcess::NormalExit)
        fail(QStringLiteral("文件已损坏，读取它的程序异常终止"));
    // Exit code 3 is what the reader returns when an allocation fails.
    if (reader.exitCode() == 3)
        fail(QStringLiteral("读取它所需的内存超过了 %1 MB 的限制，文件可能已损坏").arg(lim.memoryBytes >> 20));
    if (reader.exitCode() != 0)
        fail(QStringLiteral("文件已损坏，读取它的程序出错退出（%1）").arg(reader.exitCode()));
    // Only standard output is parsed; the reader's standard error stays on its own channel and is
    // not read.
    return reader.readAllStandardOutput();
}

// The reader's output, item by item.
class Output {
public:
    explicit Output(const QByteArray &bytes)
        : m_bytes(bytes)
    {}

    // The next header line split at blanks; empty at the end.
    QList<QByteArray> line()
    {
        // A last line with no newline is never returned, so output cut off inside a header ends
        // the items there.
        const qsizetype end = m_bytes.indexOf('\n', m_at);
        if (end < 0)
            return {};
        const QList<QByteArray> words = m_bytes.mid(m_at, end - m_at).split(' ');
        m_at = end + 1;
        return words;
    }
    // The payload of length bytes after a header; false when the output is cut short.
    bool payload(qsizetype length, QByteArray *out)
    {
        // The length is checked against the bytes that remain, so a payload cut short fails
        // instead of being read partly.
        if (length < 0 || length > m_bytes.size() - m_at)
            return false;
        *out = m_bytes.mid(m_at, length);
        m_at += length;
        return true;
    }

private:
    // Only a reference is held, so the bytes must outlive this Output; readFirstSheet keeps them
    // in a local that lives for the whole parse.
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

} // namespace

ReaderLimits readerLimits()
{
    ReaderLimits lim = limits();
    if (lim.program.isEmpty()) {
        const QString name = QStringLiteral("examdesk-xlsreader");
        // The reader is looked for next to the running program first, then under
        // EXAMDESK_BINARY_DIR/bin, but only when the first place holds no executable.
        lim.program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        const QString build = qEnvironmentVariable("EXAMDESK_BINARY_DIR");
        if (!QFileInfo(lim.program).isExecutable() && !build.isEmpty())
            lim.program = build + QStringLiteral("/bin/") + name;
    }
    return lim;
}

void setReaderLimits(const ReaderLimits &newLimits)
{
    limits() = newLimits;
}

namespace {

QString errorName(int code)
{
    // These codes come after "errorvalue" and "formula ... error" lines.
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    case 0x2B:
        return QStringLiteral("#GETTING_DATA");
    default:
        return QStringLiteral("（错误代码 %1）").arg(code);
    }
}

const QString retype = QStringLiteral("请在电子表格程序中把它改为数值或文本后再导入");
const QString asText = QStringLiteral("请把这一列设为文本格式，重新输入后再导入");

} // namespace

Sheet readFirstSheet(const QString &path, const Watch &watch)
{
    const Failure fail(path);
    // A missing path fails before the reader is started.
    if (!QFileInfo(path).isFile())
        fail(reason(FREEXL_FILE_NOT_FOUND));
    const QByteArray bytes = runReader(path, readerLimits(), fail, watch);

    Output out(bytes);
    Sheet sheet;
    bool complete = false;
    auto damaged = [&fail] { fail(QStringLiteral("文件已损坏或格式不正确")); };
    auto position = [&damaged](const QList<QByteArray> &words, int *row, int *column) {
        bool okRow = false, okColumn = false;
        *row = words.value(1).toInt(&okRow);
        *column = words.value(2).toInt(&okColumn);
        // A position that is missing, not a number or negative makes the whole output count as
        // damaged.
        if (!okRow || !okColumn || *row < 0 || *column < 0)
            damaged();
    };
    auto number = [&damaged](const QByteArray &digits) {
        char *end = nullptr;
        const double value = std::strtod(digits.constData(), &end);
        // strtod must use the whole word, so the reader's hex form reads back exactly, e.g.
        // "0x1.8p+1" gives 3.0.
        if (digits.isEmpty() || end != digits.constData() + digits.size())
            damaged();
        return value;
    };
    auto payload = [&out, &damaged](const QByteArray &length) {
        QByteArray text;
        if (!out.payload(length.toLongLong(), &text))
            damaged();
        return QString::fromUtf8(text);
    };
    // A number's digits beyond 2^53 are not all in the file.
    auto tooLong = [](double value) { return std::isfinite(value) && std::fabs(value) > 9007199254740992.0; };
    auto tooLongWhy = [](int row, int column) {
        return QStringLiteral("单元格 %1 的数字超过 2^53（9007199254740992），文件中没有保存它的全部数字，"
                              "导入会得到原来没有的数字。")
                   .arg(cellName(row, column))
               + asText;
    };
    // The loop stops at "end"; any lines after it are never read.
    for (QList<QByteArray> words = out.line(); !words.isEmpty() && !complete; words = out.line()) {
        const QByteArray &kind = words.first();
        int row = 0, column = 0;
        if (kind == "end") {
            complete = true;
        } else if (kind == "sheet") {
            sheet.name = payload(words.value(1));
        } else if (kind == "size") {
            sheet.setSize(words.value(1).toInt(), words.value(2).toInt());
        } else if (kind == "text") {
            position(words, &row, &column);
            // Text is trimmed before it is stored.
            sheet.setCell(row, column, text::trim(payload(words.value(3))));
        } else if (kind == "int") {
            position(words, &row, &column);
            const long long value = words.value(3).toLongLong();
            sheet.setNumber(row, column, QString::number(value), double(value));
        } else if (kind == "number" || kind == "shown") {
            position(words, &row, &column);
            const double value = number(words.value(3));
            // Both "shown" and plain numbers above 2^53 in magnitude are refused, whatever the
            // format shows.
            const QString shown = kind == "shown" ? text::trim(payload(words.value(4))) : numberText(value);
            if (tooLong(value))
                sheet.setRefusal(row, column, tooLongWhy(row, column));
            else
                sheet.setNumber(row, column, shown, value);
        } else if (kind == "boolean") {
            position(words, &row, &column);
            sheet.setRefusal(row, column,
                             QStringLiteral("单元格 %1 是逻辑值 %2，不是数字或文字。")
                                     .arg(cellName(row, column),
                                          words.value(3) == "0" ? QStringLiteral("FALSE") : QStringLiteral("TRUE"))
                                 + retype);
        } else if (kind == "errorvalue") {
            position(words, &row, &column);
            sheet.setRefusal(
                row, column,
                QStringLiteral("单元格 %1 是错误值 %2。").arg(cellName(row, column), errorName(words.value(3).toInt()))
                    + retype);
        } else if (kind == "unformatted") {
            position(words, &row, &column);
            const double value = number(words.value(3));
            const QString code = payload(words.value(4));
            sheet.setRefusal(row, column,
                             QStringLiteral("单元格 %1 的数字 %2 用了本程序无法照样读出的数字格式“%3”，"
                                            "导入的内容会与表中显示的不同。")
                                     .arg(cellName(row, column), numberText(value), code)
                                 + asText);
        } else if (kind == "baddate") {
            position(words, &row, &column);
            const double value = number(words.value(3));
            const QString why =
                words.value(4) == "time"
                    ? QStringLiteral("单元格 %1 的数字 %2 设为时间格式，但它不是一天之内的时间（0 到 1 之间）。")
                    : QStringLiteral("单元格 %1 的数字 %2 设为日期格式，但它不是 1900-01-01 到 9999-12-31 "
                                     "之间的日期，电子表格程序中也显示不出。");
            sheet.setRefusal(row, column, why.arg(cellName(row, column), numberText(value)) + asText);
        } else if (kind == "formula") {
            position(words, &row, &column);
            const QByteArray why = words.value(3);
            const QString result = why == "bool" ? QStringLiteral("计算结果是逻辑值")
                                   : why == "error"
                                       ? QStringLiteral("计算结果是错误值 %1").arg(errorName(words.value(4).toInt()))
                                       : QStringLiteral("文件中没有保存它的计算结果");
            sheet.setRefusal(row, column,
                             QStringLiteral("单元格 %1 是公式，%2。").arg(cellName(row, column), result) + retype);
        } else if (kind == "nultext") {
            position(words, &row, &column);
            sheet.setRefusal(
                row, column,
                QStringLiteral("单元格 %1 的文字中有空字符（NUL），电子表格程序中显示的可能只是它前面的部分。")
                        .arg(cellName(row, column))
                    + QStringLiteral("请在电子表格程序中重新输入这一格的文字后再导入"));
        } else if (kind == "notxls") {
            if (words.value(1) == "zip")
                fail(QStringLiteral("它不是 Excel 97-2003 工作簿(*.xls)，看来是 Excel 2007 以后的 .xlsx 工作簿，"
                                    "请在电子表格程序中另存为“Excel 97-2003 工作簿(*.xls)”后再导入"));
            // This is reached only for "notxls other", because the zip case has already thrown.
            fail(QStringLiteral("它不是 Excel 97-2003 工作簿(*.xls)"));
        } else if (kind == "damaged") {
            damaged();
        } else if (kind == "error") {
            fail(reason(words.value(1).toInt()));
        } else {
            damaged();
        }
    }
    // Output that runs out with no "end", e.g. when the reader stopped partway, counts as a
    // damaged file.
    if (!complete)
        damaged();
    return sheet;
}

} // namespace workbook
