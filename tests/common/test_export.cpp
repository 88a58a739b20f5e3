/*
 * Tests the grid export paths against a fresh database and a FakeDesktop. The fake desktop answers
 * file dialogs from files and questions from answers, and records boxes, file requests and opened
 * paths. ExportGridToXls writes a BIFF .xls of a dataset and its grid. ExportGridToExcel writes
 * .xls through its own file filter, replace question and row limit. ExportGrid lets the chosen
 * filter pick among .xls, .txt, .csv, .htm and .rtf. Files are read back with biffRecords or the
 * support readers. ExportTable, CellBytes, exportFileName and writeDelimitedFile are also tested
 * directly.
 */
#include "support/biffrecords.h"
#include "support/filereaders.h"

#include "common/exportformat.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/grid/listgrid.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// BIFF record types the tests count: three kinds of cell record, end of file, a number format and
// the count of formats.
constexpr quint16 Integer = 0x0002, Number = 0x0003, Label = 0x0004, Eof = 0x000A, Format = 0x001E,
                  FormatCount = 0x001F;

// A remark with everything a file format must escape or keep.
QString awkwardRemark()
{
    // The remark holds a comma, double quotes, angle brackets, an ampersand, braces, a backslash,
    // a line break, a trailing blank, € and U+20000, which UTF-16 stores as a surrogate pair.
    return QStringLiteral("a,b \"q\" <x>&{y}\\z\n第二行 ") + QString::fromUtf8("€ 𠀀");
}

// Recharges: iid, card number (text), holder, amount, date, remark; `count` rows.
void addRecharges(const QSqlDatabase &db, int count)
{
    // One transaction covers all rows, so even 300 inserts are committed together.
    sql::Transaction t(db);
    for (int r = 0; r < count; ++r) {
        // Row 7, for example, gives card 00880007, holder 张三7, amount 10.5, date 2024-03-08 and
        // remark 备注7. Row 0 carries the awkward remark and row 1 a null one.
        sql::exec(db, "insert into t_czb (tjkh, xm, czje, czrq, bzsm) values (:k, :x, :j, :d, :b)",
                  {{":k", QStringLiteral("0088%1").arg(r, 4, 10, QLatin1Char('0'))},
                   {":x", QStringLiteral("张三%1").arg(r)},
                   {":j", r * 1.5},
                   {":d", QDate(2024, 3, 1).addDays(r)},
                   {":b", r == 0   ? QVariant(awkwardRemark())
                          : r == 1 ? QVariant(QMetaType(QMetaType::QString)) // a blank cell
                                   : QVariant(QStringLiteral("备注%1").arg(r))}});
    }
    t.commit();
}

// A one-column list of the numbers 1 to count.
void openNumbers(Dataset &numbers, const QSqlDatabase &db, int count)
{
    // A recursive common table expression yields the rows 1 to :last in one column i, so large
    // lists need no inserts.
    numbers.open(db,
                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < :last) "
                 "select i from n",
                 {{":last", count}});
}

// The captions follow the order of the six selected fields: iid, tjkh, xm, czje, czrq, bzsm.
const QStringList titles = {"序号", "体检卡号", "姓名", "本次充值", "充值日期", "备注"};

// The grid is declared after the dataset, so it is destroyed before the dataset it points at.
struct List {
    Dataset recharges{QStringLiteral("qkty")};
    ListGrid grid;

    explicit List(const QSqlDatabase &db)
    {
        // Ordering by iid keeps data row r matched to the r-th inserted recharge.
        recharges.open(db, "select iid, tjkh, xm, czje, czrq, bzsm from t_czb order by iid");
        const QStringList fields = {"iid", "tjkh", "xm", "czje", "czrq", "bzsm"};
        for (int i = 0; i < fields.size(); ++i)
            recharges.setCaption(fields.at(i), titles.at(i));
        grid.setDataset(&recharges);
    }

    // The texts of a row as the grid shows them.
    QStringList shown(int row) const
    {
        QStringList texts;
        for (const QString &f : recharges.visibleFields())
            texts << recharges.displayText(row, f);
        return texts;
    }
};

// What the .xls exports say after writing the recharges: the first remark holds € and a
// character beyond the BMP, which GBK lacks.
const QString remarkReplaced = QStringLiteral(
    "文件已写好，但其中 1 个单元格含有 GBK 编码之外的字符，已换成“?”（列：“备注”）。要保留全部文字，请导出为 .csv 或 "
    ".htm 文件。");

QString writtenTo(const QString &path)
{
    return QStringLiteral("数据已导出到文件：%1").arg(QDir::toNativeSeparators(path));
}

