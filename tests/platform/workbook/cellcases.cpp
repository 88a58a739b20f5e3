/*
 * Builds the shared table of cell cases and the helpers that turn it into workbooks and run reads
 * under chosen reader settings. cellCases returns a fixed list. writeCaseBooks writes one workbook
 * per case at bookPath(folder, name, i), so a test can later find case i's file by the same index.
 * withReader swaps the workbook reader's global limits for the length of a callback and puts the
 * saved limits back whether the callback returns or throws.
 */
#include "cellcases.h"

#include "xlwtwriter.h"

#include "platform/workbook/workbook.h"

namespace cellcases {

// Each case expects one of two outcomes: text with an empty refusal, or empty text with a refusal
// fragment. The list is built anew on each call, and callers index into it by position, so its
// order is part of the contract with the books that writeCaseBooks names.
QList<CellCase> cellCases()
{
    using xlwtwriter::formatted;
    using xlwtwriter::formula;
    // This refusal fragment is shared by the formats the reader does not render: exponent,
    // fraction, condition, [DBNum1] and the scaling comma. It also covers a formula whose stored
    // number sits in such a format.
    const QString asText = QStringLiteral("请把这一列设为文本格式");
    // This fragment is shared by serials outside the date range in both day counts. In the 1900
    // count, 2958465 reads as 9999-12-31, so 2958466 is refused; 0 and -1 are refused too. In the
    // 1904 count, 0 reads as 1904-01-01 and 2957004 is one past the end.
    const QString notADate = QStringLiteral("不是 1900-01-01 到 9999-12-31 之间的日期");
    // Date and time cells are expected in a fixed form whatever their format: a Chinese date
    // format reads 2024-03-05, and hh:mm reads 06:00:00. Day 60 expects 1900-02-29, the day
    // spreadsheets count. 2.675 expects 2.68 although the nearest double lies just below 2.675. A
    // trailing true fills dates1904, which defaults to false.
    QList<CellCase> cases{
        {"error #NULL!", xlwtwriter::error(0x00), "", "是错误值 #NULL!"},
        {"error #DIV/0!", xlwtwriter::error(0x07), "", "是错误值 #DIV/0!"},
        {"error #VALUE!", xlwtwriter::error(0x0F), "", "是错误值 #VALUE!"},
        {"error #REF!", xlwtwriter::error(0x17), "", "是错误值 #REF!"},
        {"error #NAME?", xlwtwriter::error(0x1D), "", "是错误值 #NAME?"},
        {"error #NUM!", xlwtwriter::error(0x24), "", "是错误值 #NUM!"},
        {"error #N/A", xlwtwriter::error(0x2A), "", "是错误值 #N/A。"},
        {"TRUE", true, "", "是逻辑值 TRUE"},
        {"FALSE", false, "", "是逻辑值 FALSE"},
        {"formula giving #DIV/0!", xlwtwriter::formula(QStringLiteral("1/0"), QStringLiteral("error")), "",
         "是公式，计算结果是错误值 #DIV/0!"},
        // Number formats: zero padding and literal text.
        {"zero padding 00000000", formatted(123, QStringLiteral("00000000")), "00000123", ""},
        {"quoted prefix \"K\"000", formatted(3, QStringLiteral("\"K\"000")), "K003", ""},
        {"escaped prefix \\K000", formatted(3, QStringLiteral("\\K000")), "K003", ""},
        {"digits between dashes", formatted(13812345678.0, QStringLiteral("000-0000-0000")), "138-1234-5678", ""},
        {"suffix 0\"元\"", formatted(25, QStringLiteral("0\"元\"")), "25元", ""},
        {"two decimals", formatted(12.5, QStringLiteral("0.00")), "12.50", ""},
        {"rounded as shown", formatted(2.675, QStringLiteral("0.00")), "2.68", ""},
        {"thousands", formatted(1234.5, QStringLiteral("#,##0.00")), "1,234.50", ""},
        {"negative thousands", formatted(-1234.5, QStringLiteral("#,##0.00")), "-1,234.50", ""},
        {"currency", formatted(25, QStringLiteral("\"¥\"#,##0.00")), "¥25.00", ""},
        {"percent", formatted(0.125, QStringLiteral("0.0%")), "12.5%", ""},
        {"negative section", formatted(-5, QStringLiteral("0;(0)")), "(5)", ""},
        {"zero section", formatted(0, QStringLiteral("0;-0;\"零\"")), "零", ""},
        {"letters in quotes are no date", formatted(5, QStringLiteral("\"Day \"0")), "Day 5", ""},
        {"General", formatted(7, QStringLiteral("General")), "7", ""},
        {"text format", formatted(7, QStringLiteral("@")), "7", ""},
        {"exponent", formatted(1234.5, QStringLiteral("0.00E+00")), "", asText},
        {"fraction", formatted(1.5, QStringLiteral("# ?/?")), "", asText},
        {"condition", formatted(5, QStringLiteral("[>100]0;0")), "", asText},
        {"Chinese numerals", formatted(123, QStringLiteral("[DBNum1]General")), "", asText},
        {"thousands scaled", formatted(1234567, QStringLiteral("#,##0,")), "", asText},
        // Dates at the edges, in closed form.
        {"day 1", formatted(1, QStringLiteral("yyyy-mm-dd")), "1900-01-01", ""},
        {"day 59", formatted(59, QStringLiteral("yyyy-mm-dd")), "1900-02-28", ""},
        {"day 60, the 29 February 1900 spreadsheets count", formatted(60, QStringLiteral("yyyy-mm-dd")), "1900-02-29",
         ""},
        {"day 61", formatted(61, QStringLiteral("yyyy-mm-dd")), "1900-03-01", ""},
        {"28 February 2100", formatted(73109, QStringLiteral("yyyy-mm-dd")), "2100-02-28", ""},
        {"1 March 2100", formatted(73110, QStringLiteral("yyyy-mm-dd")), "2100-03-01", ""},
        {"9999-12-31", formatted(2958465, QStringLiteral("yyyy-mm-dd")), "9999-12-31", ""},
        {"after 9999-12-31", formatted(2958466, QStringLiteral("yyyy-mm-dd")), "", notADate},
        {"day 0", formatted(0, QStringLiteral("yyyy-mm-dd")), "", notADate},
        {"negative date", formatted(-1, QStringLiteral("yyyy-mm-dd")), "", notADate},
        {"Chinese date", formatted(45356, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")), "2024-03-05", ""},
        {"date and time", formatted(45356.75, QStringLiteral("yyyy-mm-dd hh:mm:ss")), "2024-03-05 18:00:00", ""},
        {"time rounding into the next day", formatted(45356.9999999999, QStringLiteral("yyyy-mm-dd hh:mm:ss")),
         "2024-03-06 00:00:00", ""},
        {"time", formatted(0.25, QStringLiteral("hh:mm")), "06:00:00", ""},
        {"time of more than a day", formatted(1.5, QStringLiteral("hh:mm")), "", QStringLiteral("不是一天之内的时间")},
        {"negative time", formatted(-0.25, QStringLiteral("hh:mm")), "", QStringLiteral("不是一天之内的时间")},
        {"1904 count, day 0", formatted(0, QStringLiteral("yyyy-mm-dd")), "1904-01-01", "", true},
        {"1904 count, 9999-12-31", formatted(2957003, QStringLiteral("yyyy-mm-dd")), "9999-12-31", "", true},
        {"1904 count, after 9999-12-31", formatted(2957004, QStringLiteral("yyyy-mm-dd")), "", notADate, true},
        // A formula's stored number is shown through its cell's format as any number.
        {"formula =A2+1 in 00000000", formula(QStringLiteral("A2+1"), 123.0, QStringLiteral("00000000")), "00000123",
         ""},
        {"formula DATE(2024,1,1) in yyyy-mm-dd",
         formula(QStringLiteral("DATE(2024,1,1)"), 45292.0, QStringLiteral("yyyy-mm-dd")), "2024-01-01", ""},
        {"formula in \"K\"000", formula(QStringLiteral("2+1"), 3.0, QStringLiteral("\"K\"000")), "K003", ""},
        {"formula giving 10000001 in a date column",
         formula(QStringLiteral("10000000+1"), 10000001.0, QStringLiteral("yyyy-mm-dd")), "", notADate},
        {"formula in an exponent format", formula(QStringLiteral("1000+234.5"), 1234.5, QStringLiteral("0.00E+00")), "",
         asText},
        // The workbook library ends a text at a NUL.
        {"text with a NUL", QString(QStringLiteral("K") + QChar(0) + QStringLiteral("001")), "",
         QStringLiteral("空字符")},
        {"Chinese text with a NUL", QString(QStringLiteral("血常规") + QChar(0) + QStringLiteral("(复查)")), "",
         QStringLiteral("空字符")},
    };
    return cases;
}

// Builds the file name of one case's workbook. For example, folder "/tmp/t", name "shown" and
// index 3 give "/tmp/t/shown-3.xls".
QString bookPath(const QString &folder, const QString &name, int index)
{
    // The two-argument arg fills %1 and %2; the following arg(index) then fills %3, the lowest
    // marker left.
    return QStringLiteral("%1/%2-%3.xls").arg(folder, name).arg(index);
}

// Writes every case's workbook in a single call to the writer. It returns that call's error text,
// and callers treat an empty string as success.
QString writeCaseBooks(const QString &folder, const QString &name,
                       const std::function<QList<QVariantList>(const QVariant &cell)> &rows)
{
    QList<xlwtwriter::Book> books;
    const QList<CellCase> cases = cellCases();
    // Position i in the case list becomes the index in the file name, which is how a test reading
    // case i finds its book.
    for (int i = 0; i < cases.size(); ++i) {
        xlwtwriter::Options options;
        // A workbook holds one day count, so each case gets its own book with its own dates1904
        // option.
        options.dates1904 = cases.at(i).dates1904;
        // Each book has one sheet, "Sheet1", holding the rows that the caller's rows function
        // builds around the case's cell.
        books.append({bookPath(folder, name, i), {{QStringLiteral("Sheet1"), rows(cases.at(i).cell)}}, options});
    }
    return xlwtwriter::writeBooks(books);
}

// Runs work with the reader's cells setting replaced, and its program replaced only when one is
// given. Callers passing no program keep the saved one.
void withReader(const QString &cells, const std::function<void()> &work, const QString &program)
{
    // The whole saved limits are kept so that every field, not only cells and program, is restored
    // afterwards.
    const workbook::ReaderLimits saved = workbook::readerLimits();
    workbook::ReaderLimits limits = saved;
    limits.cells = cells;
    if (!program.isEmpty())
        limits.program = program;
    workbook::setReaderLimits(limits);
    // The limits are process-wide. If they were not restored here, a failing work would leave
    // later tests reading with this case's settings.
    try {
        work();
    } catch (...) {
        workbook::setReaderLimits(saved);
        // The exception is rethrown unchanged after restoring, so callers still see the reader's
        // own error.
        throw;
    }
    workbook::setReaderLimits(saved);
}

} // namespace cellcases
