/*
 * Tests XlsWriter, and the xls table functions built on it, by reading the written files back as
 * BIFF records and through outside readers. cellRecords runs one write between XlsCreate and
 * XlsClose and keeps only the cell records, so single-cell tests can compare exact bytes without
 * the fixed header. Other tests check label encoding to GBK against iconv and the GB18030 lookup
 * table. They also check refusals of out-of-range cells and oversized tables, and how QVariant
 * values map to cell kinds.
 */
#include "support/biffrecords.h"
#include "support/filereaders.h"
#include "support/thrown.h"

#include "platform/xls/xlswriter.h"
#include "platform/text/gbk.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// These are the record type numbers checked below; Integer, Number and Label are the cell records
// that cellRecords keeps.
constexpr quint16 Integer = 0x0002, Number = 0x0003, Label = 0x0004, Bof = 0x0009, Eof = 0x000A, Format = 0x001E,
                  FormatCount = 0x001F, CodePage = 0x0042, Font = 0x0031, Xf = 0x0043;

QByteArray hex(const char *text)
{
    // QByteArray::fromHex skips any character that is not a hex digit, so the spaces inside the
    // expected strings are only there for reading.
    return QByteArray::fromHex(text);
}

// The cell records of a file written by one call of `write` between XlsCreate and XlsClose.
template <typename Write>
QList<BiffRecord> cellRecords(const QString &path, Write write)
{
    // A failure to create or to close gives an empty list, which the callers' size checks then
    // catch.
    XlsWriter writer;
    if (!writer.XlsCreate(path))
        return {};
    write(writer);
    if (!writer.XlsClose())
        return {};
    QList<BiffRecord> records = biffRecords(fileBytes(path));
    QList<BiffRecord> cells;
    for (const BiffRecord &r : records) {
        if (r.type == Integer || r.type == Number || r.type == Label)
            cells << r;
    }
    return cells;
}

} // namespace

class TestXlsWriter : public QObject {
    Q_OBJECT

private:
    // Every test writes into this folder, which is removed with the test object, so file names can
    // repeat from one test to the next.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void fileStartsWithHeaderAndFormats()
    {
        XlsWriter writer;
        QVERIFY(writer.XlsCreate(path("start.xls")));
        QVERIFY2(writer.XlsClose(), qPrintable(writer.errorString()));
        const QList<BiffRecord> records = biffRecords(fileBytes(path("start.xls")));
        // Even an empty file holds BOF, CODEPAGE, one FONT and one XF, FORMATCOUNT, 21 FORMAT
        // records and EOF: 1 + 1 + 2 + 1 + 21 + 1 = 27 records.
        QCOMPARE(records.size(), 1 + 1 + 2 + 1 + 21 + 1);
        QCOMPARE(records.at(0).type, Bof);
        QCOMPARE(records.at(0).data, hex("05001000"));
        QCOMPARE(records.at(1).type, CodePage);
        QCOMPARE(records.at(1).data, hex("a803"));
        // Font 0 and XF 0, which cells with the attribute bytes 0, 0, 0 refer to.
        QCOMPARE(records.at(2).type, Font);
        QCOMPARE(records.at(2).data, hex("c8000000")
                                         + QByteArray("\x05"
                                                      "Arial"));
        QCOMPARE(records.at(3).type, Xf);
        QCOMPARE(records.at(3).data, hex("00000000"));
        QCOMPARE(records.at(4).type, FormatCount);
        QCOMPARE(records.at(4).data, hex("1500"));
        // These strings are compared byte for byte with what the writer stores, escapes included,
        // so each must stay exactly as written here.
        const QStringList formats = {"General",
                                     "0",
                                     "0.00",
                                     "#,##0",
                                     "#,##0.00",
                                     R"(/"$/"#,##0_);//(/"$/"#,##0//))",
                                     R"(/"$/"#,##0_);[Red]//(/"$/"#,##0//))",
                                     R"(/"$/"#,##0.00_);//(/"$/"#,##0.00//))",
                                     R"(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))",
                                     "0%",
                                     "0.00%",
                                     "0.00E+00",
                                     "m/d/yy",
                                     "d//-mmm//-yy",
                                     "d//-mmm",
                                     "mmm//-yy",
                                     "h:mm// AM/PM",
                                     "h:mm:ss// AM/PM",
                                     "h:mm",
                                     "h:mm:ss",
                                     "m/d/yy// h:mm"};
        for (int i = 0; i < formats.size(); ++i) {
            // The FORMAT records follow the first five records, so format i is record 5 + i. Each
            // holds a length byte followed by the Latin-1 text.
            const BiffRecord &r = records.at(5 + i);
            QCOMPARE(r.type, Format);
            QCOMPARE(r.data, QByteArray(1, char(formats.at(i).size())) + formats.at(i).toLatin1());
        }
        QCOMPARE(records.last().type, Eof);
        QCOMPARE(records.last().data, QByteArray());
    }

