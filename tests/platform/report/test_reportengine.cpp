/*
 * Exercises the report engine end to end. Tests fill the test database through the print tables,
 * prepare reports from inline XML templates or template files, and check page breaking, band
 * placement, ordering and the texts on each page. Prepared reports are then written as PDF, page
 * pictures, a spreadsheet and a saved report file, and each output is read back with outside tools
 * or the engine's own loader. The anonymous helpers pick band texts out of pages and build or
 * patch saved-report bytes, so the loader's checks on damaged and out-of-range input can be driven
 * byte by byte. FakeDesktop objects capture the message boxes the engine would show.
 */
#include "printfixture.h"

#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportexport.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"
#include "support/thrown.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <tuple>

// Preparing reports from the print tables, and the files made from them.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesOfGroups_data();
    void pagesOfGroups();
    void examSheet_data();
    void examSheet();
    void feeBills();
    void repaymentReceipt();
    void detailOrder();
    void masterOrder_data();
    void masterOrder();
    void titleHeadersAndSummary();
    void openDatasetIsReadAsItStands();
    void templateNamesWhatIsNotThere_data();
    void templateNamesWhatIsNotThere();
    void missingTemplateChangesNothing();
    void brokenTemplateIsShownAndChangesNothing();
    void pdfReadsBack();
    void pdfTextOfMixedScripts_data();
    void pdfTextOfMixedScripts();
    void pictures_data();
    void pictures();
    void savedReportOpensAgain();
    void spreadsheetOneRowPerLine();
    void damagedSavedReport_data();
    void damagedSavedReport();
    void outOfRangeValueInSavedReport_data();
    void outOfRangeValueInSavedReport();
    void textMapsOfPdf();

private:
    static QString readTemplate(const QString &name);
    static PreparedReport prepare(Tdbhouse *data, const QString &templateText);
};

namespace {

// Texts of one kind of band on a page, in order.
QStringList texts(const ReportPage &page, BandKind kind)
{
    QStringList list;
    for (const ReportItem &i : page.items) {
        // Only text items of the asked band count, so lines or frames placed in the same band add
        // nothing to the list, and the order stays that of the page's items.
        if (i.kind == ReportItem::Text && i.bandKind == kind)
            list << i.text;
    }
    return list;
}

// Values in the byte order and layout of a saved report.
template <typename... T>
QByteArray streamed(const T &...values)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // Must match the version patchedSavedReport reads with, so the bytes built here line up with
    // the bytes it searches for.
    s.setVersion(QDataStream::Qt_6_4);
    (s << ... << values);
    return bytes;
}

// A saved report of one page whose stored bytes `from` (in the header, or else in the
// deflated page) are replaced by `to`.
QByteArray patchedSavedReport(const PreparedReport &report, const QByteArray &from, const QByteArray &to)
{
    const QByteArray bytes = report.toBytes();
    // A saved report starts with 8 bytes of magic before the stream proper.
    const qsizetype magic = 8;
    QDataStream s(bytes.mid(magic));
    s.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0, rawSize = 0, packedSize = 0;
    QString title;
    QSizeF pageSize;
    qint32 count = 0;
    // The header fields are read in stored order only to learn where the header ends; their values
    // are not used.
    s >> version >> title >> pageSize >> count;
    // The header runs from the file's start through the page count, magic included.
    QByteArray header = bytes.left(magic + s.device()->pos());
    // Next come the raw and packed sizes of the deflated page data, which begins right after them.
    s >> rawSize >> packedSize;
    const qsizetype start = magic + s.device()->pos();
    // A value found exactly once in the header is patched there and the rest of the file is
    // appended unchanged; the page size is patched this way.
    if (header.count(from) == 1)
        return header.replace(from, to) + bytes.mid(header.size());
    // qUncompress takes the raw size in front of zlib's stream.
    QByteArray raw = qUncompress(streamed(rawSize) + bytes.mid(start, packedSize));
    // No match or several matches would make the patch ambiguous, so an empty result is returned
    // and the caller's isEmpty check fails.
    if (raw.count(from) != 1)
        return {};
    raw.replace(from, to);
    // qCompress also puts a 4-byte raw size in front; it is dropped because the file stores its
    // own raw and packed sizes, rebuilt on the next line from the patched data.
    const QByteArray packed = qCompress(raw).mid(4);
    // Only the one packed block read above is kept, so the report passed in must have a single
    // page.
    return header + streamed(quint32(raw.size()), quint32(packed.size())) + packed;
}

QString allText(const ReportPage &page)
{
    // Every item's text, one per line, so a contains check can find a string in any band.
    QStringList list;
    for (const ReportItem &i : page.items)
        list << i.text;
    return list.join(QLatin1Char('\n'));
}

// Geometry with round numbers: 100 mm pages without margins, 10 mm bands. The first page
// of a group holds 6 lines, the next ones 7; the totals never stand alone on a page.
const char *const gridTemplate = R"(
<report width="100" height="100" margins="0">
  <band kind="pageHeader" height="10"><text x="0" y="0" w="100" h="10">H [qkhdb_s.zdjh]</text></band>
  <band kind="masterData" dataset="qkhdb_s" height="10" newPage="yes"><text x="0" y="0" w="100" h="10">M [qkhdb_s.zdjh]</text></band>
  <band kind="detailHeader" height="10"><text x="0" y="0" w="100" h="10">DH</text></band>
  <band kind="detailData" dataset="qdddb_s" height="10"><text x="0" y="0" w="100" h="10">[qdddb_s.ixh]</text></band>
  <band kind="masterFooter" height="10"><text x="0" y="0" w="100" h="10">T [qkhdb_s.ztjje:0.00]</text></band>
  <band kind="pageFooter" height="10"><text x="0" y="0" w="100" h="10">[PAGE]/[PAGES]</text></band>
</report>)";

} // namespace

void TestReportEngine::initTestCase()
{
    // Checked once before any test function runs, since most of them open fresh test databases.
    EXAMDESK_REQUIRE_DATABASE();
}

