/*
 * Tests the workbook reader end to end: numberText, readFirstSheet on workbooks written by
 * xlwtwriter or built byte by byte as bare BIFF2 streams, the reader program's own output, and its
 * failures. Files go into m_dir, which lives as long as the test object, so strayCellWorkbook and
 * cellsAsShown write their files once and later rows reuse them. Many tests compare two or three
 * cell-reading ways ("library", "own", "auto") by changing the reader's global limits. Every test
 * that changes those limits saves them first and restores them before its checks can return early.
 */
#include "platform/workbook/workbook.h"
#include "cellcases.h"
#include "xlwtwriter.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include <sys/resource.h>

// This makes Options usable as a QTest data column, which ownCellReadingAgreesWithTheLibrary_data
// and its test fetch.
Q_DECLARE_METATYPE(xlwtwriter::Options)

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    void numberText_data();
    void numberText();
    void cellsAsText_data();
    void cellsAsText();
    void blankRowsInsideTheSheetAreRows();
    void onlyTheFirstSheet();
    void readsBareBiff2WithChineseLabels();
    void biff2CodePages_data();
    void biff2CodePages();
    void unreadableFiles_data();
    void unreadableFiles();
    void formulaCellsGiveTheirStoredResults();
    void refusedCells_data();
    void refusedCells();
    void cellsAsShown_data();
    void cellsAsShown();
    void dateColumnOf20000Numbers();
    void malformedRecords_data();
    void malformedRecords();
    void memoryFollowsTheCellsHeld();
    void sparseSheetIsReadUnderASmallMemoryLimit();
    void ownCellReadingAgreesWithTheLibrary_data();
    void ownCellReadingAgreesWithTheLibrary();
    void readerFailuresNameTheFile_data();
    void readerFailuresNameTheFile();
    void watchEndsTheRead();

private:
    // A workbook of two cards and one stray cell in the last row and column of the sheet,
    // written once; empty when it could not be written.
    QString strayCellWorkbook();
    // What the reader prints for path, reading the cells the given way.
    QByteArray readerOutput(const QString &path, const QString &cells);
    // The sheet as the program reads it, the reader reading the cells the given way.
    workbook::Sheet readWay(const QString &path, const QString &cells);

    // The directory is shared by all test functions; files such as stray.xls and the shown-N books
    // are written by the first test that needs them and found by later ones.
    QTemporaryDir m_dir;
};

namespace {

using cellcases::CellCase;
using cellcases::cellCases;

// The rows of the malformed workbooks: A3 holds a shared string, B of the last row "last".
QList<QVariantList> malformedRows()
{
    // These are five rows. The patches search the stream for K001, the text at A3, and B of the
    // last row is "last", so a read that reaches it has gone to the end.
    return {{QStringLiteral("卡号"), QStringLiteral("编号")},
            {QStringLiteral("K000"), QStringLiteral("S0")},
            {QStringLiteral("K001"), QStringLiteral("S1")},
            {QStringLiteral("K002"), QStringLiteral("S2")},
            {QStringLiteral("K003"), QStringLiteral("last")}};
}

struct Malformed {
    const char *name;
    QString patch; // Python on `stream`, see xlwtwriter::Options
    QString cell;  // A3 as read; empty: refused as damaged
    // The default of 5 matches the number of rows in malformedRows.
    int rows = 5;
};

// Each patch is Python text run by the writer on the workbook stream through options.streamPatch;
// an empty patch leaves the written file as it is.
QList<Malformed> malformedWorkbooks()
{
    // The SST record cut in two inside the header of "K001" (between the two bytes of its
    // length), the rest in a CONTINUE record.
    const QString splitHeader = QStringLiteral(R"(
for at, kind, length in records(stream):
    if kind == 0x00FC:
        data = bytes(stream[at + 4:at + 4 + length])
        p = data.index(b'\x04\x00\x00K001') + 1
        replace_record(stream, at, struct.pack('<HH', 0x00FC, p) + data[:p]
                       + struct.pack('<HH', 0x003C, length - p) + data[p:])
        break
)");
    // A string of 17,000 characters: the SST and two CONTINUE records.
    const QString threeRecords = QStringLiteral(R"(
for at, kind, length in records(stream):
    if kind == 0x00FC:
        data = bytes(stream[at + 4:at + 4 + length])
        p = data.index(b'\x04\x00\x00K001')
        long = struct.pack('<HB', 17000, 0) + b'y' * 17000
        whole = data[:p] + long + data[p + 7:]
        pieces = [whole[:8224], b'\x00' + whole[8224:16447], b'\x00' + whole[16447:]]
        new = struct.pack('<HH', 0x00FC, len(pieces[0])) + pieces[0]
        for piece in pieces[1:]:
            new += struct.pack('<HH', 0x003C, len(piece)) + piece
        replace_record(stream, at, new)
        break
)");
    // The sheet's DIMENSION says 2 rows where it has 5.
    const QString fewRows = QStringLiteral(R"(
sheet = False
for at, kind, length in records(stream):
    sheet = sheet or kind == 0x0809 and at > 0
    if sheet and kind == 0x0200:
        struct.pack_into('<I', stream, at + 8, 2)
        break
)");
    // The first ROW record of the sheet two bytes short.
    const QString shortRow = QStringLiteral(R"(
for at, kind, length in records(stream):
    if kind == 0x0208:
        replace_record(stream, at, struct.pack('<HH', 0x0208, 14) + bytes(stream[at + 4:at + 18]))
        break
)");
    // A MULRK whose last column (5) does not match its one cell (column 0).
    const QString badNumbers = QStringLiteral(R"(
for at, kind, length in records(stream):
    if kind == 0x0200:
        mulrk = struct.pack('<HHHHHIH', 0x00BD, 12, 4, 0, 15, (7 << 2) | 2, 5)
        replace_record(stream, at, bytes(stream[at:at + 4 + length]) + mulrk)
        break
)");
    // The first four cases must read. In the three-record case A3 becomes 17000 y's, because the
    // patch replaced the seven bytes of K001's entry (two-byte length, flag byte, four characters)
    // with the long string, cutting it at 8224 and 16447 and putting a zero flag byte before each
    // continuation. The last two cases have an empty cell, meaning every way must refuse the file
    // as damaged.
    return {
        {"as written", QString(), QStringLiteral("K001")},
        {"shared string header split over a CONTINUE record", splitHeader, QStringLiteral("K001")},
        {"shared string over three records", threeRecords, QString(17000, QLatin1Char('y'))},
        {"DIMENSION understating the rows", fewRows, QStringLiteral("K001")},
        {"ROW record two bytes short", shortRow, QString()},
        {"MULRK whose last column does not match", badNumbers, QString()},
    };
}

} // namespace

