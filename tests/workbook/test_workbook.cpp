/*
 * Tests workbook::readFirstSheet on .xls files that xlwtwriter writes or that are built byte by
 * byte from BIFF2 records. It checks how numbers and texts become cell strings, which cells are
 * refused, how unreadable files are reported, and how the separate reader program behaves under
 * memory and time limits. Tests that change the reader limits save them first and restore them
 * before their checks, so a failed check leaves the usual limits for later tests. All files go
 * into one temporary folder, and the large stray-cell workbook is written once and reused.
 */
#include "platform/workbook/workbook.h"
#include "xlwtwriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include <sys/resource.h>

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
    void unreadableFiles_data();
    void unreadableFiles();
    void formulaCellsGiveTheirStoredResults();
    void refusedCells_data();
    void refusedCells();
    void memoryFollowsTheCellsHeld();
    void sparseSheetIsReadUnderASmallMemoryLimit();
    void ownCellReadingAgreesWithTheLibrary_data();
    void ownCellReadingAgreesWithTheLibrary();
    void readerFailuresNameTheFile_data();
    void readerFailuresNameTheFile();

private:
    // A workbook of two cards and one stray cell in the last row and column of the sheet,
    // written once; empty when it could not be written.
    QString strayCellWorkbook();
    // What the reader prints for path, reading the cells the given way.
    QByteArray readerOutput(const QString &path, const QString &cells);

    // Shared by all tests; files with fixed names are overwritten by each data row.
    QTemporaryDir m_dir;
};

QString TestWorkbook::strayCellWorkbook()
{
    const QString path = m_dir.filePath(QStringLiteral("stray.xls"));
    // An existing file is reused, so the 65536-row workbook is written at most once per run.
    if (QFile::exists(path))
        return path;
    QList<QVariantList> rows{{QStringLiteral("卡号")}, {QStringLiteral("K1")}};
    // resize fills the middle with empty rows. Only rows 0, 1 and 65535 hold cells, yet the sheet
    // spans its full 65536 × 256 extent.
    rows.resize(65536);
    QVariantList last(256);
    // Column 255 of row 65535 is the last cell a .xls sheet can hold, which is IV65536 in A1
    // notation.
    last[255] = QStringLiteral("IV65536");
    rows[65535] = last;
    const QString error = xlwtwriter::write(path, rows);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? path : QString();
}

void TestWorkbook::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("15-digit card number") << 123456789012345.0 << "123456789012345";
    // 9007199254740992 is 2^53. Every integer up to it is exact in a double, so it must print with
    // all 16 digits.
    QTest::newRow("16 digits, still exact") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative integer") << -42.0 << "-42";
    QTest::newRow("price") << 12.5 << "12.5";
    // As a double, 0.1 + 0.2 is 0.30000000000000004. The expected text "0.3" shows that numberText
    // rounds away those last binary digits.
    QTest::newRow("sum that is not exact") << 0.1 + 0.2 << "0.3";
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("huge, no exponent") << 1e20 << "100000000000000000000";
}

void TestWorkbook::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(workbook::numberText(value), text);
}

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
    // Row 0 holds a header and the value sits in B2 with A2 empty. The checks on rowCount 2 and an
    // empty cell(1, 0) show that neither the empty cell nor the header moves it.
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
    // The empty rows 2 and 3 and the row without A5 keep their places, so row indexes match the
    // sheet.
    QCOMPARE(sheet.rowCount(), 6);
    QCOMPARE(sheet.columnCount(), 2);
    QCOMPARE(sheet.row(2), QStringList({QString(), QString()}));
    QCOMPARE(sheet.cell(4, 1), QStringLiteral("no number"));
    QCOMPARE(sheet.row(5), QStringList({QStringLiteral("A5"), QStringLiteral("S5")}));
    // cell() beyond the sheet, at row 6 or column 9, reads as empty instead of failing.
    QCOMPARE(sheet.cell(6, 0), QString());
    QCOMPARE(sheet.cell(5, 9), QString());
}

void TestWorkbook::onlyTheFirstSheet()
{
    const QString path = m_dir.filePath(QStringLiteral("two.xls"));
    // The first sheet has one row and the second has two, so rowCount 1, together with the name,
    // shows which sheet was read.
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

// A record is a 16-bit type and a 16-bit length, both little-endian, then the data. The length is
// cast to quint16, so data must stay under 65536 bytes.
QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    return r + data;
}