QString TestReportEngine::readTemplate(const QString &name)
{
    // Templates are read from the source tree's report directory; a file that cannot be opened
    // gives an empty string, which prepare then loads like any other text.
    QFile f(TestDatabases::sourceDir() + QStringLiteral("/report/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

PreparedReport TestReportEngine::prepare(Tdbhouse *data, const QString &templateText)
{
    Report report;
    // The print tables' datasets are linked before the template is loaded, so fields such as
    // [qkhdb_s.zdjh] in the template can be resolved.
    addPrintTableLinks(report, data->qkh, data->qdd, data->qkdst, data->localConnectionName());
    try {
        report.loadFromText(templateText);
        report.prepare();
    } catch (const ReportError &e) {
        qWarning("report: %s", qPrintable(e.message()));
    }
    return report.prepared();
}

void TestReportEngine::pagesOfGroups_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("pagesPerGroup");
    QTest::newRow("no line: no page") << 0 << QList<int>{};
    QTest::newRow("3 lines") << 3 << QList<int>{1};
    QTest::newRow("12 lines: totals fit under the last line") << 12 << QList<int>{2};
    QTest::newRow("13 lines: the last line goes over with the totals") << 13 << QList<int>{3};
    QTest::newRow("220 lines: one group") << 220 << QList<int>{32};
    QTest::newRow("221 lines: a second group of one line") << 221 << QList<int>{32, 1};
    QTest::newRow("441 lines: three groups") << 441 << QList<int>{32, 32, 1};
}

void TestReportEngine::pagesOfGroups()
{
    QFETCH(int, lines);
    QFETCH(QList<int>, pagesPerGroup);
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), lines);
    const PreparedReport r = prepare(db.data(), QString::fromUtf8(gridTemplate));

    int expectedPages = 0;
    for (int n : pagesPerGroup)
        expectedPages += n;
    QCOMPARE(r.pageCount(), expectedPages);

    // Each group's totals band is expected to show this one figure, formatted with two decimals as
    // the template's :0.00 asks.
    const QString total = QString::number(printfixture::examTotal(lines), 'f', 2);
    QList<int> groupPages(pagesPerGroup.size(), 0);
    QStringList lineNumbers;
    for (int p = 0; p < r.pageCount(); ++p) {
        const ReportPage &page = r.pages.at(p);
        const QStringList header = texts(page, BandKind::PageHeader);
        QCOMPARE(header.size(), 1);
        // The page header prints "H <group key>"; the number after '_' is the 1-based group, e.g.
        // "H S0001_2" gives 2.
        const int group = header.first().section(QLatin1Char('_'), 1).toInt();
        QVERIFY(group >= 1 && group <= groupPages.size());
        ++groupPages[group - 1];
        // [PAGE]/[PAGES] must resolve to the page's own number and the final page count, known
        // only once every page is laid out.
        QCOMPARE(texts(page, BandKind::PageFooter), QStringList{QStringLiteral("%1/%2").arg(p + 1).arg(expectedPages)});
        // A group starts on a page of its own; every page with lines repeats the column header.
        const QStringList master = texts(page, BandKind::MasterData);
        // The master band appears only on a group's first page; groupPages was just incremented,
        // so it is 1 there.
        QCOMPARE(master.isEmpty(), groupPages[group - 1] > 1);
        const QStringList rows = texts(page, BandKind::DetailData);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(texts(page, BandKind::DetailHeader), QStringList{QStringLiteral("DH")});
        lineNumbers += rows;
        // The totals close the group on its last page, never alone.
        const QStringList totals = texts(page, BandKind::MasterFooter);
        // A page closes its group when it is the report's last page or the next page's header
        // names another group; short-circuit evaluation keeps p + 1 from being read past the end.
        const bool lastOfGroup = p == r.pageCount() - 1
                                 || texts(r.pages.at(p + 1), BandKind::PageHeader).first() != header.first();
        QCOMPARE(totals, lastOfGroup ? QStringList{QStringLiteral("T ") + total} : QStringList{});
    }
    QCOMPARE(groupPages, pagesPerGroup);
    QStringList expectedLines;
    for (int i = 1; i <= lines; ++i)
        expectedLines << QString::number(i);
    // Detail lines over all pages must run from 1 to lines, each once and in order, so no line is
    // lost or repeated at a page or group break.
    QCOMPARE(lineNumbers, expectedLines);
}

void TestReportEngine::examSheet_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("groups");
    // Same group counts as pagesOfGroups, but the real template's page size decides how many pages
    // a group takes, so only a lower bound on pages is checked.
    QTest::newRow("0 lines") << 0 << 0;
    QTest::newRow("3 lines") << 3 << 1;
    QTest::newRow("220 lines") << 220 << 1;
    QTest::newRow("221 lines") << 221 << 2;
    QTest::newRow("441 lines") << 441 << 3;
}