// Reads the first sheet with the cells setting replaced and restores the saved limits on both the
// return and the throw path, so one read cannot change the next.
workbook::Sheet TestWorkbook::readWay(const QString &path, const QString &cells)
{
    const workbook::ReaderLimits saved = workbook::readerLimits();
    workbook::ReaderLimits limits = saved;
    limits.cells = cells;
    workbook::setReaderLimits(limits);
    try {
        workbook::Sheet sheet = workbook::readFirstSheet(path);
        workbook::setReaderLimits(saved);
        return sheet;
    } catch (...) {
        workbook::setReaderLimits(saved);
        throw;
    }
}

// The workbook is written on the first call and found by later calls through its file name. It
// holds three cells: the header and K1 at the top, and one text in the last row and column of the
// sheet.
QString TestWorkbook::strayCellWorkbook()
{
    const QString path = m_dir.filePath(QStringLiteral("stray.xls"));
    if (QFile::exists(path))
        return path;
    QList<QVariantList> rows{{QStringLiteral("卡号")}, {QStringLiteral("K1")}};
    // Resizing fills the gap with empty rows, so the last index is 65535. Row 65536 and column 256
    // are the largest a BIFF8 sheet takes.
    rows.resize(65536);
    QVariantList last(256);
    last[255] = QStringLiteral("IV65536");
    rows[65535] = last;
    // A write error is printed and turned into an empty path, which the callers' QVERIFY reports.
    const QString error = xlwtwriter::write(path, rows);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? path : QString();
}

void TestWorkbook::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // 9007199254740992 is 2^53, the last integer up to which every integer is exact in a double,
    // so all 16 digits must come back.
    QTest::newRow("15-digit card number") << 123456789012345.0 << "123456789012345";
    QTest::newRow("16 digits, still exact") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero must read as "0", not "-0".
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative integer") << -42.0 << "-42";
    QTest::newRow("price") << 12.5 << "12.5";
    // The sum is 0.30000000000000004 as a double, and the expected text drops that binary tail.
    QTest::newRow("sum that is not exact") << 0.1 + 0.2 << "0.3";
    QTest::newRow("small") << 0.00001 << "0.00001";
    // Large values are written out in full digits, with no exponent.
    QTest::newRow("huge, no exponent") << 1e20 << "100000000000000000000";
}

void TestWorkbook::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(workbook::numberText(value), text);
}

// Blanks and a tab around a text are trimmed, but the full-width space U+3000 is kept, and a text
// of only blanks reads as empty.
void TestWorkbook::cellsAsText_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("small integer") << QVariant(7) << "7";
    QTest::newRow("15-digit card number") << QVariant(123456789012345.0) << "123456789012345";
    QTest::newRow("decimal") << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("negative") << QVariant(-12.25) << "-12.25";
    QTest::newRow("text with blanks and tab") << QVariant(QStringLiteral("  K001\t ")) << "K001";
    QTest::newRow("full-width space stays") << QVariant(QStringLiteral("\u3000卡\u3000")) << "\u3000卡\u3000";
    QTest::newRow("Chinese") << QVariant(QStringLiteral("体检卡号")) << "体检卡号";
    QTest::newRow("only blanks") << QVariant(QStringLiteral("   ")) << "";
    QTest::newRow("number as text keeps leading zeros") << QVariant(QStringLiteral("00012")) << "00012";
}

void TestWorkbook::cellsAsText()
{
    QFETCH(QVariant, written);
    QFETCH(QString, read);
    const QString path = m_dir.filePath(QStringLiteral("cell.xls"));
    // Every row of data writes the same file, cell.xls, overwriting the previous one; A2 is left
    // empty so that its read is also checked.
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("header")}, {QVariant(), written}}), QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.rowCount(), 2);
    QCOMPARE(sheet.cell(1, 0), QString());
    QCOMPARE(sheet.cell(1, 1), read);
}