// Seven bytes: the row at offset 0 and the column at offset 2, both 16-bit. The other three bytes
// stay zero; a test below sets byte 4 to a cell format index.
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
    // The codepage record gives 936, the codepage that the reader must apply to gbkLabel's bytes
    // to get the Chinese label back.
    qToLittleEndian<quint16>(936, codepage.data());
    const QByteArray gbkLabel("\xbf\xa8\xba\xc5"); // 卡号
    QByteArray number(8, '\0');
    qToLittleEndian<double>(123456789012345.0, number.data());
    QByteArray integer(2, '\0');
    qToLittleEndian<quint16>(77, integer.data());

    // In order: bof, codepage, a label at A1 with its byte count (4) before its bytes, the number
    // at A2, the integer at B3, and an empty final record.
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
    // Three rows because the integer sits in row 2. Column B appears only in that row.
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.cell(0, 0), QStringLiteral("卡号"));
    QCOMPARE(sheet.cell(1, 0), QStringLiteral("123456789012345"));
    QCOMPARE(sheet.cell(2, 1), QStringLiteral("77"));
}

void TestWorkbook::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    const QString notXls = QStringLiteral("不是 Excel 97-2003 工作簿(*.xls)");
    // This file is never created; the row checks only the message.
    QTest::newRow("missing") << "missing.xls" << QByteArray() << "文件不存在";
    QTest::newRow("text file") << "notes.xls" << QByteArray("card,serial\n1,2\n") << notXls;
    QTest::newRow("empty file") << "empty.xls" << QByteArray("") << notXls;
    QTest::newRow("xlsx renamed .xls") << "book.xls"
                                       << QByteArrayLiteral("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00")
                                              + QByteArray(600, 'x')
                                       << notXls + QStringLiteral("，看来是 Excel 2007 以后的 .xlsx 工作簿");
    QTest::newRow("damaged workbook") << "damaged.xls" << QByteArray("truncate") << "已损坏";
}

void TestWorkbook::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(name);
    // "truncate" is a marker here, not the file's content.
    if (content == "truncate") {
        // A real BIFF8 workbook cut short.
        QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("h")}, {QStringLiteral("x")}}), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Keeps only the first 700 bytes of the written workbook.
        QVERIFY(f.resize(700));
    } else if (name != QLatin1String("missing.xls")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QFETCH(QString, why);
    try {
        workbook::readFirstSheet(path);
        QFAIL("an unreadable file was read");
    } catch (const workbook::Error &e) {
        // The message must contain both the file name and the reason.
        QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        QVERIFY2(e.message().contains(why), qPrintable(e.message()));
    }
}

void TestWorkbook::formulaCellsGiveTheirStoredResults()
{
    // The workbook library reads a formula cell as empty; the result the file stores is read instead.
    const QString path = m_dir.filePath(QStringLiteral("formulas.xls"));
    // Each formula carries the result that the writer stores with it. 880002 and 20 are what A2+1
    // and B2*2 give for row 2, so the sheet shows stored results instead of the empty cells the
    // library would give.
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("卡号"), QStringLiteral("价格")},
                                      {880001.0, 10.0},
                                      {xlwtwriter::formula(QStringLiteral("A2+1"), 880002.0),
                                       xlwtwriter::formula(QStringLiteral("B2*2"), 20.0)},
                                      {xlwtwriter::formula(QStringLiteral("A3+1"), 880003.0),
                                       xlwtwriter::formula(QStringLiteral("B3/8"), 2.5)}}),
             QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.rowCount(), 4);
    QCOMPARE(sheet.row(2), QStringList({QStringLiteral("880002"), QStringLiteral("20")}));
    QCOMPARE(sheet.row(3), QStringList({QStringLiteral("880003"), QStringLiteral("2.5")}));
}

void TestWorkbook::refusedCells_data()
{
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("why");
    // Each refused cell is written to B2, so each message names B2.
    QTest::newRow("formula without a stored result")
        << xlwtwriter::formula(QStringLiteral("A1&\"x\"")) << "单元格 B2 是公式，文件中没有保存它的计算结果";
    QTest::newRow("formula with an empty result") << xlwtwriter::formula(QStringLiteral("A1"), QStringLiteral("empty"))
                                                  << "单元格 B2 是公式，文件中没有保存它的计算结果";
    QTest::newRow("formula giving true or false")
        << xlwtwriter::formula(QStringLiteral("1=1"), QStringLiteral("bool")) << "单元格 B2 是公式，计算结果是逻辑值";
    QTest::newRow("formula giving an error")
        << xlwtwriter::formula(QStringLiteral("1/0"), QStringLiteral("error")) << "单元格 B2 是公式，计算结果是错误值";
    // 9007199254740994 is 2^53 + 2, the first double above 2^53. -1e17 lies below -2^53, and its
    // message asks for the column to be formatted as text.
    QTest::newRow("card number above 2^53") << QVariant(9007199254740994.0) << "单元格 B2 的数字超过 2^53";
    QTest::newRow("negative number below -2^53") << QVariant(-1e17) << "请把这一列设为文本格式";
}