void TestReportEngine::examSheet()
{
    QFETCH(int, lines);
    QFETCH(int, groups);
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), lines);
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sdgrk1w.rmf")));
    QCOMPARE(r.pageSize, QSizeF(210, 297));
    // With no lines the sheet template yields no page, so the per-page checks are skipped.
    if (lines == 0) {
        QCOMPARE(r.pageCount(), 0);
        return;
    }
    QVERIFY(r.pageCount() >= groups);
    const QString total = QString::number(printfixture::examTotal(lines), 'f', 2);
    int totalsShown = 0, sheetsStarted = 0, nextLine = 1;
    for (int p = 0; p < r.pageCount(); ++p) {
        const ReportPage &page = r.pages.at(p);
        const QString text = allText(page);
        QVERIFY(text.contains(QStringLiteral("康宁体检中心")));
        QVERIFY(text.contains(QStringLiteral("单号：S0001")));
        QVERIFY(text.contains(QStringLiteral("打印时间：2024-03-15 10:30:05")));
        QVERIFY(text.contains(QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(r.pageCount())));
        QCOMPARE(texts(page, BandKind::DetailHeader),
                 (QStringList{QStringLiteral("序号"), QStringLiteral("体检项目"), QStringLiteral("金额（元）")}));
        const QStringList master = texts(page, BandKind::MasterData);
        // Only a group's first page carries the master band, so counting the pages that have it
        // counts groups.
        if (!master.isEmpty()) {
            ++sheetsStarted;
            QVERIFY(master.contains(QStringLiteral("800100123456789")));
            QVERIFY(master.contains(QStringLiteral("张三丰")));
            QVERIFY(master.contains(QStringLiteral("13800138000")));
        }
        const QStringList rows = texts(page, BandKind::DetailData);
        QVERIFY(!rows.isEmpty());
        // Each detail line prints three texts in order, namely number, item and amount, so rows
        // are walked in steps of three and nextLine carries on across pages.
        for (int i = 0; i < rows.size(); i += 3) {
            QCOMPARE(rows.at(i), QString::number(nextLine));
            QCOMPARE(rows.at(i + 1), printfixture::examItem(nextLine));
            QCOMPARE(rows.at(i + 2), QString::number(printfixture::examAmount(nextLine), 'f', 2));
            ++nextLine;
        }
        const QStringList totals = texts(page, BandKind::MasterFooter);
        if (!totals.isEmpty()) {
            ++totalsShown;
            QVERIFY(totals.contains(total));
            QVERIFY(totals.contains(QStringLiteral("金额大写：壹仟贰佰叁拾肆元伍角整")));
            QVERIFY(totals.contains(QStringLiteral("收款员：李收款")));
            QVERIFY(totals.contains(
                QStringLiteral("扣后余额：%1").arg(2000.0 - printfixture::examTotal(lines), 0, 'f', 2)));
        }
    }
    // nextLine ends one past the last line only if every line appeared once on some page.
    QCOMPARE(nextLine, lines + 1);
    QCOMPARE(sheetsStarted, groups);
    QCOMPARE(totalsShown, groups);
}

void TestReportEngine::feeBills()
{
    EXAMDESK_FRESH_DATABASES(db);
    const QSqlDatabase local = db.local();
    // A document of 12 lines at 5 lines a bill: labels 7001_1, 7001_2, 7001_3.
    for (int k = 1; k <= 12; ++k) {
        sql::exec(
            local,
            QStringLiteral("insert into "
                           "tb_mxb(djh,drq,xqmc,xxmc,njmc,bjmc,xsbh,xsxm,lxdh,xmmc,dj,yhje,yhhje,ysfje,wsfje,kpr,skr,"
                           "sfrq,bzsm,zdjh,ixh) "
                           "values(:djh,:drq,'东校区','实验小学','三年级','二班','S2024001','王小明','13900000000',:"
                           "xmmc,:dj,:yhje,:yhhje,:ysfje,:wsfje,'赵开票','钱收款',:sfrq,'',:zdjh,:ixh)"),
            {{QStringLiteral(":djh"), QStringLiteral("7001")},
             {QStringLiteral(":drq"), QDate(2024, 9, 1)},
             {QStringLiteral(":xmmc"), QStringLiteral("学费%1").arg(k)},
             {QStringLiteral(":dj"), 100.0},
             {QStringLiteral(":yhje"), 10.0},
             {QStringLiteral(":yhhje"), 90.0},
             {QStringLiteral(":ysfje"), k % 2 ? 90.0 : 0.0},
             {QStringLiteral(":wsfje"), k % 2 ? 0.0 : 90.0},
             {QStringLiteral(":sfrq"), k == 1 ? QDate(1899, 12, 30) : QDate(2024, 9, 2)},
             {QStringLiteral(":zdjh"), QStringLiteral("7001_%1").arg((k - 1) / 5 + 1)},
             {QStringLiteral(":ixh"), k}});
    }
    for (int n = 1; n <= 3; ++n) {
        // One header row per bill, all with the same totals, so each page's footer is expected to
        // show 1080.00 and the same amount in words.
        sql::exec(
            local,
            QStringLiteral("insert into "
                           "tb_khb(djh,drq,xqmc,xxmc,njmc,bjmc,xsbh,xsxm,lxdh,zdj,zyhje,zyhhje,zysfje,zwsfje,kpr,skr,"
                           "sfrq,bzsm,zdjh,gsmc,jedx) "
                           "values('7001',:drq,'东校区','实验小学','三年级','二班','S2024001','王小明','13900000000',"
                           "1200,120,1080,540,540,'赵开票','钱收款',:sfrq,'',:zdjh,'Quillon学校','壹仟零捌拾元整')"),
            {{QStringLiteral(":drq"), QDate(2024, 9, 1)},
             {QStringLiteral(":sfrq"), QDate(1899, 12, 30)},
             {QStringLiteral(":zdjh"), QStringLiteral("7001_%1").arg(n)}});
    }
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sdg.rmf")));
    QCOMPARE(r.pageSize, QSizeF(210, 148));
    // Three header rows give three pages, one bill each.
    QCOMPARE(r.pageCount(), 3);
    const int linesPerBill[] = {5, 5, 2};
    for (int p = 0; p < 3; ++p) {
        const ReportPage &page = r.pages.at(p);
        const QString text = allText(page);
        QVERIFY(text.contains(QStringLiteral("Quillon学校")));
        QVERIFY(text.contains(QStringLiteral("票号：7001_%1").arg(p + 1)));
        QVERIFY(text.contains(QStringLiteral("日期：2024-09-01")));
        QVERIFY(text.contains(QStringLiteral("王小明")));
        // Each detail line prints 9 texts, so bills of 5, 5 and 2 lines give 45, 45 and 18.
        QCOMPARE(texts(page, BandKind::DetailData).size(), linesPerBill[p] * 9);
        const QStringList totals = texts(page, BandKind::MasterFooter);
        QVERIFY(totals.contains(QStringLiteral("1080.00")));
        QVERIFY(totals.contains(QStringLiteral("壹仟零捌拾元整")));
        // The zero date prints as nothing.
        QVERIFY(totals.contains(QStringLiteral("收费日期：")));
    }
    const QStringList first = texts(r.pages.at(0), BandKind::DetailData);
    QCOMPARE(first.mid(0, 9), (QStringList{"1", "学费1", "100.00", "10.00", "90.00", "90.00", "0.00", "", ""}));
    QCOMPARE(first.at(9 + 7), QStringLiteral("2024-09-02"));
}