void TestWorkbook::blankRowsInsideTheSheetAreRows()
{
    const QString path = m_dir.filePath(QStringLiteral("blank.xls"));
    QList<QVariantList> rows{
        {QStringLiteral("卡号"), QStringLiteral("卡编号")}, {QStringLiteral("A1"), QStringLiteral("S1")}, {}, {},
        {QVariant(), QStringLiteral("no number")},          {QStringLiteral("A5"), QStringLiteral("S5")}};
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    // The two empty rows in the middle still count, so six rows are written and six are read.
    QCOMPARE(sheet.rowCount(), 6);
    QCOMPARE(sheet.columnCount(), 2);
    QCOMPARE(sheet.row(2), QStringList({QString(), QString()}));
    QCOMPARE(sheet.cell(4, 1), QStringLiteral("no number"));
    QCOMPARE(sheet.row(5), QStringList({QStringLiteral("A5"), QStringLiteral("S5")}));
    // Asking for a row or column past the sheet gives an empty text rather than an error.
    QCOMPARE(sheet.cell(6, 0), QString());
    QCOMPARE(sheet.cell(5, 9), QString());
}

void TestWorkbook::onlyTheFirstSheet()
{
    const QString path = m_dir.filePath(QStringLiteral("two.xls"));
    // Only the first of the two sheets may be read; its Chinese name and its single row must come
    // back unchanged.
    QCOMPARE(
        xlwtwriter::writeSheets(path, {{QStringLiteral("第一页"), {{QStringLiteral("first")}}},
                                       {QStringLiteral("second"), {{QStringLiteral("x")}, {QStringLiteral("y")}}}}),
        QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.name, QStringLiteral("第一页"));
    QCOMPARE(sheet.rowCount(), 1);
    QCOMPARE(sheet.cell(0, 0), QStringLiteral("first"));
}

namespace {

// Builds one record: a little-endian 16-bit type, then the data's length as 16 bits, then the
// data.
QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    return r + data;
}

// Builds seven bytes: row, column, then three zero bytes. Callers set byte 4 to choose the cell's
// format entry.
QByteArray cellHeader(quint16 row, quint16 column)
{
    QByteArray d(7, '\0');
    qToLittleEndian<quint16>(row, d.data());
    qToLittleEndian<quint16>(column, d.data() + 2);
    return d;
}

// A bare BIFF2 worksheet as older writers (and the program's own exports) make it: a
// Chinese label, a 15-digit number and an integer.
QByteArray biff2Worksheet()
{
    QByteArray bof(4, '\0');
    qToLittleEndian<quint16>(5, bof.data());
    qToLittleEndian<quint16>(0x10, bof.data() + 2);
    QByteArray codepage(2, '\0');
    // The code page 936 is what lets the GBK bytes of the label below decode as Chinese, as the
    // GBK row of biff2CodePages_data also shows.
    qToLittleEndian<quint16>(936, codepage.data());
    const QByteArray gbkLabel("\xbf\xa8\xba\xc5"); // 卡号
    QByteArray number(8, '\0');
    qToLittleEndian<double>(123456789012345.0, number.data());
    QByteArray integer(2, '\0');
    qToLittleEndian<quint16>(77, integer.data());

    // The code page record comes before the label that needs it, and the stream ends with an empty
    // 0x000A record. The cells at (0,0), (1,0) and (2,1) make three rows.
    QByteArray file = record(0x0009, bof) + record(0x0042, codepage)
                      + record(0x0004, cellHeader(0, 0) + char(gbkLabel.size()) + gbkLabel)
                      + record(0x0003, cellHeader(1, 0) + number) + record(0x0002, cellHeader(2, 1) + integer)
                      + record(0x000A, {});
    return file;
}

} // namespace

void TestWorkbook::readsBareBiff2WithChineseLabels()
{
    const QString path = m_dir.filePath(QStringLiteral("biff2.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(biff2Worksheet());
    f.close();

    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.cell(0, 0), QStringLiteral("卡号"));
    // The 15-digit number must keep all its digits in the read text.
    QCOMPARE(sheet.cell(1, 0), QStringLiteral("123456789012345"));
    QCOMPARE(sheet.cell(2, 1), QStringLiteral("77"));
}

void TestWorkbook::biff2CodePages_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("format"); // the code of the number's format, in the code page
    QTest::addColumn<QString>("labelRead");
    QTest::addColumn<QString>("numberRead");
    QTest::addColumn<QString>("refused"); // part of the number's refusal, when it is refused
    // Both the label and the quoted literal of the format are read through the code page, so the
    // literal appears in front of the number's digits.
    QTest::newRow("Mac Roman") << 10000 << QByteArray("caf\x8e") << QByteArray("\"\xa5\"0000") << "café"
                               << "•0007"
                               << "";
    QTest::newRow("Mac Roman, its other number") << 32768 << QByteArray("caf\x8e") << QByteArray("0000") << "café"
                                                 << "0007"
                                                 << "";
    QTest::newRow("GBK") << 936 << QByteArray("\xbf\xa8\xba\xc5") << QByteArray("0\"\xbc\xfe\"") << "卡号"
                         << "7件"
                         << "";
    // 0x81 is no character of code page 1252.
    QTest::newRow("format code not in its code page")
        << 1252 << QByteArray("K1") << QByteArray("000\x81") << "K1"
        << ""
        << "单元格 A2 的数字 7 用了本程序无法照样读出的数字格式“000\uFFFD”";
}