// Builds one answer for the fake file dialog: the path to return and the filter chosen, which is
// empty by default.
desktop::FileAnswer answer(const QString &path, const QString &filter = QString())
{
    return {path, filter};
}

// Writes the three bytes "old", so a test can tell whether an export replaced the file.
void writeOld(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
}

// A desktop whose spreadsheet program cannot be started.
class NoOpener : public FakeDesktop {
public:
    bool openLocalPath(const QString &path) override
    {
        // The base call still records the path in openedPaths; only the result is turned into
        // failure.
        FakeDesktop::openLocalPath(path);
        return false;
    }
};

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void xlsOfThreeRecordsAndFourColumns()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 3);
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        // Only four of the six fields are exported. Current row 2 lets the test see that the
        // export moves it.
        list.recharges.setVisibleFields({"iid", "tjkh", "czje", "czrq"});
        list.recharges.setCurrentRow(2);
        const QString file = dir.filePath("three.xls");
        desk.files << answer(file);
        ExportGridToXls(&list.recharges, &list.grid);

        QCOMPARE(desk.fileRequests.size(), 1);
        // ExportGridToXls asks for a file with its own filter text, different from
        // ExportGridToExcel's.
        QCOMPARE(desk.fileRequests.at(0).filter, QStringLiteral("Excel files (*.xls)"));
        const QList<BiffRecord> records = biffRecords(fileBytes(file));
        int formatCounts = 0, formats = 0;
        QList<QPair<int, int>> cells;
        for (const BiffRecord &r : records) {
            formatCounts += r.type == FormatCount;
            formats += r.type == Format;
            if (r.type == Integer || r.type == Number || r.type == Label) {
                // Each cell record starts with its row and column as little-endian 16-bit values,
                // and the three bytes after them must be zero.
                cells.append({qFromLittleEndian<quint16>(r.data.constData()),
                              qFromLittleEndian<quint16>(r.data.constData() + 2)});
                QCOMPARE(r.data.mid(4, 3), QByteArray(3, '\0'));
            }
        }
        QCOMPARE(formatCounts, 1);
        QCOMPARE(formats, 22);
        QCOMPARE(records.at(5 + 21).data, QByteArray("\x13yyyy-mm-dd hh:mm:ss"));
        QList<QPair<int, int>> expected;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column)
                expected.append({row, column});
        }
        // The cells are a title row and three data rows of four columns, written row by row and
        // left to right: (0,0), (0,1) … (3,3).
        QCOMPARE(cells, expected);
        QCOMPARE(records.last().type, Eof);
        QCOMPARE(desk.texts(), QStringList{QStringLiteral("数据导出完毕！")});
        QCOMPARE(desk.shown.at(0).kind, desktop::BoxKind::Plain);
        // After a done message in a plain box, the folder is opened, not the file.
        QCOMPARE(desk.openedPaths, QStringList{dir.path()});
        // The export leaves the dataset's current row at 0, not at the 2 set before.
        QCOMPARE(list.recharges.currentRow(), 0);
    }

    void xlsReadsBackWithHiddenColumnGaps()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 300);
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        list.grid.setFieldHidden("tjkh", true);
        // A name typed without an extension is written as list.xls.
        desk.files << answer(dir.filePath("list"));
        ExportGridToXls(&list.recharges, &list.grid);
        QVERIFY(QFile::exists(dir.filePath("list.xls")));

        readers::XlsRows rows;
        QString encoding;
        READ_OR_SKIP(readers::readXls(dir.filePath("list.xls"), &rows, &encoding));
        // The reader reports the code page as cp936, the Windows code page for GBK.
        QCOMPARE(encoding, QStringLiteral("cp936"));
        QCOMPARE(rows.size(), 301);
        // The hidden tjkh column keeps its place. The title row still has six cells, and column 1
        // has type 0 in every row.
        QCOMPARE(rows.at(0).size(), 6);
        QCOMPARE(rows.at(0).at(1).type, 0);
        for (int c : {0, 2, 3, 4, 5})
            QCOMPARE(rows.at(0).at(c).value.toString(), titles.at(c));
        for (int r = 0; r < 300; ++r) {
            const QList<readers::XlsCell> &row = rows.at(r + 1);
            // iid and the amount come back with type 2 and numeric values; the date comes back as
            // yyyy-MM-dd text.
            QCOMPARE(row.at(0).type, 2);
            QCOMPARE(row.at(0).value.toDouble(), list.recharges.value(r, "iid").toDouble());
            QCOMPARE(row.at(1).type, 0);
            QCOMPARE(row.at(2).value.toString(), QStringLiteral("张三%1").arg(r));
            QCOMPARE(row.at(3).type, 2);
            QCOMPARE(row.at(3).value.toDouble(), r * 1.5);
            QCOMPARE(row.at(4).value.toString(), QDate(2024, 3, 1).addDays(r).toString("yyyy-MM-dd"));
        }
        // GBK has no € and nothing beyond the BMP: those become '?', the rest survives.
        QString remark = awkwardRemark();
        remark.replace(QString::fromUtf8("€"), "?").replace(QString::fromUtf8("𠀀"), "?");
        QCOMPARE(rows.at(1).at(5).value.toString(), remark);
    }

    void xlsSaveDialogOutcomes_data()
    {
        QTest::addColumn<QString>("typed"); // empty: cancelled
        QTest::addColumn<QString>("written");
        QTest::newRow("cancelled") << ""
                                   << "";
        QTest::newRow("no extension") << "list"
                                      << "list.xls";
        QTest::newRow("other extension kept") << "list.dat"
                                              << "list.dat";
        // ExportGridToXls overwrites old.xls without a question; ExportGridToExcel asks in the
        // same case.
        QTest::newRow("existing file replaced without a question") << "old.xls"
                                                                   << "old.xls";
    }
    void xlsSaveDialogOutcomes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 2);
        QTemporaryDir dir;
        writeOld(dir.filePath("old.xls"));
        FakeDesktop desk;
        List list(db.main());
        if (!typed.isEmpty())
            desk.files << answer(dir.filePath(typed));
        ExportGridToXls(&list.recharges, &list.grid);
        if (written.isEmpty()) {
            // A cancelled dialog writes nothing, shows no box and opens nothing; the folder still
            // holds only old.xls.
            QVERIFY(desk.shown.isEmpty());
            QVERIFY(desk.openedPaths.isEmpty());
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.xls"});
            return;
        }
        // Row 0's remark always adds the replacement warning, shown as a Warning box after the
        // done message.
        QCOMPARE(desk.texts(), QStringList({QStringLiteral("数据导出完毕！"), remarkReplaced}));
        QCOMPARE(desk.shown.at(1).kind, desktop::BoxKind::Warning);
        // Whatever name is used, the written file ends with an end-of-file record.
        QCOMPARE(biffRecords(fileBytes(dir.filePath(written))).last().type, Eof);
    }

    void xlsSaysWhatItCutAndReplaced()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 4);
        // 150 copies of 检 take 300 bytes in GBK, more than the 255 a cell can hold.
        const QString longRemark = QString(150, QChar(u'检'));
        sql::exec(db.main(), "update t_czb set bzsm = :b where iid = (select max(iid) from t_czb)",
                  {{":b", longRemark}});
        sql::exec(db.main(), "update t_czb set xm = :x where iid = (select min(iid) from t_czb)",
                  {{":x", QString::fromUtf8("张€")}});
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        desk.files << answer(dir.filePath("cut.xls"));
        ExportGridToXls(&list.recharges, &list.grid);
        QCOMPARE(desk.texts(),
                 QStringList(
                     {QStringLiteral("数据导出完毕！"),
                      QStringLiteral(
                          "文件已写好，但其中 1 个单元格的文字超过 .xls 单元格能存的 255 字节，已截短（列：“备注”）；"
                          "2 个单元格含有 GBK 编码之外的字符，已换成“?”（列：“姓名”、“备注”）。"
                          "要保留全部文字，请导出为 .csv 或 .htm 文件。")}));
        readers::XlsRows rows;
        READ_OR_SKIP(readers::readXls(dir.filePath("cut.xls"), &rows));
        // 127 characters of two bytes fill 254 of the 255 bytes.
        QCOMPARE(rows.at(4).at(5).value.toString(), longRemark.left(127));
        // The € in the first holder's name is written as ?.
        QCOMPARE(rows.at(1).at(2).value.toString(), QStringLiteral("张?"));
    }

    void xlsFailuresAreReported()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 2);
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        // The folder does not exist, so the file cannot be created.
        desk.files << answer(dir.filePath("missing/folder/list.xls"));
        ExportGridToXls(&list.recharges, &list.grid);
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.at(0).kind, desktop::BoxKind::Error);
        QVERIFY(desk.lastText().contains(QStringLiteral("无法创建文件")));
        QVERIFY(desk.openedPaths.isEmpty());
        // The wait cursor is removed even when writing fails.
        QVERIFY(!QApplication::overrideCursor());
    }

    void xlsRefusesMoreRowsThanASheetHolds()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Dataset numbers(QStringLiteral("n"));
        // 65536 rows do not fit under the title row. The export refuses before the file dialog, so
        // no file is asked for.
        openNumbers(numbers, db.main(), 65536);
        QCOMPARE(numbers.count(), 65536);
        ListGrid grid;
        grid.setDataset(&numbers);
        ExportGridToXls(&numbers, &grid);
        QVERIFY(desk.fileRequests.isEmpty());
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.at(0).kind, desktop::BoxKind::Error);
        QCOMPARE(desk.lastText(),
                 QStringLiteral("数据共 65536 行，超过 .xls 文件标题行下最多能容纳的 65535 行，未导出。"));
    }

    void xlsOfAClosedOrEmptyListDoesNothing()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        List list(db.main());
        // The fresh database has no recharges, so the first call sees an empty list and the second
        // a closed one. Neither asks for a file or shows a box.
        ExportGridToXls(&list.recharges, &list.grid);
        list.recharges.close();
        ExportGridToXls(&list.recharges, &list.grid);
        QVERIFY(desk.fileRequests.isEmpty());
        QVERIFY(desk.shown.isEmpty());
    }

    void excelFileNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "list"
                                      << "list.xls";
        QTest::newRow("xls kept") << "list.xls"
                                  << "list.xls";
        // ExportGridToExcel compares the extension case-sensitively, so list.XLS becomes
        // list.XLS.xls. exportFileName, tested below, ignores case.
        QTest::newRow("capital XLS gets .xls") << "list.XLS"
                                               << "list.XLS.xls";
    }
    void excelFileNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 3);
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        list.grid.setFieldHidden("tjkh", true);
        list.recharges.setCurrentRow(2);
        desk.files << answer(dir.filePath(typed));
        ExportGridToExcel(&list.grid);
        QCOMPARE(desk.fileRequests.at(0).filter, QStringLiteral("Excel文件(*.xls)"));
        // This path opens the written file itself, and its message names the full native path.
        QCOMPARE(desk.openedPaths, QStringList{dir.filePath(written)});
        QCOMPARE(desk.texts(), QStringList({writtenTo(dir.filePath(written)), remarkReplaced}));
        // Unlike ExportGridToXls, this path keeps the current row at 2.
        QCOMPARE(list.recharges.currentRow(), 2);
        readers::XlsRows rows;
        READ_OR_SKIP(readers::readXls(dir.filePath(written), &rows));
        // The shown columns follow each other: no gap for the hidden one.
        QCOMPARE(rows.at(0).size(), 5);
        QCOMPARE(rows.at(0).at(1).value.toString(), QStringLiteral("姓名"));
        QCOMPARE(rows.size(), 4);
    }

    void excelAsksBeforeReplacingAFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes replaces") << "old.xls" << true;
        QTest::newRow("no keeps") << "old.xls" << false;
        // old is completed to old.xls before the existence check, so the question is still asked.
        QTest::newRow("asked about the completed name") << "old" << false;
    }
    void excelAsksBeforeReplacingAFile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 2);
        QTemporaryDir dir;
        writeOld(dir.filePath("old.xls"));
        FakeDesktop desk;
        // The single queued answer replies to the replace question.
        desk.answers << yes;
        List list(db.main());
        desk.files << answer(dir.filePath(typed));
        ExportGridToExcel(&list.grid);
        QStringList texts{QStringLiteral("该文件已经存在，要覆盖吗？")};
        if (yes)
            texts << writtenTo(dir.filePath("old.xls")) << remarkReplaced;
        QCOMPARE(desk.texts(), texts);
        QCOMPARE(desk.shown.at(0).title, QStringLiteral("询问"));
        // The file keeps its "old" bytes exactly when the answer is no.
        QCOMPARE(fileBytes(dir.filePath("old.xls")) == "old", !yes);
        QCOMPARE(desk.openedPaths.size(), yes ? 1 : 0);
    }

    void excelLimitsRowsToOneSheet_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("written");
        QTest::newRow("65535 records, no question") << 65535 << false << true << 65535;
        // 65536 records are one more than fit under the title row; after a yes, only the first
        // 65535 are written.
        QTest::newRow("65536 records, yes") << 65536 << true << true << 65535;
        QTest::newRow("65536 records, no") << 65536 << true << false << 0;
    }
    void excelLimitsRowsToOneSheet()
    {
        QFETCH(int, records);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        QFETCH(int, written);
        EXAMDESK_FRESH_DATABASES(db);
        QTemporaryDir dir;
        FakeDesktop desk;
        desk.answers << yes;
        Dataset numbers(QStringLiteral("n"));
        openNumbers(numbers, db.main(), records);
        ListGrid grid;
        grid.setDataset(&numbers);
        desk.files << answer(dir.filePath("big.xls"));
        ExportGridToExcel(&grid);
        QCOMPARE(desk.texts().contains(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")),
                 asked);
        if (written == 0) {
            QVERIFY(!QFile::exists(dir.filePath("big.xls")));
            // A no ends the export before the file dialog, so nothing is asked for or written.
            QVERIFY(desk.fileRequests.isEmpty());
            return;
        }
        int cells = 0;
        int lastRow = 0;
        for (const BiffRecord &r : biffRecords(fileBytes(dir.filePath("big.xls")))) {
            if (r.type == Integer || r.type == Number || r.type == Label) {
                ++cells;
                lastRow = qFromLittleEndian<quint16>(r.data.constData());
            }
        }
        // The list has one column, so there is one cell per data row plus the title cell, 65535 +
        // 1. The last row index, 65535, is the sheet's 65536th row.
        QCOMPARE(cells, written + 1);
        QCOMPARE(lastRow, 65535);
    }

    void excelWithoutASpreadsheetProgramSaysSo()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 1);
        QTemporaryDir dir;
        NoOpener desk;
        List list(db.main());
        desk.files << answer(dir.filePath("a.xls"));
        ExportGridToExcel(&list.grid);
        QVERIFY(QFile::exists(dir.filePath("a.xls")));
        // First that the file is written and where, then that it could not be opened.
        QCOMPARE(desk.texts(),
                 QStringList({writtenTo(dir.filePath("a.xls")), remarkReplaced,
                              QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！")}));
    }

    void exportFileNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("written");
        QTest::newRow("list") << "list"
                              << "txt"
                              << "list.txt";
        QTest::newRow("list.TXT kept") << "list.TXT"
                                       << "txt"
                                       << "list.TXT";
        QTest::newRow("list.xls as text") << "list.xls"
                                          << "txt"
                                          << "list.xls.txt";
        // The name only has to end with the extension's letters, with no dot needed and in any
        // case. So notestxt and page.HTM are kept, while a.b gets .csv.
        QTest::newRow("only the last letters count") << "notestxt"
                                                     << "txt"
                                                     << "notestxt";
        QTest::newRow("html in capitals") << "page.HTM"
                                          << "htm"
                                          << "page.HTM";
        QTest::newRow("csv") << "a.b"
                             << "csv"
                             << "a.b.csv";
    }
    void exportFileNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, extension);
        QFETCH(QString, written);
        QCOMPARE(exportFileName(typed, extension), written);
    }

    void exportWritesEachFormat_data()
    {
        QTest::addColumn<int>("filter");
        // One row per extension, named after it, carrying its index into the filter list.
        for (int i = 0; i < 5; ++i)
            QTest::newRow(qPrintable(exportGridExtensions().at(i))) << i;
    }
    void exportWritesEachFormat()
    {
        QFETCH(int, filter);
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 300);
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        list.grid.setFieldHidden("iid", true);
        list.recharges.setDisplayFormat("czje", "0.0");
        const QString extension = exportGridExtensions().at(filter);
        // Answering with the i-th filter picks the format, and exportGridExtensions gives the
        // matching extension at the same index.
        desk.files << answer(dir.filePath("list"), exportGridFilters().at(filter));
        ExportGrid(&list.grid);
        const QString file = dir.filePath("list." + extension);
        QCOMPARE(desk.fileRequests.at(0).filter,
                 QStringLiteral("Excel 文档 (*.xls);;Text files (*.txt);;Comma separated values (*.csv);;"
                                "HTML file (*.htm);;Word 文档 (*.rtf)"));
        QStringList texts{QStringLiteral("导出成功  ")};
        // Only the .xls writer uses GBK, so only it warns about row 0's remark.
        if (extension == "xls")
            texts << remarkReplaced;
        QCOMPARE(desk.texts(), texts);
        QCOMPARE(desk.shown.at(0).title, QStringLiteral("提示"));
        QCOMPARE(desk.openedPaths, QStringList{dir.path()});

        // Expected: titles and every row as the grid shows them, without the hidden column.
        readers::TextRows expected{titles.mid(1)};
        for (int r = 0; r < 300; ++r)
            expected << list.shown(r).mid(1);
        // expected.at(1) is data row 0, whose amount 0 shows as 0.0 through the dataset's format;
        // expected.at(2) is row 1 with 1.5.
        QCOMPARE(expected.at(2).at(2), QStringLiteral("1.5"));
        QCOMPARE(expected.at(1).at(2), QStringLiteral("0.0"));

        readers::TextRows rows;
        // In .xls the amount stays numeric, 299 × 1.5 = 448.5, and data row 1's null remark
        // becomes a cell of type 0.
        if (extension == "xls") {
            readers::XlsRows cells;
            READ_OR_SKIP(readers::readXls(file, &cells));
            QCOMPARE(cells.size(), 301);
            QCOMPARE(cells.at(0).at(0).value.toString(), titles.at(1));
            QCOMPARE(cells.at(300).at(1).value.toString(), QStringLiteral("张三299"));
            QCOMPARE(cells.at(300).at(2).value.toDouble(), 299 * 1.5);
            QString remark = awkwardRemark();
            remark.replace(QString::fromUtf8("€"), "?").replace(QString::fromUtf8("𠀀"), "?");
            QCOMPARE(cells.at(1).at(4).value.toString(), remark);
            QCOMPARE(cells.at(2).at(4).type, 0);
            return;
        }
        if (extension == "txt") {
            // Text and CSV are read as GB18030, which covers every Unicode character, so the full
            // remark with € and U+20000 must come back.
            READ_OR_SKIP(readers::readCsv(file, "gb18030", "\t", &rows));
        } else if (extension == "csv") {
            READ_OR_SKIP(readers::readCsv(file, "gb18030", ",", &rows));
        } else if (extension == "htm") {
            QString charset;
            READ_OR_SKIP(readers::readHtml(file, &rows, &charset));
            // The HTML file must declare UTF-8.
            QCOMPARE(charset, QStringLiteral("utf-8"));
        } else {
            READ_OR_SKIP(readers::readRtf(file, &rows));
            // unrtf turns a line break into <br> and a new line, and writes the two
            // halves of a character beyond the BMP as two unreadable references.
            for (QString &cell : rows[1]) {
                cell.replace("\n\n", "\n");
                cell.remove(QChar(QChar::ReplacementCharacter));
            }
            expected[1][4].remove(QString::fromUtf8("𠀀"));
        }
        QCOMPARE(rows.size(), expected.size());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows.at(r), expected.at(r));
    }

    // A grid's own display format goes to the file; another grid over the same list
    // exports its plain money texts.
    void exportTakesTheGridsDisplayFormat()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 3);
        List list(db.main());
        ListGrid other;
        other.setDataset(&list.recharges);
        list.grid.setDisplayFormat("czje", "0.0");
        const int czje = list.recharges.columnOfField("czje");
        const ExportTable formatted = ExportTable::fromGrid(list.recharges, &list.grid, false);
        const ExportTable plain = ExportTable::fromGrid(list.recharges, &other, false);
        QString scratch;
        QCOMPARE(formatted.text(0, czje), QStringLiteral("0.0"));
        QCOMPARE(formatted.text(1, czje), QStringLiteral("1.5"));
        // cellText, given a scratch string, must yield the same formatted text as text().
        QCOMPARE(formatted.cellText(0, czje, scratch).toString(), QStringLiteral("0.0"));
        QCOMPARE(plain.text(0, czje), QStringLiteral("0"));
        QCOMPARE(plain.cellText(0, czje, scratch).toString(), QStringLiteral("0"));
    }

    void exportStopsWithoutWriting_data()
    {
        QTest::addColumn<QString>("typed"); // empty: cancelled
        QTest::addColumn<QString>("filter");
        QTest::newRow("cancelled") << ""
                                   << "Text files (*.txt)";
        QTest::newRow("blank name") << "   "
                                    << "Text files (*.txt)";
        // All files (*) is not an export filter, so no format can be chosen.
        QTest::newRow("unknown file type") << "x"
                                           << "All files (*)";
    }
    void exportStopsWithoutWriting()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 2);
        QTemporaryDir dir;
        FakeDesktop desk;
        List list(db.main());
        if (!typed.isEmpty())
            desk.files << answer(typed.trimmed().isEmpty() ? typed : dir.filePath(typed), filter);
        ExportGrid(&list.grid);
        QVERIFY(desk.shown.isEmpty());
        QVERIFY(desk.openedPaths.isEmpty());
        // In all three cases no box is shown, nothing is opened and no file appears.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void exportOfAnEmptyListSaysSo()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        List list(db.main());
        ExportGrid(&list.grid);
        // Unlike ExportGridToXls, ExportGrid tells the user about an empty list, and it does so
        // before asking for a file.
        QCOMPARE(desk.texts(), QStringList{QStringLiteral("没有可导出的数据")});
        QCOMPARE(desk.shown.at(0).title, QStringLiteral("提示"));
        QVERIFY(desk.fileRequests.isEmpty());
    }

    void exportAsksOnceBeforeReplacing_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK replaces") << true;
        QTest::newRow("Cancel keeps the old file") << false;
    }
    void exportAsksOnceBeforeReplacing()
    {
        QFETCH(bool, ok);
        EXAMDESK_FRESH_DATABASES(db);
        addRecharges(db.main(), 2);
        QTemporaryDir dir;
        writeOld(dir.filePath("list.csv"));
        FakeDesktop desk;
        desk.answers << ok;
        List list(db.main());
        // Filter 2 is CSV, so list becomes list.csv, which already exists.
        desk.files << answer(dir.filePath("list"), exportGridFilters().at(2));
        ExportGrid(&list.grid);
        QCOMPARE(desk.shown.at(0).text, QStringLiteral("文件名已存在，是否覆盖   "));
        QCOMPARE(desk.shown.at(0).title, QStringLiteral("提示"));
        QCOMPARE(desk.shown.at(0).kind, desktop::BoxKind::Confirm);
        QCOMPARE(fileBytes(dir.filePath("list.csv")) == "old", !ok);
        QCOMPARE(desk.openedPaths.size(), ok ? 1 : 0);
        // OK adds the success box after the question; Cancel stops with the question alone.
        QCOMPARE(desk.shown.size(), ok ? 2 : 1);
    }

    // The bytes kept for repeating values are the bytes of each cell's own text: texts,
    // amounts and dates that repeat, blanks and nulls, keys that never repeat, before and
    // after a sort.
    void cellBytesAreTheCellsOwnTexts()
    {
        EXAMDESK_FRESH_DATABASES(db);
        {
            sql::Transaction t(db.main());
            // xm repeats every 7 rows, czje every 13 and czrq every 30, while tjkh never repeats.
            // bzsm cycles through null, the empty string and five remarks.
            for (int r = 0; r < 5000; ++r) {
                sql::exec(db.main(), "insert into t_czb (tjkh, xm, czje, czrq, bzsm) values (:k, :x, :j, :d, :b)",
                          {{":k", QStringLiteral("K%1").arg(r)},
                           {":x", QStringLiteral("张三%1").arg(r % 7)},
                           {":j", (r % 13) * 0.25},
                           {":d", QDate(2024, 3, 1).addDays(r % 30)},
                           {":b", r % 3 == 0   ? QVariant(QMetaType(QMetaType::QString))
                                  : r % 3 == 1 ? QVariant(QString())
                                               : QVariant(QStringLiteral("备注%1").arg(r % 5))}});
            }
            t.commit();
        }
        Dataset list(QStringLiteral("list"));
        list.open(db.main(), "select iid, tjkh, xm, czje, czrq, bzsm from t_czb order by iid");
        list.setDisplayFormat("czje", "0.00");
        // The brackets mark each cell's bytes, so an empty text must give "[]" and a wrong
        // neighbour's bytes show up.
        const auto encode = [](QByteArray &out, QStringView text) { out += "[" + text.toUtf8() + "]"; };
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                list.sort(2, Qt::DescendingOrder);
            const ExportTable table = ExportTable::fromGrid(list, nullptr, false);
            CellBytes cells(table, encode);
            QString scratch;
            for (int r = 0; r < table.rowCount(); ++r) {
                for (int c = 0; c < table.columnCount(); ++c) {
                    const QByteArray expected = "[" + table.cellText(r, c, scratch).toUtf8() + "]";
                    const QByteArray found = cells.bytes(r, c).toByteArray();
                    QVERIFY2(found == expected,
                             qPrintable(QStringLiteral("pass %1, row %2, column %3: %4 for %5")
                                            .arg(pass)
                                            .arg(r)
                                            .arg(c)
                                            .arg(QString::fromUtf8(found), QString::fromUtf8(expected))));
                }
            }
        }
    }

    // A text a spreadsheet would evaluate is written to .csv and .txt with a leading "'";
    // figures, phones and amounts (the number column) are written as they are.
    void formulaTextsShowAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        const QString link = QStringLiteral("=HYPERLINK(\"http://x.example/\",\"点我\")");
        QTest::newRow("equals sign") << link << "'" + link;
        QTest::newRow("at sign") << "@SUM(1,2)"
                                 << "'@SUM(1,2)";
        QTest::newRow("plus and a name") << "+cmd|' /C calc'!A0"
                                         << "'+cmd|' /C calc'!A0";
        QTest::newRow("minus and a blank") << "- 备注"
                                           << "'- 备注";
        QTest::newRow("minus, a figure, then a call") << "-2+3+cmd|' /C calc'!A0"
                                                      << "'-2+3+cmd|' /C calc'!A0";
        QTest::newRow("phone with blanks") << "+86 138 0000 0000"
                                           << "+86 138 0000 0000";
        QTest::newRow("phone in one piece") << "+8613800000000"
                                            << "+8613800000000";
        QTest::newRow("phone with brackets") << "+86(571)88886666"
                                             << "+86(571)88886666";
        // A sign inside makes a sum of it.
        QTest::newRow("phone with a hyphen") << "+86(571)8888-6666"
                                             << "'+86(571)8888-6666";
        QTest::newRow("sum of two figures") << "+1+2"
                                            << "'+1+2";
        QTest::newRow("difference") << "-3+4"
                                    << "'-3+4";
        QTest::newRow("negative figure") << "-5"
                                         << "-5";
        QTest::newRow("tab before equals sign") << "\t=1+1"
                                                << "'\t=1+1";
        QTest::newRow("carriage return before plus") << "\r+cmd|' /C calc'!A0"
                                                     << "'\r+cmd|' /C calc'!A0";
        QTest::newRow("tab before a figure") << "\t-5"
                                             << "\t-5";
        QTest::newRow("negative amount as text") << "-12.50"
                                                 << "-12.50";
        QTest::newRow("sign alone") << "-"
                                    << "-";
        QTest::newRow("equals sign inside") << "张=三"
                                            << "张=三";
        QTest::newRow("blank first") << " =1+1"
                                     << " =1+1";
        // Quoted for its comma and quote: the mark goes inside the quotes.
        QTest::newRow("formula in quotes") << "=IF(A1,\"是\")"
                                           << "'=IF(A1,\"是\")";
    }
    void formulaTextsShowAsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        EXAMDESK_FRESH_DATABASES(db);
        // The amount -12.5 sits in the number column and must come back unmarked in both files.
        sql::exec(db.main(), "insert into t_czb (tjkh, xm, czje) values ('K1', :x, -12.5)", {{":x", text}});
        Dataset list(QStringLiteral("list"));
        list.open(db.main(), "select xm, czje from t_czb");
        QTemporaryDir dir;
        for (const auto &[extension, separator] : {std::pair{"csv", ","}, std::pair{"txt", "\t"}}) {
            const QString file = dir.filePath(QStringLiteral("list.") + extension);
            // Both files are written from the same table, using the first character of the
            // separator.
            writeDelimitedFile(ExportTable::fromGrid(list, nullptr, false), QLatin1String(separator).at(0), file);
            readers::TextRows rows;
            // Both files are read back as GB18030 with their own separator; row 0 holds the titles
            // and row 1 the data.
            READ_OR_SKIP(readers::readCsv(file, "gb18030", separator, &rows));
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(1), (QStringList{written, "-12.5"}));
        }
    }

    void exportErrorsAreShown_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing, text") << 1 << 2 << QStringLiteral("无法创建文件");
        QTest::newRow("folder missing, xls") << 0 << 2 << QStringLiteral("无法创建文件");
        QTest::newRow("too many rows for xls")
            << 0 << 65536 << QStringLiteral("数据共 65536 行，超过 .xls 文件标题行下最多能容纳的 65535 行，未导出。");
    }
    void exportErrorsAreShown()
    {
        QFETCH(int, filter);
        QFETCH(int, records);
        QFETCH(QString, reason);
        EXAMDESK_FRESH_DATABASES(db);
        QTemporaryDir dir;
        FakeDesktop desk;
        Dataset numbers(QStringLiteral("n"));
        openNumbers(numbers, db.main(), records);
        ListGrid grid;
        grid.setDataset(&numbers);
        // Two records go to a missing folder, where creation fails. 65536 records go to the real
        // folder, so only the row limit can stop them.
        const QString folder = records > 2 ? dir.path() : dir.filePath("missing");
        desk.files << answer(folder + "/list", exportGridFilters().at(filter));
        ExportGrid(&grid);
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.at(0).kind, desktop::BoxKind::Error);
        QVERIFY2(desk.lastText().contains(reason), qPrintable(desk.lastText()));
        QVERIFY(desk.openedPaths.isEmpty());
        // No file appears in the temporary folder in any case, and the wait cursor is removed.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }
};

// QTEST_MAIN creates the QApplication that the grids and message boxes need.
QTEST_MAIN(TestExport)
#include "test_export.moc"