void TestReportEngine::repaymentReceipt()
{
    EXAMDESK_FRESH_DATABASES(db);
    sql::exec(
        db.local(),
        QStringLiteral("insert into x_hkbdy(zddh,sgdh,qkdh,zy,hkje,djrq,czy,lxdh,xsxm,bz,xsbh ,gsmc,skr,jedx) "
                       "values('HK0001','','7001','补交学费',150.5,:djrq,'钱收款','13900000000','王小明','','S2024001',"
                       "'Quillon学校(补交欠款单)','钱收款','壹佰伍拾元伍角整')"),
        {{QStringLiteral(":djrq"), QDate(2024, 9, 10)}});
    // sttz.rmf prints one receipt from the x_hkbdy row; the stored 150.5 must come out with two
    // decimals behind the currency sign.
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sttz.rmf")));
    QCOMPARE(r.pageCount(), 1);
    const QStringList t = texts(r.pages.at(0), BandKind::MasterData);
    // Each text is checked on its own, so a failure names the one that is missing.
    for (const QString &expected :
         {QStringLiteral("Quillon学校(补交欠款单)"), QStringLiteral("补交单号：HK0001"),
          QStringLiteral("登记日期：2024-09-10"), QStringLiteral("7001"), QStringLiteral("王小明"),
          QStringLiteral("S2024001"), QStringLiteral("13900000000"), QStringLiteral("补交学费"),
          QStringLiteral("￥150.50"), QStringLiteral("壹佰伍拾元伍角整"), QStringLiteral("收款人：钱收款")})
        QVERIFY2(t.contains(expected), qPrintable(expected));
}

void TestReportEngine::detailOrder()
{
    EXAMDESK_FRESH_DATABASES(db);
    const QSqlDatabase local = db.local();
    // Lines stored out of order and interleaved with another group's.
    const int order[] = {10, 2, 9, 1, 11, 3};
    // Both groups share every ixh and rows are inserted alternating between groups, so a detail
    // band that followed storage order or ignored the group key would show mixed lines.
    for (int ixh : order) {
        for (const char *group : {"A_1", "A_2"})
            sql::exec(local, QStringLiteral("insert into tb_mxb(zdjh,ixh,xmmc) values(:zdjh,:ixh,:xmmc)"),
                      {{QStringLiteral(":zdjh"), QString::fromLatin1(group)},
                       {QStringLiteral(":ixh"), ixh},
                       {QStringLiteral(":xmmc"), QString::fromLatin1(group)}});
    }
    sql::exec(local, QStringLiteral("insert into tb_khb(zdjh) values('A_1')"));
    sql::exec(local, QStringLiteral("insert into tb_khb(zdjh) values('A_2')"));
    const PreparedReport r = prepare(db.data(), QStringLiteral(R"(
<report width="100" height="200" margins="0">
  <band kind="masterData" dataset="qkhdb_s" height="5"><text x="0" y="0" w="10" h="5">[qkhdb_s.zdjh]</text></band>
  <band kind="detailData" dataset="qdddb_s" height="5"><text x="0" y="0" w="10" h="5">[qdddb_s.xmmc]:[qdddb_s.ixh]</text></band>
</report>)"));
    QCOMPARE(r.pageCount(), 1);
    // Within each master the lines come in numeric ixh order 1, 2, 3, 9, 10, 11; text order would
    // have put 10 and 11 before 2.
    QCOMPARE(texts(r.pages.at(0), BandKind::DetailData),
             (QStringList{"A_1:1", "A_1:2", "A_1:3", "A_1:9", "A_1:10", "A_1:11", "A_2:1", "A_2:2", "A_2:3", "A_2:9",
                          "A_2:10", "A_2:11"}));
}

void TestReportEngine::masterOrder_data()
{
    // Keys as "field" (text) or "field#" (number), comma separated.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("masters");
    QTest::addColumn<QString>("error");
    // Rows are inserted as B_1 (乙, 10), A_1 (甲, 9), C_1 (甲, 100), A_2 (乙, 9), so with no keys they
    // come back in that order.
    QTest::newRow("none: the dataset's order") << "" << QStringList{"B_1", "A_1", "C_1", "A_2"} << "";
    QTest::newRow("text") << "zdjh" << QStringList{"A_1", "A_2", "B_1", "C_1"} << "";
    // As numbers nl gives 9, 9, 10, 100; A_1 and A_2 tie on 9 and keep their insertion order.
    QTest::newRow("number, ties stay in dataset order") << "nl#" << QStringList{"A_1", "A_2", "B_1", "C_1"} << "";
    // As text "10" < "100" < "9", so B_1 and C_1 come before the two 9s, which again keep
    // insertion order.
    QTest::newRow("number as text") << "nl" << QStringList{"B_1", "C_1", "A_1", "A_2"} << "";
    // xm first, where 乙 sorts before 甲 here, then nl as a number within each name: A_2 (9), B_1
    // (10), then A_1 (9), C_1 (100).
    QTest::newRow("two keys") << "xm,nl#" << QStringList{"A_2", "B_1", "A_1", "C_1"} << "";
    // An unknown key makes prepare throw with the dataset and field names, and no page is checked.
    QTest::newRow("unknown field") << "nosuch" << QStringList() << "数据集 qkhdb_s 没有字段 nosuch";
}

void TestReportEngine::masterOrder()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, masters);
    QFETCH(QString, error);
    EXAMDESK_FRESH_DATABASES(db);
    const QSqlDatabase local = db.local();
    for (const auto &[zdjh, xm, nl] : {std::tuple{"B_1", "乙", "10"}, std::tuple{"A_1", "甲", "9"},
                                       std::tuple{"C_1", "甲", "100"}, std::tuple{"A_2", "乙", "9"}}) {
        // nl is bound as a string, so whether it sorts as a number depends only on the '#' of the
        // key.
        sql::exec(local, QStringLiteral("insert into tb_khb(zdjh,xm,nl) values(:zdjh,:xm,:nl)"),
                  {{QStringLiteral(":zdjh"), QString::fromUtf8(zdjh)},
                   {QStringLiteral(":xm"), QString::fromUtf8(xm)},
                   {QStringLiteral(":nl"), QString::fromUtf8(nl)}});
        sql::exec(local, QStringLiteral("insert into tb_mxb(zdjh,ixh) values(:zdjh,1)"),
                  {{QStringLiteral(":zdjh"), QString::fromUtf8(zdjh)}});
    }
    Report report;
    addPrintTableLinks(report, db.data()->qkh, db.data()->qdd, db.data()->qkdst, db.data()->localConnectionName());
    // The first link is the header dataset; a copy gets the order keys and is added back to the
    // report before the template is loaded.
    ReportDataLink headers = report.dataLinks().first();
    QCOMPARE(headers.name, QStringLiteral("qkhdb_s"));
    for (const QString &key : keys.split(QLatin1Char(','), Qt::SkipEmptyParts))
        headers.order.append({key.chopped(key.endsWith(QLatin1Char('#')) ? 1 : 0), key.endsWith(QLatin1Char('#'))});
    report.addDataLink(headers);
    report.loadFromText(QStringLiteral(R"(
<report width="100" height="200" margins="0">
  <band kind="pageHeader" height="5"><text x="0" y="0" w="50" h="5">H [qkhdb_s.zdjh]</text></band>
  <band kind="masterData" dataset="qkhdb_s" height="5"><text x="0" y="0" w="50" h="5">[qkhdb_s.zdjh]</text></band>
  <band kind="detailData" dataset="qdddb_s" height="5"><text x="0" y="0" w="50" h="5">[qdddb_s.zdjh]:[qdddb_s.ixh]</text></band>
</report>)"));
    // An empty expected error means prepare must throw nothing.
    QCOMPARE(thrownMessage<ReportError>([&] { report.prepare(); }), error);
    if (!error.isEmpty())
        return;
    const PreparedReport &r = report.prepared();
    QCOMPARE(r.pageCount(), 1);
    const ReportPage &page = r.pages.at(0);
    QCOMPARE(texts(page, BandKind::MasterData), masters);
    QStringList lines;
    for (const QString &m : masters)
        lines << m + QStringLiteral(":1");
    QCOMPARE(texts(page, BandKind::DetailData), lines);
    // The page header is filled from the first master on the page, so it follows the sort too.
    QCOMPARE(texts(page, BandKind::PageHeader), QStringList{QStringLiteral("H ") + masters.first()});
}