void TestWorkbook::biff2CodePages()
{
    // Labels and number formats of a BIFF2 sheet are read in its code page, both ways; a
    // format that cannot be read refuses the numbers in it.
    QFETCH(int, codePage);
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, format);
    // This BOF carries 2 in its first field, where biff2Worksheet uses 5.
    QByteArray bof(4, '\0'), page(2, '\0'), seven(2, '\0');
    qToLittleEndian<quint16>(2, bof.data());
    qToLittleEndian<quint16>(0x10, bof.data() + 2);
    qToLittleEndian<quint16>(quint16(codePage), page.data());
    qToLittleEndian<quint16>(7, seven.data());
    QByteArray number = cellHeader(1, 0);
    // Byte 4 of the header selects the second format entry, whose format index (third byte of the
    // second 0x0043 record) points at the second format record, the case's own format.
    number[4] = 1; // the second cell format, in the file's format
    // Format records are numbered in file order: "General" is format 0 and the case's format is
    // format 1. The first format entry points at format 0 and the second at format 1.
    const QByteArray file = record(0x0009, bof) + record(0x0042, page) + record(0x001E, QByteArray("\x07General"))
                            + record(0x001E, char(format.size()) + format) + record(0x0043, QByteArray("\0\0\0\0", 4))
                            + record(0x0043, QByteArray("\0\0\x01\0", 4))
                            + record(0x0004, cellHeader(0, 0) + char(label.size()) + label)
                            + record(0x0002, number + seven) + record(0x000A, {});
    const QString path = m_dir.filePath(QStringLiteral("codepage.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    QFETCH(QString, labelRead);
    QFETCH(QString, numberRead);
    QFETCH(QString, refused);
    // Both ways must give the same label, number text and refusal.
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own")}) {
        const workbook::Sheet sheet = readWay(path, way);
        QCOMPARE(sheet.cell(0, 0), labelRead);
        QCOMPARE(sheet.cell(1, 0), numberRead);
        if (refused.isEmpty())
            QCOMPARE(sheet.refusal(1, 0), QString());
        else
            QVERIFY2(sheet.refusal(1, 0).startsWith(refused), qPrintable(sheet.refusal(1, 0)));
    }
}

void TestWorkbook::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    const QString notXls = QStringLiteral("不是 Excel 97-2003 工作簿(*.xls)");
    // No file is written for "missing"; the reader must report that it does not exist.
    QTest::newRow("missing") << "missing.xls" << QByteArray() << "文件不存在";
    QTest::newRow("text file") << "notes.xls" << QByteArray("card,serial\n1,2\n") << notXls;
    QTest::newRow("empty file") << "empty.xls" << QByteArray("") << notXls;
    QTest::newRow("xlsx renamed .xls") << "book.xls"
                                       << QByteArrayLiteral("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00")
                                              + QByteArray(600, 'x')
                                       << notXls + QStringLiteral("，看来是 Excel 2007 以后的 .xlsx 工作簿");
    // The content "truncate" is a marker, not file data: the test writes a real workbook and cuts
    // it short instead.
    QTest::newRow("damaged workbook") << "damaged.xls" << QByteArray("truncate") << "已损坏";
}

void TestWorkbook::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(name);
    // The workbook is cut to its first 700 bytes, so its header is kept and the rest is lost.
    if (content == "truncate") {
        // A real BIFF8 workbook cut short.
        QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("h")}, {QStringLiteral("x")}}), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(700));
    } else if (name != QLatin1String("missing.xls")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QFETCH(QString, why);
    try {
        // Any exception other than workbook::Error escapes here and fails the test. The message
        // must name the file and contain the reason.
        workbook::readFirstSheet(path);
        QFAIL("an unreadable file was read");
    } catch (const workbook::Error &e) {
        QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        QVERIFY2(e.message().contains(why), qPrintable(e.message()));
    }
}

void TestWorkbook::formulaCellsGiveTheirStoredResults()
{
    // The workbook library reads a formula cell as empty; the result the file stores is read instead.
    const QString path = m_dir.filePath(QStringLiteral("formulas.xls"));
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("卡号"), QStringLiteral("价格")},
                                      {880001.0, 10.0},
                                      {xlwtwriter::formula(QStringLiteral("A2+1"), 880002.0),
                                       xlwtwriter::formula(QStringLiteral("B2*2"), 20.0)},
                                      {xlwtwriter::formula(QStringLiteral("A3+1"), 880003.0),
                                       xlwtwriter::formula(QStringLiteral("B3/8"), 2.5)}}),
             QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    // Each stored result comes back through the usual number text, so 20.0 reads as "20" and 2.5
    // reads as "2.5".
    QCOMPARE(sheet.rowCount(), 4);
    QCOMPARE(sheet.row(2), QStringList({QStringLiteral("880002"), QStringLiteral("20")}));
    QCOMPARE(sheet.row(3), QStringList({QStringLiteral("880003"), QStringLiteral("2.5")}));
}

