#include "platform/workbook/workbook.h"
#include "xlwtwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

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

private:
    QTemporaryDir m_dir;
};

void TestWorkbook::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("15-digit card number") << 123456789012345.0 << "123456789012345";
    QTest::newRow("16 digits, still exact") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative integer") << -42.0 << "-42";
    QTest::newRow("price") << 12.5 << "12.5";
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
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("header")}, {QVariant(), written}}), QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.rowCount(), 2);
    QCOMPARE(sheet.cell(1, 0), QString());
    QCOMPARE(sheet.cell(1, 1), read);
}

void TestWorkbook::blankRowsInsideTheSheetAreRows()
{
    const QString path = m_dir.filePath(QStringLiteral("blank.xls"));
    QList<QVariantList> rows{{QStringLiteral("卡号"), QStringLiteral("卡编号")},
                             {QStringLiteral("A1"), QStringLiteral("S1")},
                             {},
                             {},
                             {QVariant(), QStringLiteral("no number")},
                             {QStringLiteral("A5"), QStringLiteral("S5")}};
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.rowCount(), 6);
    QCOMPARE(sheet.columnCount(), 2);
    QCOMPARE(sheet.row(2), QStringList({QString(), QString()}));
    QCOMPARE(sheet.cell(4, 1), QStringLiteral("no number"));
    QCOMPARE(sheet.row(5), QStringList({QStringLiteral("A5"), QStringLiteral("S5")}));
    QCOMPARE(sheet.cell(6, 0), QString());
    QCOMPARE(sheet.cell(5, 9), QString());
}

void TestWorkbook::onlyTheFirstSheet()
{
    const QString path = m_dir.filePath(QStringLiteral("two.xls"));
    QCOMPARE(xlwtwriter::writeSheets(path, {
                                         {QStringLiteral("第一页"), {{QStringLiteral("first")}}},
                                         {QStringLiteral("second"), {{QStringLiteral("x")}, {QStringLiteral("y")}}}}),
             QString());
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.name, QStringLiteral("第一页"));
    QCOMPARE(sheet.rowCount(), 1);
    QCOMPARE(sheet.cell(0, 0), QStringLiteral("first"));
}

namespace {

QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    return r + data;
}

QByteArray cellHeader(quint16 row, quint16 column)
{
    QByteArray d(7, '\0');
    qToLittleEndian<quint16>(row, d.data());
    qToLittleEndian<quint16>(column, d.data() + 2);
    return d;
}

} // namespace

void TestWorkbook::readsBareBiff2WithChineseLabels()
{
    // A bare BIFF2 worksheet as older writers (and the program's own exports) make it.
    QByteArray bof(4, '\0');
    qToLittleEndian<quint16>(5, bof.data());
    qToLittleEndian<quint16>(0x10, bof.data() + 2);
    QByteArray codepage(2, '\0');
    qToLittleEndian<quint16>(936, codepage.data());
    const QByteArray gbkLabel("\xbf\xa8\xba\xc5"); // 卡号
    QByteArray number(8, '\0');
    qToLittleEndian<double>(123456789012345.0, number.data());
    QByteArray integer(2, '\0');
    qToLittleEndian<quint16>(77, integer.data());

    QByteArray file = record(0x0009, bof) + record(0x0042, codepage)
                      + record(0x0004, cellHeader(0, 0) + char(gbkLabel.size()) + gbkLabel)
                      + record(0x0003, cellHeader(1, 0) + number)
                      + record(0x0002, cellHeader(2, 1) + integer) + record(0x000A, {});
    const QString path = m_dir.filePath(QStringLiteral("biff2.xls"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();

    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.cell(0, 0), QStringLiteral("卡号"));
    QCOMPARE(sheet.cell(1, 0), QStringLiteral("123456789012345"));
    QCOMPARE(sheet.cell(2, 1), QStringLiteral("77"));
}

void TestWorkbook::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << "missing.xls" << QByteArray();
    QTest::newRow("text file") << "notes.xls" << QByteArray("card,serial\n1,2\n");
    QTest::newRow("empty file") << "empty.xls" << QByteArray("");
    QTest::newRow("xlsx (zip)") << "book.xlsx"
                                << QByteArrayLiteral("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00")
                                       + QByteArray(600, 'x');
    QTest::newRow("damaged workbook") << "damaged.xls" << QByteArray("truncate");
}

void TestWorkbook::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(name);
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
    try {
        workbook::readFirstSheet(path);
        QFAIL("an unreadable file was read");
    } catch (const workbook::Error &e) {
        QVERIFY2(e.message().contains(name), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