void TestReportEngine::titleHeadersAndSummary()
{
    EXAMDESK_FRESH_DATABASES(db);
    for (int n = 1; n <= 20; ++n)
        sql::exec(db.local(), QStringLiteral("insert into tb_khb(zdjh) values(:zdjh)"),
                  {{QStringLiteral(":zdjh"), QStringLiteral("R%1").arg(n, 2, 10, QLatin1Char('0'))}});
    // 100 mm pages: the title and 7 rows on the first page, 8 rows on the next ones.
    const PreparedReport r = prepare(db.data(), QStringLiteral(R"(
<report width="100" height="100" margins="0">
  <band kind="reportTitle" height="10"><text x="0" y="0" w="100" h="10">title</text></band>
  <band kind="masterHeader" height="10"><text x="0" y="0" w="100" h="10">columns</text></band>
  <band kind="masterData" dataset="qkhdb_s" height="10"><text x="0" y="0" w="100" h="10">[qkhdb_s.zdjh]</text></band>
  <band kind="summary" height="10"><text x="0" y="0" w="100" h="10">end of [PAGES] pages</text></band>
  <band kind="pageFooter" height="10"><text x="0" y="0" w="100" h="10">[PAGE]</text></band>
</report>)"));
    // Rows go 7, 8 and 5 per page. On page three the master header, 5 rows, summary and footer
    // take 10 + 50 + 10 + 10 = 80 mm, so the summary needs no fourth page.
    QCOMPARE(r.pageCount(), 3);
    QCOMPARE(texts(r.pages.at(0), BandKind::ReportTitle), QStringList{QStringLiteral("title")});
    const int rowsPerPage[] = {7, 8, 5};
    int row = 0;
    for (int p = 0; p < 3; ++p) {
        const ReportPage &page = r.pages.at(p);
        if (p > 0)
            QVERIFY(texts(page, BandKind::ReportTitle).isEmpty());
        // The master header repeats on every page, while the title appears only on page one.
        QCOMPARE(texts(page, BandKind::MasterHeader), QStringList{QStringLiteral("columns")});
        const QStringList rows = texts(page, BandKind::MasterData);
        QCOMPARE(rows.size(), rowsPerPage[p]);
        QCOMPARE(rows.first(), QStringLiteral("R%1").arg(row + 1, 2, 10, QLatin1Char('0')));
        row += int(rows.size());
        // [PAGES] in the summary resolves to the final count, 3.
        QCOMPARE(texts(page, BandKind::Summary),
                 p == 2 ? QStringList{QStringLiteral("end of 3 pages")} : QStringList{});
        QCOMPARE(texts(page, BandKind::PageFooter), QStringList{QString::number(p + 1)});
    }
}

void TestReportEngine::openDatasetIsReadAsItStands()
{
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), 441);
    db.data()->qkh->open(db.local(), QStringLiteral("select * from tb_khb where zdjh= :zdjh"),
                         {{QStringLiteral(":zdjh"), QStringLiteral("S0001_2")}});
    const PreparedReport r = prepare(db.data(), QString::fromUtf8(gridTemplate));
    QCOMPARE(r.pageCount(), 32);
    QCOMPARE(texts(r.pages.first(), BandKind::DetailData).first(), QStringLiteral("221"));
    // Closed again, it reads the whole table.
    db.data()->qkh->close();
    // The whole table holds 441 lines in three groups: 32 + 32 + 1 pages.
    QCOMPARE(prepare(db.data(), QString::fromUtf8(gridTemplate)).pageCount(), 65);
}