void TestWorkbook::refusedCells_data()
{
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("why");
    QTest::newRow("formula without a stored result")
        << xlwtwriter::formula(QStringLiteral("A1&\"x\"")) << "单元格 B2 是公式，文件中没有保存它的计算结果";
    QTest::newRow("formula with an empty result") << xlwtwriter::formula(QStringLiteral("A1"), QStringLiteral("empty"))
                                                  << "单元格 B2 是公式，文件中没有保存它的计算结果";
    QTest::newRow("formula giving true or false")
        << xlwtwriter::formula(QStringLiteral("1=1"), QStringLiteral("bool")) << "单元格 B2 是公式，计算结果是逻辑值";
    QTest::newRow("formula giving an error")
        << xlwtwriter::formula(QStringLiteral("1/0"), QStringLiteral("error")) << "单元格 B2 是公式，计算结果是错误值";
    // 9007199254740994 is 2^53 + 2, just above the range in which every integer is exact.
    QTest::newRow("card number above 2^53") << QVariant(9007199254740994.0) << "单元格 B2 的数字超过 2^53";
    // -1e17 lies below -2^53, and its refusal asks for the column to be formatted as text.
    QTest::newRow("negative number below -2^53") << QVariant(-1e17) << "请把这一列设为文本格式";
}

void TestWorkbook::refusedCells()
{
    // The cell is read with its refusal, for the import that takes it; the rest of the sheet reads.
    QFETCH(QVariant, cell);
    QFETCH(QString, why);
    const QString path = m_dir.filePath(QStringLiteral("refused.xls"));
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("卡号")}, {QStringLiteral("K1"), cell}, {QStringLiteral("K2")}}),
             QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    // A refused cell reads as empty while its refusal is kept. Its neighbours in the row and the
    // next row read normally, with no refusal of their own.
    QVERIFY2(sheet.refusal(1, 1).contains(why), qPrintable(sheet.refusal(1, 1)));
    QCOMPARE(sheet.cell(1, 1), QString());
    QCOMPARE(sheet.row(1), QStringList({QStringLiteral("K1"), QString()}));
    QCOMPARE(sheet.cell(2, 0), QStringLiteral("K2"));
    QCOMPARE(sheet.refusal(1, 0), QString());
}

void TestWorkbook::cellsAsShown_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("shown");   // the cell's text, when it is taken
    QTest::addColumn<QString>("refused"); // part of its refusal, when it is not
    const QList<CellCase> cases = cellCases();
    // The row's index is the case's position in cellCases, which is also the index writeCaseBooks
    // used for its file name.
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i << cases.at(i).cell << cases.at(i).shown << cases.at(i).refused;
}

void TestWorkbook::cellsAsShown()
{
    // Each cell in B2, read both ways: by the library and by our own walk.
    QFETCH(int, index);
    QFETCH(QVariant, cell);
    QFETCH(QString, shown);
    QFETCH(QString, refused);
    const QString path = cellcases::bookPath(m_dir.path(), QStringLiteral("shown"), index);
    // Whichever row runs first writes every case's book in one call to the writer, and later rows
    // find their file already there in m_dir.
    if (!QFile::exists(path)) { // all the cases' workbooks, written at once
        QCOMPARE(cellcases::writeCaseBooks(
                     m_dir.path(), QStringLiteral("shown"),
                     [](const QVariant &c) {
                         return QList<QVariantList>{{QStringLiteral("卡号")}, {QStringLiteral("K1"), c}};
                     }),
                 QString());
    }
    // Both ways must give the same text, refusal and number for every case.
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own")}) {
        const workbook::Sheet sheet = readWay(path, way);
        QCOMPARE(sheet.rowCount(), 2);
        QCOMPARE(sheet.cell(1, 1), shown);
        if (refused.isEmpty()) {
            QCOMPARE(sheet.refusal(1, 1), QString());
        } else {
            // A refusal starts with the cell's address, B2, followed by the fragment from the
            // case.
            QVERIFY2(sheet.refusal(1, 1).startsWith(QStringLiteral("单元格 B2 ")), qPrintable(sheet.refusal(1, 1)));
            QVERIFY2(sheet.refusal(1, 1).contains(refused), qPrintable(sheet.refusal(1, 1)));
        }
        // When the case's cell converts to a map holding a "number" entry and the cell was taken,
        // the sheet must also keep that raw value as a number.
        const QVariantMap formatted = cell.toMap();
        if (!shown.isEmpty() && formatted.contains(QStringLiteral("number")))
            QCOMPARE(sheet.number(1, 1), std::optional<double>(formatted.value(QStringLiteral("number")).toDouble()));
    }
}

void TestWorkbook::dateColumnOf20000Numbers()
{
    // Card numbers typed into a column formatted as dates: every one reads as the date the
    // sheet shows, in well under the reader's time limit, both ways.
    const QString path = m_dir.filePath(QStringLiteral("dates.xls"));
    QList<QVariantList> rows{{QStringLiteral("体检卡号")}};
    for (int n = 0; n < 20000; ++n)
        rows.append({xlwtwriter::formatted(880001 + n, QStringLiteral("yyyy-mm-dd"))});
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    // Counting from 1899-12-30 matches the spreadsheet's serials from day 61 on: for example 61
    // gives 1900-03-01. All the serials here, from 880001 up, are well past that point.
    const QDate dayZero(1899, 12, 30);
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own"), QStringLiteral("auto")}) {
        QElapsedTimer clock;
        clock.start();
        const workbook::Sheet sheet = readWay(path, way);
        // The time of each way is printed but not checked.
        qInfo("%s: %lld ms", qPrintable(way), clock.elapsed());
        QCOMPARE(sheet.rowCount(), 20001);
        for (int n = 0; n < 20000; ++n) {
            const QString expected = dayZero.addDays(880001 + n).toString(QStringLiteral("yyyy-MM-dd"));
            // The test stops at the first wrong cell, naming the way and the sheet row (n + 2: one
            // for the header, one for counting from 1).
            if (sheet.cell(n + 1, 0) != expected)
                QFAIL(qPrintable(
                    QStringLiteral("%1 row %2: %3, not %4").arg(way).arg(n + 2).arg(sheet.cell(n + 1, 0), expected)));
        }
    }
}