void TestWorkbook::refusedCells()
{
    QFETCH(QVariant, cell);
    QFETCH(QString, why);
    const QString path = m_dir.filePath(QStringLiteral("refused.xls"));
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("卡号")}, {QStringLiteral("K1"), cell}, {QStringLiteral("K2")}}),
             QString());
    // A refused cell makes readFirstSheet throw for the whole file; it does not read that cell as
    // empty.
    try {
        workbook::readFirstSheet(path);
        QFAIL("the cell was read");
    } catch (const workbook::Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("refused.xls")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(why), qPrintable(e.message()));
    }
}

void TestWorkbook::memoryFollowsTheCellsHeld()
{
    const QString path = strayCellWorkbook();
    QVERIFY(!path.isEmpty());

    // On Linux ru_maxrss is the peak resident size in kilobytes, so the difference is how far the
    // peak rose during this read. Staying under 32 × 1024 KB shows that the three cells are held,
    // not 65536 × 256 of them.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    QCOMPARE(sheet.rowCount(), 65536);
    QCOMPARE(sheet.columnCount(), 256);
    QCOMPARE(sheet.cell(1, 0), QStringLiteral("K1"));
    QCOMPARE(sheet.cell(65535, 255), QStringLiteral("IV65536"));
    // A cell inside the extent that was never written reads as empty.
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
    // 32 << 20 bytes is 33554432, which the reader gets as its memory limit.
    limits.memoryBytes = qint64(32) << 20;
    workbook::setReaderLimits(limits);
    QString message;
    workbook::Sheet sheet;
    try {
        // The error is caught so that the limits are restored before any check can end the test.
        sheet = workbook::readFirstSheet(path);
    } catch (const workbook::Error &e) {
        message = e.message();
    }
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
    // Starts the reader program named in the current limits directly, with --cells=library or
    // --cells=own. On a timeout, crash or nonzero exit it returns text starting with "reader
    // failed:", which fails the caller's "end\n" check.
    reader.start(workbook::readerLimits().program, {QStringLiteral("--cells=") + cells, path});
    if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return "reader failed: " + reader.readAllStandardError();
    return reader.readAllStandardOutput();
}