void TestReportEngine::templateNamesWhatIsNotThere_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown dataset") << "<report><band kind=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" "
                                        "h=\"5\">[qxx.a]</text></band></report>"
                                     << "未定义的数据集：qxx";
    QTest::newRow("unknown field") << "<report><band kind=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" "
                                      "h=\"5\">[qkhdb_s.nosuch]</text></band></report>"
                                   << "没有字段 nosuch";
    // qdddb_s is not a detail of qkdst_s, so prepare refuses to nest it under that master.
    QTest::newRow("detail of another master")
        << "<report><band kind=\"masterData\" dataset=\"qkdst_s\" height=\"5\"/><band kind=\"detailData\" "
           "dataset=\"qdddb_s\" height=\"5\"/></report>"
        << "不是 qkdst_s 的明细";
}

void TestReportEngine::templateNamesWhatIsNotThere()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    EXAMDESK_FRESH_DATABASES(db);
    Report report;
    addPrintTableLinks(report, db.data()->qkh, db.data()->qdd, db.data()->qkdst, db.data()->localConnectionName());
    report.loadFromText(text);
    const QString error = thrownMessage<ReportError>([&] { report.prepare(); });
    // Only part of the message is matched; the full text is printed on failure.
    QVERIFY2(error.contains(message), qPrintable(error));
    // The preview shows the problem instead of opening.
    FakeDesktop desk;
    // showPreview returns false and shows exactly one error box carrying the same message prepare
    // threw.
    QVERIFY(!report.showPreview());
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    QCOMPARE(desk.lastText(), error);
}

void TestReportEngine::missingTemplateChangesNothing()
{
    FakeDesktop desk;
    Report report;
    // The text of a fresh Report, whatever it is, is the baseline that a failed load must leave
    // alone.
    const QString empty = report.templateText();
    // A missing file fails without touching the template text or the file name.
    QVERIFY(!report.loadFromFile(QStringLiteral("/nonexistent/report/sdgrk1w.rmf")));
    QCOMPARE(report.templateText(), empty);
    QVERIFY(report.fileName().isEmpty());

    const QString path = TestDatabases::sourceDir() + QStringLiteral("/report/sttz.rmf");
    QVERIFY(report.loadFromFile(path));
    const QString loaded = report.templateText();
    // A failed load after a good one keeps the earlier template and its path.
    QVERIFY(!report.loadFromFile(QStringLiteral("/nonexistent/report/sdg.rmf")));
    QCOMPARE(report.templateText(), loaded);
    QCOMPARE(report.fileName(), path);
    // A missing file is reported only through the return value: no message box appears.
    QVERIFY(desk.shown.isEmpty());
}

void TestReportEngine::brokenTemplateIsShownAndChangesNothing()
{
    FakeDesktop desk;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sdg.rmf"));
    // Well-formed XML with an unknown band kind, so the failure comes from checking the template
    // rather than from reading the file.
    QVERIFY(printfixture::writeFile(path, QByteArray("<report><band kind=\"nonsense\" height=\"5\"/></report>")));
    Report report;
    const QString before = report.templateText();
    QVERIFY(!report.loadFromFile(path));
    QCOMPARE(report.templateText(), before);
    // Unlike a missing file, a template that cannot be used shows one error box, whose text names
    // the bad kind attribute.
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    QVERIFY(desk.lastText().contains(QStringLiteral("kind")));
}

void TestReportEngine::pdfReadsBack()
{
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), 3);
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sdgrk1w.rmf")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    writeReportPdf(r, pdf);
    // Text is pulled back out of the PDF, so this checks that CJK glyphs map back to their
    // characters, not only that they were drawn.
    const QString text = printfixture::pdfText(pdf);
    for (const QString &expected :
         {QStringLiteral("康宁体检中心"), QStringLiteral("体检项目"), QStringLiteral("肝功能五项"),
          QStringLiteral("心电图"), QStringLiteral("胸部正位片"), QStringLiteral("张三丰"),
          QStringLiteral("800100123456789"), QStringLiteral("12.50"), QStringLiteral("15.00"), QStringLiteral("17.50"),
          QStringLiteral("45.00"), QStringLiteral("壹仟贰佰叁拾肆元伍角整"), QStringLiteral("收款员：李收款"),
          QStringLiteral("共1页")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in:\n") + text));

    // 210 × 297 mm is about 595 × 842 points; the width may carry decimals in pdfinfo's output.
    const QString details = printfixture::outputOf(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(details.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842"))),
             qPrintable(details));
}

void TestReportEngine::pdfTextOfMixedScripts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    const QStringList samples = {QStringLiteral("TJ240315010007"),
                                 QStringLiteral("单号：TJ240315010007"),
                                 QStringLiteral("A1b2"),
                                 QStringLiteral("合计：123.45元"),
                                 QStringLiteral("NO.0001"),
                                 QStringLiteral("第2页 共12页"),
                                 QStringLiteral("Tel 0571-88886666 转 8")};
    // Every sample runs in plain and bold 宋体 and in 黑体, so runs switching between Latin, digits
    // and CJK are checked against more than one font.
    for (const QString &text : samples) {
        QTest::addRow("%s 宋体", qPrintable(text)) << text << QStringLiteral("宋体") << false;
        QTest::addRow("%s 宋体 bold", qPrintable(text)) << text << QStringLiteral("宋体") << true;
        QTest::addRow("%s 黑体", qPrintable(text)) << text << QStringLiteral("黑体") << false;
    }
}

void TestReportEngine::pdfTextOfMixedScripts()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(bool, bold);
    ReportItem item;
    item.rect = QRectF(10, 10, 150, 10);
    item.text = text;
    item.font = ReportFont{family, 12, bold, false};
    item.align = Qt::AlignLeft | Qt::AlignVCenter;
    PreparedReport r;
    r.pages.append(ReportPage{{item}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    writeReportPdf(r, pdf);
    // Only the ends are trimmed, so any space or break inserted inside the text fails the row.
    QCOMPARE(printfixture::pdfText(pdf).trimmed(), text);
}

void TestReportEngine::pictures_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("readAs");
    QTest::newRow("JPEG") << int(PictureFormat::Jpeg) << "jpg" << QByteArray("jpeg");
    QTest::newRow("BMP") << int(PictureFormat::Bmp) << "bmp" << QByteArray("bmp");
}

void TestReportEngine::pictures()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, readAs);
    EXAMDESK_FRESH_DATABASES(db);
    // 221 lines make two groups, so the sheet has at least two pages and file numbering is
    // exercised.
    printfixture::fillExamSheet(db.local(), 221);
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sdgrk1w.rmf")));
    QVERIFY(r.pageCount() >= 2);
    QTemporaryDir dir;
    // With several pages, each file gets _N before the suffix, counting from 1.
    const QStringList written = writeReportPictures(r, dir.filePath(QStringLiteral("sheet.") + suffix),
                                                    PictureFormat(format), 100);
    QCOMPARE(written.size(), r.pageCount());
    QCOMPARE(written.first(), dir.filePath(QStringLiteral("sheet_1.") + suffix));
    for (const QString &file : written) {
        QImageReader reader(file);
        QCOMPARE(reader.format(), readAs);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(827, 1169)); // A4 at 100 dpi
        // Not a blank page: the header and lines are drawn in black.
        int dark = 0;
        // Every third pixel in each direction is sampled; more than 500 samples darker than
        // mid-grey rule out an empty page.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                dark += qGray(image.pixel(x, y)) < 128;
        QVERIFY(dark > 500);
    }
    // One page: the file name as given.
    PreparedReport one = r;
    one.pages = {r.pages.first()};
    QCOMPARE(writeReportPictures(one, dir.filePath(QStringLiteral("one.") + suffix), PictureFormat(format), 100),
             QStringList{dir.filePath(QStringLiteral("one.") + suffix)});
}