void TestWorkbook::malformedRecords_data()
{
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QString>("cell"); // A3 as read both ways; empty: the file is refused
    QTest::addColumn<int>("rows");
    for (const Malformed &m : malformedWorkbooks())
        QTest::newRow(m.name) << m.patch << m.cell << m.rows;
}

void TestWorkbook::malformedRecords()
{
    // Both ways give the same cells, or the same message.
    QFETCH(QString, patch);
    QFETCH(QString, cell);
    QFETCH(int, rows);
    const QString path = m_dir.filePath(QStringLiteral("malformed.xls"));
    xlwtwriter::Options options;
    options.streamPatch = patch;
    QCOMPARE(xlwtwriter::write(path, malformedRows(), options), QString());
    QStringList messages;
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own"), QStringLiteral("auto")}) {
        try {
            const workbook::Sheet sheet = readWay(path, way);
            // A read that succeeds is a failure when the case expects the file to be refused.
            QVERIFY2(!cell.isEmpty(), qPrintable(way + QStringLiteral(": a damaged file was read")));
            QCOMPARE(sheet.rowCount(), rows);
            QCOMPARE(sheet.cell(2, 0), cell);
            QCOMPARE(sheet.cell(rows - 1, 1), QStringLiteral("last"));
        } catch (const workbook::Error &e) {
            QVERIFY2(cell.isEmpty(), qPrintable(way + QStringLiteral(": ") + e.message()));
            messages << e.message();
        }
    }
    if (cell.isEmpty()) {
        // Three messages mean that each way threw. Their equality shows the ways agree on the
        // reason, not only on the refusal.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(1), messages.at(0));
        QCOMPARE(messages.at(2), messages.at(0));
        QVERIFY2(messages.at(0).contains(QStringLiteral("已损坏")), qPrintable(messages.at(0)));
    }
}

void TestWorkbook::memoryFollowsTheCellsHeld()
{
    const QString path = strayCellWorkbook();
    QVERIFY(!path.isEmpty());

    // ru_maxrss is the process's peak in KB, so the difference catches only a new peak set while
    // this read runs.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    QCOMPARE(sheet.rowCount(), 65536);
    QCOMPARE(sheet.columnCount(), 256);
    QCOMPARE(sheet.cell(1, 0), QStringLiteral("K1"));
    QCOMPARE(sheet.cell(65535, 255), QStringLiteral("IV65536"));
    QCOMPARE(sheet.cell(40000, 3), QString());
    // Peak memory of this process, in KB: the program holds the three cells, not the range.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 32 * 1024,
             qPrintable(QStringLiteral("grew by %1 KB").arg(after.ru_maxrss - before.ru_maxrss)));
}

void TestWorkbook::sparseSheetIsReadUnderASmallMemoryLimit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("a sanitized reader runs without an address-space limit");
#endif
    // Read through the library, the stray cell at IV65536 takes 265 MB; the sheet's
    // three cells are read within 32 MB.
    const QString path = strayCellWorkbook();
    QVERIFY(!path.isEmpty());
    const workbook::ReaderLimits saved = workbook::readerLimits();
    workbook::ReaderLimits limits = saved;
    // The limit is 32 << 20 = 33554432 bytes.
    limits.memoryBytes = qint64(32) << 20;
    workbook::setReaderLimits(limits);
    QString message;
    workbook::Sheet sheet;
    try {
        sheet = workbook::readFirstSheet(path);
    } catch (const workbook::Error &e) {
        message = e.message();
    }
    // The limits are restored before any check, so a failed QVERIFY, which returns at once, cannot
    // leave the smaller limit set for later tests.
    workbook::setReaderLimits(saved);
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(sheet.rowCount(), 65536);
    QCOMPARE(sheet.columnCount(), 256);
    QCOMPARE(sheet.cell(0, 0), QStringLiteral("卡号"));
    QCOMPARE(sheet.cell(65535, 255), QStringLiteral("IV65536"));
}