void TestWorkbook::ownCellReadingAgreesWithTheLibrary_data()
{
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QByteArray>("raw"); // a workbook's bytes, instead of rows
    // Each row's data is written with xlwtwriter into a first sheet named 名单 plus a second sheet,
    // unless raw holds bytes that are written as they are.
    QTest::newRow("texts and numbers") << QList<QVariantList>{
        {QStringLiteral("卡号"), QStringLiteral("价格"), QStringLiteral("备注")},
        {QStringLiteral("K001"), 12.5, QStringLiteral("  带空格 ")},
        {123456789012345.0, 7, -3},
        {},
        {QVariant(), 0.1 + 0.2, -12.25, 1e20},
        {QStringLiteral("00012"), QStringLiteral("\u3000卡\u3000"),
         QStringLiteral("")}} << QByteArray();
    QTest::newRow("true, false and formulas") << QList<QVariantList>{{true, false},
                                                                     {xlwtwriter::formula(QStringLiteral("1+1"), 2.0),
                                                                      xlwtwriter::formula(QStringLiteral("A1"))}}
                                              << QByteArray();
    QTest::newRow("dates and times") << QList<QVariantList>{{xlwtwriter::formatted(45356, QStringLiteral("yyyy-mm-dd")),
                                                             xlwtwriter::formatted(
                                                                 45356.5734, QStringLiteral("yyyy-mm-dd hh:mm:ss")),
                                                             xlwtwriter::formatted(0.3541666, QStringLiteral("hh:mm")),
                                                             xlwtwriter::formatted(45000, QStringLiteral("m/d/yy")),
                                                             xlwtwriter::formatted(12.5, QStringLiteral("0.00"))}}
                                     << QByteArray();
    // 9000 characters are more than the 8224 data bytes of one BIFF8 record, so these strings
    // continue across records. The repeated 共享 is one string used by two cells.
    QTest::newRow("shared strings over several records")
        << QList<QVariantList>{{QString(QStringLiteral("长备注")).repeated(1200), QStringLiteral("x").repeated(9000)},
                               {QStringLiteral("共享"), QStringLiteral("共享")}}
        << QByteArray();
    QTest::newRow("bare BIFF2 worksheet") << QList<QVariantList>() << biff2Worksheet();

    // BIFF2 number formats are numbered in file order; cells name a cell format (XF).
    auto xf = [](quint8 format) { return record(0x0043, QByteArray("\0\0", 2) + char(format) + '\0'); };
    auto cell = [](quint16 type, quint16 row, quint8 xfIndex, const QByteArray &value) {
        QByteArray header = cellHeader(row, 0);
        // Byte 4 of the cell header is the cell's xf index, so each cell below picks xf 0 or 1.
        header[4] = char(xfIndex);
        return record(type, header + value);
    };
    QByteArray bof(4, '\0'), codePage(2, '\0'), dateMode(2, '\0'), number(8, '\0'), time(8, '\0'), days(2, '\0');
    qToLittleEndian<quint16>(1252, codePage.data());
    qToLittleEndian<quint16>(2, bof.data());
    qToLittleEndian<quint16>(0x10, bof.data() + 2);
    // dateMode 1 selects the 1904 day count. Both readings must count 45000.5 and 7 from 1904 in
    // the same way.
    qToLittleEndian<quint16>(1, dateMode.data());
    qToLittleEndian<double>(45000.5, number.data());
    qToLittleEndian<double>(0.75, time.data());
    qToLittleEndian<quint16>(7, days.data());
    // A1 holds 45000.5 with the date format, A2 the integer 7 with the date format, and A3 0.75
    // with the time format.
    QTest::newRow("BIFF2 dates and times, 1904 day count")
        << QList<QVariantList>()
        << record(0x0009, bof) + record(0x0042, codePage) + record(0x0022, dateMode)
               + record(0x001E, QByteArray("\x0ayyyy-mm-dd")) + record(0x001E, QByteArray("\x05hh:mm")) + xf(0) + xf(1)
               + cell(0x0003, 0, 0, number) + cell(0x0002, 1, 0, days) + cell(0x0003, 2, 1, time) + record(0x000A, {});
}

void TestWorkbook::ownCellReadingAgreesWithTheLibrary()
{
    // The reader reads a sparse sheet without the library: on these workbooks both ways
    // print the same sheet, cell for cell.
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QByteArray, raw);
    const QString path = m_dir.filePath(QStringLiteral("agree.xls"));
    if (!raw.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(raw);
    } else {
        QCOMPARE(xlwtwriter::writeSheets(path, {{QStringLiteral("名单"), rows}, {QStringLiteral("x"), {{1}}}}),
                 QString());
    }
    const QByteArray library = readerOutput(path, QStringLiteral("library"));
    // The library reading must end with "end\n", showing that a whole sheet was printed, before
    // the own reading is compared with it byte for byte.
    QVERIFY2(library.endsWith("end\n"), library.constData());
    QCOMPARE(readerOutput(path, QStringLiteral("own")), library);
}

void TestWorkbook::readerFailuresNameTheFile_data()
{
    QTest::addColumn<QString>("reader"); // a shell script standing in for the reader; empty: the real one
    QTest::addColumn<qint64>("memory");  // MB; 0: the usual limit
    QTest::addColumn<QString>("why");
    // Each script takes the reader's place: one kills itself with SIGSEGV, one sleeps past the
    // timeout, one prints a cut-off sheet. READER is replaced by the real program's quoted path,
    // so the last row runs the real reader in library mode under 48 MB.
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
    // 1500 ms is far below the 20 s sleep, so the hanging script is stopped by the timeout.
    limits.timeoutMs = 1500;
    if (memory > 0)
        limits.memoryBytes = memory << 20;
    if (!reader.isEmpty()) {
        limits.program = m_dir.filePath(QStringLiteral("reader.sh"));
        QFile script(limits.program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Single quotes keep a program path that contains spaces as one word for the shell.
        reader.replace(QStringLiteral("READER"), QStringLiteral("'%1'").arg(saved.program));
        script.write("#!/bin/sh\n" + reader.toUtf8() + "\n");
        script.close();
        // Made executable for the owner, because the reader is started directly, not through a
        // shell.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    workbook::setReaderLimits(limits);
    QString message;
    try {
        workbook::readFirstSheet(path);
    } catch (const workbook::Error &e) {
        message = e.message();
    }
    // Restored before the checks, so a failed check does not leave the test limits or the script
    // reader in place.
    workbook::setReaderLimits(saved);
    QVERIFY2(message.contains(QStringLiteral("stray.xls")), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