void TestReportEngine::savedReportOpensAgain()
{
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), 221);
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sdgrk1w.rmf")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.rpz"));
    // The report is written through save and read back through load; the copy must compare equal
    // to the original.
    r.save(path);
    // Pages are stored deflated: far smaller than their raw text.
    QVERIFY(QFileInfo(path).size() < 60000);
    const PreparedReport again = PreparedReport::load(path);
    QCOMPARE(again.pageCount(), r.pageCount());
    QVERIFY(again == r);
}

void TestReportEngine::spreadsheetOneRowPerLine()
{
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), 221);
    const PreparedReport r = prepare(db.data(), readTemplate(QStringLiteral("sdgrk1w.rmf")));
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("sheet.xls"));
    // An empty string from writeReportXls means it succeeded.
    QCOMPARE(writeReportXls(r, xls), QString());
    // Read back with xlrd: every row as its cells' repr.
    const QString read = printfixture::outputOf(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xlrd\n"
                        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                        "for r in range(s.nrows): print('|'.join(repr(v) for v in s.row_values(r)))\n"),
         xls});
    const QStringList rows = read.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header row and one row per detail line: page headers, footers and repeated column
    // headers must not show up as rows.
    QCOMPARE(rows.size(), 1 + 221);
    QCOMPARE(rows.at(0), QStringLiteral("'序号'|'体检项目'|'金额（元）'"));
    for (int line : {1, 2, 220, 221}) {
        // Numeric cells come back from xlrd as floats, so the line number reads as 1.0 and the
        // amount is expected as Python's float repr, written here with one decimal.
        QCOMPARE(rows.at(line), QStringLiteral("%1.0|'%2'|%3")
                                    .arg(line)
                                    .arg(printfixture::examItem(line))
                                    .arg(QString::number(printfixture::examAmount(line), 'f', 1)));
    }
}

void TestReportEngine::damagedSavedReport_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("flip");
    QTest::addColumn<QString>("message");
    // cut < 0 chops bytes, cut > 0 appends zero bytes, flip < 0 flips one byte counted from the
    // end, and 0 with 0 overwrites the first magic byte.
    QTest::newRow("not a saved report") << 0 << 0 << "不是已生成的报表文件";
    // Forty bytes short, with the last remaining byte flipped as well.
    QTest::newRow("cut short") << -40 << -1 << "报表文件已损坏";
    QTest::newRow("a byte changed in a page") << 0 << -30 << "报表文件已损坏";
    // Ten zero bytes appended, the last of them flipped, so the tail is not all zeros.
    QTest::newRow("bytes after the last page") << 10 << -1 << "报表文件已损坏";
}

void TestReportEngine::damagedSavedReport()
{
    QFETCH(int, cut);
    QFETCH(int, flip);
    QFETCH(QString, message);
    PreparedReport r;
    ReportItem item;
    item.text = QStringLiteral("合计");
    // Two short pages sharing one item keep the saved bytes small and known.
    r.pages = {ReportPage{{item, item}}, ReportPage{{item}}};
    QByteArray bytes = r.toBytes();
    if (flip == 0 && cut == 0)
        bytes[0] = 'X';
    if (cut < 0)
        bytes.chop(-cut);
    if (cut > 0)
        bytes.append(QByteArray(cut, '\0'));
    if (flip < 0)
        bytes[bytes.size() + flip] = char(bytes[bytes.size() + flip] ^ 0x5a);
    PreparedReport kept;
    kept.title = QStringLiteral("kept");
    // fromBytes throws before the assignment happens, so a failed load leaves the target report as
    // it was, shown by its title.
    QCOMPARE(thrownMessage<ReportError>([&] { kept = PreparedReport::fromBytes(bytes); }), message);
    QCOMPARE(kept.title, QStringLiteral("kept"));
}