QByteArray TestWorkbook::readerOutput(const QString &path, const QString &cells)
{
    QProcess reader;
    // Runs the reader program from the current limits directly, with the cells way as an option,
    // so its raw printed output can be compared.
    reader.start(workbook::readerLimits().program, {QStringLiteral("--cells=") + cells, path});
    // The wait is up to 180000 ms. A crash, a non-zero exit or a timeout returns stderr with a
    // prefix, so the comparison shows why the read failed.
    if (!reader.waitForFinished(180000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return "reader failed: " + reader.readAllStandardError();
    return reader.readAllStandardOutput();
}

void TestWorkbook::ownCellReadingAgreesWithTheLibrary_data()
{
    QTest::addColumn<QList<QVariantList>>("rows");
    // A non-empty raw is written to the file as it is, and rows are then ignored.
    QTest::addColumn<QByteArray>("raw"); // a workbook's bytes, instead of rows
    QTest::addColumn<xlwtwriter::Options>("options");
    QTest::newRow("texts and numbers")
        << QList<QVariantList>{{QStringLiteral("卡号"), QStringLiteral("价格"), QStringLiteral("备注")},
                               {QStringLiteral("K001"), 12.5, QStringLiteral("  带空格 ")},
                               {123456789012345.0, 7, -3},
                               {},
                               {QVariant(), 0.1 + 0.2, -12.25, 1e20},
                               {QStringLiteral("00012"), QStringLiteral("\u3000卡\u3000"), QStringLiteral("")}}
        << QByteArray() << xlwtwriter::Options();
    QTest::newRow("true, false and formulas") << QList<QVariantList>{{true, false},
                                                                     {xlwtwriter::formula(QStringLiteral("1+1"), 2.0),
                                                                      xlwtwriter::formula(QStringLiteral("A1"))}}
                                              << QByteArray() << xlwtwriter::Options();
    QTest::newRow("dates and times") << QList<QVariantList>{{xlwtwriter::formatted(45356, QStringLiteral("yyyy-mm-dd")),
                                                             xlwtwriter::formatted(
                                                                 45356.5734, QStringLiteral("yyyy-mm-dd hh:mm:ss")),
                                                             xlwtwriter::formatted(0.3541666, QStringLiteral("hh:mm")),
                                                             xlwtwriter::formatted(45000, QStringLiteral("m/d/yy")),
                                                             xlwtwriter::formatted(12.5, QStringLiteral("0.00"))}}
                                     << QByteArray() << xlwtwriter::Options();
    QTest::newRow("shared strings over several records")
        << QList<QVariantList>{{QString(QStringLiteral("长备注")).repeated(1200), QStringLiteral("x").repeated(9000)},
                               {QStringLiteral("共享"), QStringLiteral("共享")}}
        << QByteArray() << xlwtwriter::Options();
    QTest::newRow("bare BIFF2 worksheet") << QList<QVariantList>() << biff2Worksheet() << xlwtwriter::Options();

    // Every cell of the table of cellsAsShown, in one column, and every malformed workbook.
    for (const bool dates1904 : {false, true}) {
        QList<QVariantList> column{{QStringLiteral("卡号")}};
        for (const CellCase &c : cellCases()) {
            if (c.dates1904 == dates1904)
                column.append({c.cell});
        }
        xlwtwriter::Options options;
        options.dates1904 = dates1904;
        QTest::newRow(dates1904 ? "every cell case, 1904 day count" : "every cell case")
            << column << QByteArray() << options;
    }
    for (const Malformed &m : malformedWorkbooks()) {
        xlwtwriter::Options options;
        options.streamPatch = m.patch;
        QTest::newRow(m.name) << malformedRows() << QByteArray() << options;
    }

    // BIFF2 number formats are numbered in file order; cells name a cell format (XF).
    auto xf = [](quint8 format) { return record(0x0043, QByteArray("\0\0", 2) + char(format) + '\0'); };
    auto cell = [](quint16 type, quint16 row, quint8 xfIndex, const QByteArray &value) {
        QByteArray header = cellHeader(row, 0);
        header[4] = char(xfIndex);
        return record(type, header + value);
    };
    QByteArray bof(4, '\0'), codePage(2, '\0'), dateMode(2, '\0'), number(8, '\0'), time(8, '\0'), days(2, '\0');
    qToLittleEndian<quint16>(1252, codePage.data());
    qToLittleEndian<quint16>(2, bof.data());
    qToLittleEndian<quint16>(0x10, bof.data() + 2);
    // The first hand-built row sets this field to 1, as its "1904 day count" name says.
    qToLittleEndian<quint16>(1, dateMode.data());
    qToLittleEndian<double>(45000.5, number.data());
    qToLittleEndian<double>(0.75, time.data());
    qToLittleEndian<quint16>(7, days.data());
    QTest::newRow("BIFF2 dates and times, 1904 day count")
        << QList<QVariantList>()
        << record(0x0009, bof) + record(0x0042, codePage) + record(0x0022, dateMode)
               + record(0x001E, QByteArray("\x0ayyyy-mm-dd")) + record(0x001E, QByteArray("\x05hh:mm")) + xf(0) + xf(1)
               + cell(0x0003, 0, 0, number) + cell(0x0002, 1, 0, days) + cell(0x0003, 2, 1, time) + record(0x000A, {})
        << xlwtwriter::Options();
    // Setting the field back to 0 does not change the previous row: record() already built its
    // bytes when the row was added.
    qToLittleEndian<quint16>(0, dateMode.data());
    QTest::newRow("BIFF2 true, false and errors, dates at the edges")
        << QList<QVariantList>()
        << record(0x0009, bof) + record(0x0042, codePage) + record(0x0022, dateMode)
               + record(0x001E, QByteArray("\x0ayyyy-mm-dd")) + xf(0) + cell(0x0005, 0, 0, QByteArray("\x01\x00", 2))
               + cell(0x0005, 1, 0, QByteArray("\x00\x00", 2)) + cell(0x0005, 2, 0, QByteArray("\x2a\x01", 2))
               + cell(0x0005, 3, 0, QByteArray("\x07\x01", 2)) + cell(0x0002, 4, 0, QByteArray("\x3c\x00", 2))
               + cell(0x0002, 5, 0, QByteArray("\x00\x00", 2)) + record(0x000A, {})
        << xlwtwriter::Options();
}

void TestWorkbook::ownCellReadingAgreesWithTheLibrary()
{
    // The reader reads a sparse sheet without the library: on these workbooks both ways
    // print the same sheet, cell for cell, or call it damaged for the same reason.
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QByteArray, raw);
    QFETCH(xlwtwriter::Options, options);
    const QString path = m_dir.filePath(QStringLiteral("agree.xls"));
    // Only one of raw and rows describes each row of data, and raw wins when it is non-empty.
    if (!raw.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(raw);
    } else {
        QCOMPARE(xlwtwriter::writeSheets(path, {{QStringLiteral("名单"), rows}, {QStringLiteral("x"), {{1}}}}, options),
                 QString());
    }
    const QByteArray library = readerOutput(path, QStringLiteral("library"));
    // The library's output must be a whole sheet or a damaged report. Without this check, both
    // ways failing in the same way, for example both printing "reader failed", would pass the
    // comparison.
    QVERIFY2(library.endsWith("end\n") || library.startsWith("damaged "), library.constData());
    QCOMPARE(readerOutput(path, QStringLiteral("own")), library);
}

void TestWorkbook::readerFailuresNameTheFile_data()
{
    // The script text stands in for the reader; READER inside it is replaced with the real
    // reader's path, quoted.
    QTest::addColumn<QString>("reader"); // a shell script standing in for the reader; empty: the real one
    QTest::addColumn<qint64>("memory");  // MB; 0: the usual limit
    QTest::addColumn<QString>("why");
    QTest::newRow("reader crashes") << "kill -SEGV $$" << qint64(0) << "异常终止";
    QTest::newRow("reader hangs") << "sleep 20" << qint64(0) << "仍未完成";
    QTest::newRow("reader prints half a sheet") << "printf 'sheet 2\\nS'" << qint64(0) << "已损坏";
    // The library keeps a place for every cell of the area; asked to read the sheet
    // itself, it cannot within 48 MB.
    QTest::newRow("memory limit reached") << "exec READER --cells=library \"$1\"" << qint64(48) << "内存超过了";
}

void TestWorkbook::readerFailuresNameTheFile()
{
    QFETCH(QString, reader);
    QFETCH(qint64, memory);
    QFETCH(QString, why);
#ifdef __SANITIZE_ADDRESS__
    if (memory > 0)
        QSKIP("a sanitized reader runs without an address-space limit");
#endif
    const QString path = strayCellWorkbook();
    QVERIFY(!path.isEmpty());
    const workbook::ReaderLimits saved = workbook::readerLimits();
    workbook::ReaderLimits limits = saved;
    // Short only for the reader that hangs: the others end by themselves, on a loaded machine too.
    limits.timeoutMs = reader.startsWith(QLatin1String("sleep")) ? 1500 : 60000;
    if (memory > 0)
        limits.memoryBytes = memory << 20;
    if (!reader.isEmpty()) {
        limits.program = m_dir.filePath(QStringLiteral("reader.sh"));
        QFile script(limits.program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        reader.replace(QStringLiteral("READER"), QStringLiteral("'%1'").arg(saved.program));
        script.write("#!/bin/sh\n" + reader.toUtf8() + "\n");
        script.close();
        // The script needs the owner's execute bit to be started as the reader program.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    workbook::setReaderLimits(limits);
    QString message;
    try {
        workbook::readFirstSheet(path);
    } catch (const workbook::Error &e) {
        message = e.message();
    }
    workbook::setReaderLimits(saved);
    // Every failure, whatever its cause, must name the file being read and contain the expected
    // reason.
    QVERIFY2(message.contains(QStringLiteral("stray.xls")), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
}

void TestWorkbook::watchEndsTheRead()
{
    // The caller is called back while the reader runs, and ends it by answering false.
    const QString path = strayCellWorkbook();
    QVERIFY(!path.isEmpty());
    const workbook::ReaderLimits saved = workbook::readerLimits();
    workbook::ReaderLimits limits = saved;
    limits.program = m_dir.filePath(QStringLiteral("slow.sh"));
    QFile script(limits.program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 30\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    workbook::setReaderLimits(limits);
    int calls = 0;
    QString message;
    QElapsedTimer clock;
    clock.start();
    try {
        // The callback answers true, true, then false. The third call ends the read, so calls is 3
        // and workbook::Cancelled is thrown.
        workbook::readFirstSheet(path, [&calls] { return ++calls < 3; });
    } catch (const workbook::Cancelled &e) {
        message = e.message();
    }
    workbook::setReaderLimits(saved);
    QCOMPARE(calls, 3);
    // The slow script sleeps for 30 s, so finishing in under 10 s shows that the read was ended
    // instead of waited out.
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(message, QStringLiteral("已取消读取文件“stray.xls”。没有导入任何记录。"));
}

// The test runs without a GUI application. Including the moc file is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