    void cellRecordBytes_data()
    {
        // kind picks the call: 0 is XlsWriteLabel, 1 is XlsWriteNumber and 2 is XlsWriteInteger.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<quint16>("type");
        QTest::addColumn<QByteArray>("data");
        // Row 1 (0100), column 2 (0200), attribute bytes 000000, then the value.
        QTest::newRow("label abc") << 0 << QVariant("abc") << Label << hex("01000200000000036162 63");
        // The length byte counts GBK bytes, not characters, so two Chinese characters give 4.
        QTest::newRow("label Chinese in GBK") << 0 << QVariant("体检") << Label << hex("0100020000000004CCE5BCEC");
        QTest::newRow("empty label") << 0 << QVariant("") << Label << hex("01000200000000 00");
        QTest::newRow("number 1.5") << 1 << QVariant(1.5) << Number << hex("0100020000000000000000 0000F83F");
        // XlsWriteInteger keeps values from 0 to 65535 in an Integer record. 65536 and -1 fall
        // outside that range and must come out as Number records holding a double.
        QTest::newRow("integer 0") << 2 << QVariant(0) << Integer << hex("010002000000000000");
        QTest::newRow("integer 65535") << 2 << QVariant(65535) << Integer << hex("01000200000000FFFF");
        QTest::newRow("integer 65536 as number")
            << 2 << QVariant(65536) << Number << hex("01000200000000000000000000F040");
        QTest::newRow("integer -1 as number") << 2 << QVariant(-1) << Number << hex("01000200000000000000000000F0BF");
    }
    void cellRecordBytes()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(quint16, type);
        QFETCH(QByteArray, data);
        const QList<BiffRecord> cells = cellRecords(path("cell.xls"), [&](XlsWriter &w) {
            if (kind == 0)
                w.XlsWriteLabel(1, 2, value.toString());
            else if (kind == 1)
                w.XlsWriteNumber(1, 2, value.toDouble());
            else
                w.XlsWriteInteger(1, 2, value.toLongLong());
        });
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.at(0).type, type);
        // Comparing hex strings makes a failure print readable bytes.
        QCOMPARE(cells.at(0).data.toHex(), data.toHex());
    }

    void attributesGoIntoEveryCell()
    {
        const QList<BiffRecord> cells = cellRecords(path("attr.xls"), [](XlsWriter &w) {
            // All three attribute calls come before both writes, and both cells must carry the
            // same bytes, so the attributes stay in force for every later cell.
            w.XlsSetAttr1(true, true);
            w.XlsSetAttr2(2, 5);
            w.XlsSetAttr3(true, false, true, false, true, 3);
            w.XlsWriteLabel(0, 0, "a");
            w.XlsWriteNumber(0, 1, 2.0);
        });
        QCOMPARE(cells.size(), 2);
        for (const BiffRecord &c : cells)
            QCOMPARE(c.data.mid(4, 3).toHex(), QByteArray("c085ab"));
    }

    void longLabelsAreCutAtACharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        // Each of these characters takes two GBK bytes, so 127 of them fill 254 of the 255 bytes a
        // label may hold.
        const QString han(200, QChar(0x4F53)); // 体
        QTest::newRow("ascii") << QString(300, 'x') << QByteArray(255, 'x');
        QTest::newRow("exactly 255") << QString(255, 'y') << QByteArray(255, 'y');
        QTest::newRow("Chinese, even limit") << han << gbk::encode(han.left(127));
        // After one letter, 1 + 127 × 2 = 255 bytes fit exactly. After two letters a 127th
        // character would make 256 bytes, so only 126 are kept and the label stops at 254 bytes
        // rather than at half a character.
        QTest::newRow("Chinese after one letter") << ("a" + han) << ("a" + gbk::encode(han.left(127)));
        QTest::newRow("Chinese after two letters") << ("ab" + han) << ("ab" + gbk::encode(han.left(126)));
        // A character without an accepted code is stored as a single '?'. The same happens outside
        // the BMP and for Korean.
        QTest::newRow("euro sign, no GBK code every reader knows") << QString::fromUtf8("a€b") << QByteArray("a?b");
        QTest::newRow("beyond the BMP") << QString::fromUtf8("a😀b") << QByteArray("a?b");
        QTest::newRow("Korean") << QString::fromUtf8("한") << QByteArray("?");
    }
    void longLabelsAreCutAtACharacter()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        QCOMPARE(XlsWriter::labelBytes(text).toHex(), stored.toHex());
        // Whatever the input, the stored bytes must fit the 255-byte limit.
        QVERIFY(stored.size() <= 255);
    }

    void labelsAgreeWithIconvOnEveryCharacter()
    {
        // Private-use characters are left out: no reader maps them back.
        QStringList differences;
        // Every BMP character from 0x80 up is checked. Surrogate halves are not characters on
        // their own, and private-use ones are skipped as the comment above says.
        for (uint c = 0x80; c < 0x10000; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xE000 && c <= 0xF8FF))
                continue;
            const QString text = QChar(char16_t(c));
            bool lossless = false;
            const QByteArray iconv = gbk::encode(text, &lossless);
            // A character counts as known only when iconv encodes it losslessly into two bytes or
            // into one byte below 0x80. For any other character labelBytes must give "?".
            const bool known = lossless && (iconv.size() == 2 || uchar(iconv.at(0)) < 0x80);
            const QByteArray expected = known ? iconv : QByteArray("?");
            // At most ten code points are listed, to keep the message short, but a single
            // difference is enough to fail.
            if (XlsWriter::labelBytes(text) != expected && differences.size() < 10)
                differences << QString::number(c, 16);
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(' ')));
    }

    // Text exports look two-byte GB18030 codes up in the table the build generated.
    void gb18030CodesAgreeWithIconvOnEveryCharacter()
    {
        QStringList differences;
        for (uint c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QByteArray iconv = gbk::encodeGb18030(QString(QChar(char16_t(c))));
            // A two-byte encoding becomes a 16-bit code with the first byte high, so bytes 0x81
            // 0x40 give 0x8140. Anything else, such as a four-byte GB18030 sequence, must give 0.
            const quint16 expected = iconv.size() == 2 ? quint16(uchar(iconv[0]) << 8 | uchar(iconv[1])) : 0;
            if (gbk::gb18030Code(char16_t(c)) != expected && differences.size() < 10)
                differences << QString::number(c, 16);
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(' ')));
    }

    void outOfRangeCellsFailWithoutTouchingTheFile_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("reason");
        QTest::newRow("row 65536") << 65536 << 0 << QStringLiteral("行号 65536");
        QTest::newRow("negative row") << -1 << 0 << QStringLiteral("行号 -1");
        QTest::newRow("column 256") << 0 << 256 << QStringLiteral("列号 256");
    }
    void outOfRangeCellsFailWithoutTouchingTheFile()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, reason);
        const QString file = path("range.xls");
        {
            // The file holds "old" before the writer starts. The last check therefore proves that
            // a failed close leaves the earlier content in place.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        XlsWriter writer;
        QVERIFY(writer.XlsCreate(file));
        writer.XlsWriteLabel(0, 0, "fine");
        // The bad cell comes after a good one. The failure is checked at XlsClose, whose
        // errorString must name the bad row or column number.
        writer.XlsWriteNumber(row, column, 1.0);
        QVERIFY(!writer.XlsClose());
        QVERIFY2(writer.errorString().contains(reason), qPrintable(writer.errorString()));
        QCOMPARE(fileBytes(file), QByteArray("old"));
    }

    void unwritableFolderIsReported()
    {
        XlsWriter writer;
        // When the folder is missing XlsCreate fails, and XlsClose after it must fail as well.
        QVERIFY(!writer.XlsCreate(path("no/such/folder/x.xls")));
        QVERIFY(writer.errorString().contains(QStringLiteral("无法创建文件")));
        QVERIFY(!writer.XlsClose());
    }

    void writeTableReportsAFileItCannotMake()
    {
        const QString file = path("no/such/folder/table.xls");
        // writeTable reports failure by throwing xls::Error. Its message must start with the file
        // name, and no file may be left behind.
        const QString error = thrownMessage<xls::Error>(
            [&] { xls::writeTable(file, {QStringLiteral("号")}, {{xls::Cell::integer(7)}}); });
        QVERIFY2(error.startsWith(QStringLiteral("无法创建文件 %1：").arg(file)), qPrintable(error));
        QVERIFY(!QFile::exists(file));
    }

    void tooManyRowsAreRefusedBeforeWriting_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("refusal"); // empty: it fits
        // The title row takes one of the sheet's rows, so 65535 data rows is the most that fits,
        // and 256 columns is the column limit.
        QTest::newRow("65535 rows") << 65535 << 1 << QString();
        QTest::newRow("65536 rows") << 65536 << 1
                                    << QStringLiteral(
                                           "数据共 65536 行，超过 .xls 文件标题行下最多能容纳的 65535 行，未导出。");
        QTest::newRow("256 columns") << 1 << 256 << QString();
        QTest::newRow("257 columns") << 1 << 257
                                     << QStringLiteral("数据共 257 列，超过 .xls 文件最多能容纳的 256 列，未导出。");
    }
    void tooManyRowsAreRefusedBeforeWriting()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QString, refusal);
        const QString file = path("limit.xls");
        // The file is removed first, so the existence check below reflects only this call.
        QFile::remove(file);
        QList<QList<xls::Cell>> table(rows, QList<xls::Cell>(columns, xls::Cell::integer(7)));
        const bool fits = refusal.isEmpty();
        QCOMPARE(thrownMessage<xls::Error>([&] { xls::writeTable(file, {QStringLiteral("号")}, table); }), refusal);
        QCOMPARE(QFile::exists(file), fits);
        if (fits) {
            const QList<BiffRecord> records = biffRecords(fileBytes(file));
            // The expected count is five header records, 21 FORMAT records, one label for the
            // single title cell, one record per data cell, and EOF. For 65535 rows of 1 column
            // that is 5 + 21 + 1 + 65535 + 1 = 65563.
            QCOMPARE(records.size(), 5 + 21 + 1 + rows * columns + 1);
            QCOMPARE(records.last().type, Eof);
        }
    }

    void cellsFromValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        using K = xls::Cell::Kind;
        QTest::newRow("null") << QVariant() << int(K::Empty) << QString();
        // A null QString is Empty, like a missing value, and not an empty text cell.
        QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << int(K::Empty) << QString();
        // Text that looks like a number stays text, so its leading zeros survive.
        QTest::newRow("text") << QVariant("0012") << int(K::Text) << "0012";
        QTest::newRow("int") << QVariant(12) << int(K::Integer) << QString();
        QTest::newRow("long long") << QVariant(qint64(1) << 40) << int(K::Integer) << QString();
        QTest::newRow("double") << QVariant(2.5) << int(K::Number) << QString();
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << int(K::Text) << "2024-03-05";
        // A QDateTime at midnight is written as its date alone, while one with a time keeps the
        // time as hh:mm:ss.
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << int(K::Text)
                                  << "2024-03-05";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7))) << int(K::Text)
                                       << "2024-03-05 09:08:07";
    }
    void cellsFromValues()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const xls::Cell cell = xls::Cell::fromValue(value);
        QCOMPARE(int(cell.kind()), kind);
        if (cell.kind() == xls::Cell::Kind::Text)
            QCOMPARE(cell.textValue(), text);
    }

    void xlrdReadsTheTable()
    {
        const QString file = path("read.xls");
        QList<QList<xls::Cell>> rows;
        for (int r = 0; r < 300; ++r) {
            // Each row holds a text, a small integer, an empty cell, a fraction and an integer
            // above 65535, which the writer stores as a Number.
            rows.append({xls::Cell::text(QStringLiteral("张三%1").arg(r)), xls::Cell::integer(r), xls::Cell(),
                         xls::Cell::number(r + 0.25), xls::Cell::integer(70000 + r)});
        }
        xls::writeTable(file, {"姓名", "序号", "空", "金额", "大数"}, rows);
        readers::XlsRows read;
        QString encoding;
        READ_OR_SKIP(readers::readXls(file, &read, &encoding));
        QCOMPARE(encoding, QStringLiteral("cp936"));
        // That is one title row plus 300 data rows.
        QCOMPARE(read.size(), 301);
        QCOMPARE(read.at(0).at(0).value.toString(), QStringLiteral("姓名"));
        QCOMPARE(read.at(0).at(4).value.toString(), QStringLiteral("大数"));
        for (int r = 0; r < 300; ++r) {
            const QList<readers::XlsCell> &row = read.at(r + 1);
            // xlrd's cell types are 1 for text, 2 for number and 0 for empty, and xlrd gives every
            // number back as a double.
            QCOMPARE(row.at(0).type, 1);
            QCOMPARE(row.at(0).value.toString(), QStringLiteral("张三%1").arg(r));
            QCOMPARE(row.at(1).type, 2);
            QCOMPARE(row.at(1).value.toDouble(), double(r));
            QCOMPARE(row.at(2).type, 0);
            QCOMPARE(row.at(3).value.toDouble(), r + 0.25);
            QCOMPARE(row.at(4).value.toDouble(), double(70000 + r));
        }
    }

    void gnumericReadsTheTable()
    {
        const QString file = path("gnumeric.xls");
        const QList<QList<xls::Cell>> rows{
            {xls::Cell::text(QStringLiteral("K001")), xls::Cell::integer(7), xls::Cell(), xls::Cell::number(12.25)},
            {xls::Cell::text(QStringLiteral("a, \"quoted\" text")), xls::Cell::integer(70000), xls::Cell::number(-0.5),
             xls::Cell::text(QStringLiteral("张三"))}};
        xls::writeTable(file, {"card", "n", "blank", "amount"}, rows);
        readers::TextRows read;
        READ_OR_SKIP(readers::readGnumeric(file, &read));
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(0), QStringList({"card", "n", "blank", "amount"}));
        QCOMPARE(read.at(1), QStringList({"K001", "7", "", "12.25"}));
        // Only the first three cells of this row are checked here; its Chinese cell is checked
        // below.
        QCOMPARE(read.at(2).mid(0, 3), QStringList({"a, \"quoted\" text", "70000", "-0.5"}));
        // Gnumeric ignores the CODEPAGE record inside a BIFF2 worksheet and takes a text's
        // code page from its font's name, from a short list without a Chinese font; the
        // record must stay after the BOF, which xlrd and LibreOffice need first.
        QEXPECT_FAIL("", "Gnumeric reads the Chinese of a BIFF2 worksheet as Windows-1252", Continue);
        QCOMPARE(read.at(2).value(3), QStringLiteral("张三"));
    }
};

// The tests run under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestXlsWriter)
#include "test_xlswriter.moc"