void TestReportEngine::outOfRangeValueInSavedReport_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A streamed QColor: spec, then alpha, red, green and blue as 16-bit values with each 8-bit
    // component repeated in both bytes (0x12 gives 0x1212); spec 1 is QColor::Rgb, matching
    // item.fill.
    const auto colour = [](qint8 model) {
        return streamed(model, quint16(0xffff), quint16(0x1212), quint16(0x3434), quint16(0x5656));
    };
    // Alignment, wrap flag and frame stream side by side, so matching all three finds the item's
    // single spot.
    const QByteArray alignWrapFrame = streamed(qint32(Qt::AlignLeft | Qt::AlignVCenter), false, qint32(5));
    QTest::newRow("untouched") << colour(1) << colour(1);
    QTest::newRow("colour of a model that does not exist") << colour(1) << colour(9);
    QTest::newRow("colour of a negative model") << colour(1) << colour(-1);
    // Spec 2 is QColor::Hsv, a valid Qt spec that the saved file is still expected to reject.
    QTest::newRow("colour of a model the writer never uses") << colour(1) << colour(2);
    QTest::newRow("alignment with a drawing flag")
        << alignWrapFrame << streamed(qint32(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontPrint), false, qint32(5));
    QTest::newRow("frame side that does not exist")
        << alignWrapFrame << streamed(qint32(Qt::AlignLeft | Qt::AlignVCenter), false, qint32(16));
    // Each patched value occurs once in the item: 3.25 is rect x, 20.75 its width, 66.5 the line's
    // end x, 10.5 the font size, 0.125 the line width, 1.375 the padding and 42.5 the number.
    QTest::newRow("position not a number") << streamed(3.25) << streamed(nan);
    QTest::newRow("position infinite") << streamed(3.25) << streamed(-inf);
    QTest::newRow("negative width") << streamed(20.75) << streamed(-1.0);
    QTest::newRow("line end far off") << streamed(66.5) << streamed(1e12);
    QTest::newRow("font size zero") << streamed(10.5) << streamed(0.0);
    QTest::newRow("font size huge") << streamed(10.5) << streamed(1e6);
    QTest::newRow("line width not a number") << streamed(0.125) << streamed(nan);
    QTest::newRow("negative padding") << streamed(1.375) << streamed(-1.0);
    QTest::newRow("number infinite") << streamed(42.5) << streamed(inf);
    // Band 7 is matched together with the band kind that follows it; -7 keeps the kind, so only
    // the band index is out of range.
    QTest::newRow("negative band") << streamed(qint32(7), qint32(BandKind::DetailData))
                                   << streamed(qint32(-7), qint32(BandKind::DetailData));
    // The default page size 210 × 297 sits in the header, so these rows go through the header
    // branch of patchedSavedReport.
    QTest::newRow("page height not a number") << streamed(297.0) << streamed(nan);
    QTest::newRow("page wider than any paper") << streamed(210.0) << streamed(1e9);
    QTest::newRow("page of no width") << streamed(210.0) << streamed(0.0);
}

void TestReportEngine::outOfRangeValueInSavedReport()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    PreparedReport r;
    ReportItem item;
    item.text = QStringLiteral("合计");
    item.rect = QRectF(3.25, 4.5, 20.75, 6.125);
    item.line = QLineF(-1.5, 2.5, 66.5, 8.25);
    item.font = ReportFont{QStringLiteral("宋体"), 10.5, true, false};
    item.align = Qt::AlignLeft | Qt::AlignVCenter;
    item.frame = FrameLeft | FrameRight;
    item.lineWidth = 0.125;
    item.fill = QColor(0x12, 0x34, 0x56);
    item.padding = 1.375;
    item.number = 42.5;
    item.band = 7;
    item.bandKind = BandKind::DetailData;
    r.pages = {ReportPage{{item}}};
    // The patch must hit exactly one place, or the bytes are empty and the row fails on the next
    // check.
    const QByteArray bytes = patchedSavedReport(r, from, to);
    QVERIFY(!bytes.isEmpty());
    // The untouched row shows that patching alone keeps the file loadable and equal to r, so the
    // other rows fail only because of the changed value.
    if (from == to) {
        QVERIFY(PreparedReport::fromBytes(bytes) == r);
        return;
    }
    QCOMPARE(thrownMessage<ReportError>([&] { PreparedReport::fromBytes(bytes); }), QStringLiteral("报表文件已损坏"));
}

void TestReportEngine::textMapsOfPdf()
{
    // Entries of a ToUnicode map as Qt writes them: a radical and a tab become the
    // ideograph and the blank; sources and longer codes stay.
    QByteArray pdf = "5 0 obj\n<< /Type /Font /ToUnicode 7 0 R >>\nendobj\n7 0 obj\n<< /Length 99 >>\nstream\n"
                     "2 beginbfrange\n<0000> <0000> <0000>\n<2F6C> <0003> [<4F53> <2F6C> <0009> <2FA6>]\nendbfrange\n"
                     "1 beginbfchar\n<0004> <2F8E>\nendbfchar\n"
                     "1 beginbfrange\n<0008> <0009> <2F00>\nendbfrange\nendstream\nendobj\n";
    // The map is rewritten in place. Inside the array, the Kangxi radicals U+2F6C and U+2FA6
    // become the unified ideographs U+76EE and U+91D1 and the tab U+0009 becomes a space. The
    // single entry U+2F8E becomes U+8840.
    fixPdfTextMaps(pdf);
    QVERIFY(pdf.contains("<2F6C> <0003> [<4F53> <76EE> <0020> <91D1>]"));
    QVERIFY(pdf.contains("<0004> <8840>"));
    // A range given by a single start value, U+2F00 here, is expected to stay unchanged.
    QVERIFY(pdf.contains("<0008> <0009> <2F00>"));
}

// Creates the application object Qt Test needs and runs every private slot in declaration order,
// each _data slot feeding the slot of the same name.
QTEST_MAIN(TestReportEngine)
#include "test_reportengine.moc"
