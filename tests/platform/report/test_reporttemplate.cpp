/*
 * Checks ReportTemplate::parse on shipped template files and inline XML, and the ReportError
 * messages it raises for faulty templates. Also checks formatFieldValue's text for values under
 * various format strings, and parseTextPieces splitting text into literals, page markers and field
 * references. Shipped templates are read from the source tree through TestDatabases::sourceDir,
 * and the test runs without a GUI.
 */
#include "platform/report/reporttemplate.h"

#include "support/testdb.h"
#include "support/thrown.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QtTest>

// Reading templates and the texts of fields.
class TestReportTemplate : public QObject {
    Q_OBJECT
private slots:
    void shippedTemplatesRead_data();
    void shippedTemplatesRead();
    void pageAndBands();
    void refusesBadTemplates_data();
    void refusesBadTemplates();
    void fieldTexts_data();
    void fieldTexts();
    void textPieces();
};

void TestReportTemplate::shippedTemplatesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("page");
    QTest::newRow("exam sheet, A4") << "sdgrk1w.rmf" << QSizeF(210, 297);
    QTest::newRow("fee bill, half sheet") << "sdg.rmf" << QSizeF(210, 148);
    QTest::newRow("repayment receipt, half sheet") << "sttz.rmf" << QSizeF(210, 148);
}

void TestReportTemplate::shippedTemplatesRead()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, page);
    QFile f(TestDatabases::sourceDir() + QStringLiteral("/report/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const ReportTemplate t = ReportTemplate::parse(QString::fromUtf8(f.readAll()));
    QCOMPARE(t.pageSize, page);
    // Each of these three shipped templates is expected to have a master data band.
    QVERIFY(t.band(BandKind::MasterData));
}

void TestReportTemplate::pageAndBands()
{
    const ReportTemplate t = ReportTemplate::parse(QStringLiteral(R"(
<report title="T" width="100" height="80" margins="5 6 7 8" font="黑体" size="12" bold="yes">
  <band kind="masterData" dataset="m" height="10" newPage="yes">
    <text x="1" y="2" w="30" h="5" align="right" valign="bottom" frame="left top" wrap="yes" size="9">a [m.f:0.00] b</text>
    <line x1="0" y1="0" x2="50" y2="0" lineWidth="0.5"/>
    <rect x="0" y="0" w="10" h="10" fill="#eeeeee"/>
  </band>
  <band kind="detailHeader" height="5" repeat="no"/>
  <band kind="detailData" dataset="d" height="5"/>
</report>)"));
    QCOMPARE(t.pageSize, QSizeF(100, 80));
    // The four margins map in order to QMarginsF's left, top, right and bottom.
    QCOMPARE(t.margins, QMarginsF(5, 6, 7, 8));
    const ReportBand *m = t.band(BandKind::MasterData);
    QVERIFY(m && m->newPage);
    QCOMPARE(m->dataset, QStringLiteral("m"));
    // The text, line and rect objects keep their order in the band.
    QCOMPARE(m->objects.size(), size_t(3));
    const ReportObject &text = m->objects[0];
    QCOMPARE(text.rect, QRectF(1, 2, 30, 5));
    QCOMPARE(text.align, int(Qt::AlignRight | Qt::AlignBottom));
    QCOMPARE(text.frame, int(FrameLeft | FrameTop));
    QVERIFY(text.wrap);
    // The text keeps the report's family and bold setting but takes its own size, 9, instead of
    // the report's 12.
    QCOMPARE(text.font, (ReportFont{QStringLiteral("黑体"), 9, true, false}));
    // "a [m.f:0.00] b" splits into a literal, a field with format "0.00", and a literal.
    QCOMPARE(text.pieces.size(), size_t(3));
    QCOMPARE(text.pieces[1].format, QStringLiteral("0.00"));
    QCOMPARE(m->objects[2].fill, QColor(0xee, 0xee, 0xee));
    QVERIFY(!t.band(BandKind::DetailHeader)->repeat);

    const ReportTemplate landscape = ReportTemplate::parse(
        QStringLiteral("<report paper=\"A4\" orientation=\"landscape\"/>"));
    // Landscape swaps the A4 sides from 210 × 297 to 297 × 210.
    QCOMPARE(landscape.pageSize, QSizeF(297, 210));
}

void TestReportTemplate::refusesBadTemplates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("not XML") << "<report><band"
                             << "第 1 行";
    QTest::newRow("empty") << ""
                           << "第 1 行";
    QTest::newRow("other root") << "<page/>"
                                << "根元素";
    QTest::newRow("unknown band") << "<report>\n<band kind=\"body\" height=\"5\"/></report>"
                                  << "第 2 行：属性 kind";
    QTest::newRow("band twice")
        << "<report><band kind=\"summary\" height=\"5\"/><band kind=\"summary\" height=\"5\"/></report>"
        << "重复";
    QTest::newRow("data band without dataset") << "<report><band kind=\"masterData\" height=\"5\"/></report>"
                                               << "缺少属性 dataset";
    QTest::newRow("detail without master") << "<report><band kind=\"detailData\" dataset=\"d\" height=\"5\"/></report>"
                                           << "masterData";
    QTest::newRow("negative height") << "<report><band kind=\"summary\" height=\"-1\"/></report>"
                                     << "height";
    QTest::newRow("band taller than page")
        << "<report height=\"100\" width=\"100\"><band kind=\"summary\" height=\"95\"/></report>"
        << "比页面还高";
    QTest::newRow("misspelt attribute") << "<report><band kind=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" w=\"1\" "
                                           "h=\"1\" algin=\"left\"/></band></report>"
                                        << "没有属性 algin";
    QTest::newRow("missing size")
        << "<report><band kind=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" h=\"1\"/></band></report>"
        << "缺少属性 w";
    QTest::newRow("bad format") << "<report><band kind=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" w=\"1\" "
                                   "h=\"1\">[a.b:0.0x]</text></band></report>"
                                << "格式无效";
    QTest::newRow("unknown paper") << "<report paper=\"A12\"/>"
                                   << "paper";
    QTest::newRow("margins eat the page") << "<report width=\"50\" height=\"50\" margins=\"30\"/>"
                                          << "页边距";
    QTest::newRow("script element") << "<report><band kind=\"summary\" height=\"5\"><script/></band></report>"
                                    << "<script>";
}

void TestReportTemplate::refusesBadTemplates()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // thrownMessage runs the parse and returns the ReportError's message for the substring check.
    const QString error = thrownMessage<ReportError>([&] { ReportTemplate::parse(text); });
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestReportTemplate::fieldTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QVariant() << "0.00"
                          << "";
    QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString)) << ""
                               << "";
    QTest::newRow("money without format") << QVariant(0.1 + 0.2) << ""
                                          << "0.3";
    QTest::newRow("two decimals") << QVariant(1234.5) << "0.00"
                                  << "1234.50";
    QTest::newRow("zero with decimals") << QVariant(0.0) << "0.00"
                                        << "0.00";
    QTest::newRow("negative zero") << QVariant(-0.001) << "0.00"
                                   << "0.00";
    QTest::newRow("negative") << QVariant(-12.345) << "0.00"
                              << "-12.35";
    QTest::newRow("grouping") << QVariant(1234567.891) << "#,##0.00"
                              << "1,234,567.89";
    QTest::newRow("optional decimals") << QVariant(37.5) << "0.##"
                                       << "37.5";
    QTest::newRow("optional decimals, whole") << QVariant(37.0) << "0.##"
                                              << "37";
    QTest::newRow("integer column") << QVariant(qlonglong(221)) << ""
                                    << "221";
    QTest::newRow("number stored as text") << QVariant(QStringLiteral("12.5")) << "0.00"
                                           << "12.50";
    QTest::newRow("empty text with number format") << QVariant(QStringLiteral("")) << "0.00"
                                                   << "";
    QTest::newRow("date text") << QVariant(QStringLiteral("2024-03-05")) << "yyyy-MM-dd"
                               << "2024-03-05";
    QTest::newRow("date text, other form") << QVariant(QStringLiteral("2024-03-05")) << "yyyy年M月d日"
                                           << "2024年3月5日";
    QTest::newRow("date value") << QVariant(QDate(2024, 3, 5)) << ""
                                << "2024-03-05";
    QTest::newRow("zero date value") << QVariant(QDate(1899, 12, 30)) << "yyyy-MM-dd"
                                     << "";
    QTest::newRow("zero date text") << QVariant(QStringLiteral("1899-12-30")) << ""
                                    << "";
    QTest::newRow("zero date text with format") << QVariant(QStringLiteral("1899-12-30")) << "yyyy-MM-dd"
                                                << "";
    QTest::newRow("print time") << QVariant(QStringLiteral("2024-03-15 10:30:05")) << "yyyy-MM-dd HH:mm"
                                << "2024-03-15 10:30";
    QTest::newRow("ISO time") << QVariant(QStringLiteral("2024-03-15T10:30:05.000")) << "HH:mm:ss"
                              << "10:30:05";
    QTest::newRow("date time value") << QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 5))) << ""
                                     << "2024-03-15 08:05:00";
    QTest::newRow("text that is no date") << QVariant(QStringLiteral("明天")) << "yyyy-MM-dd"
                                          << "明天";
    QTest::newRow("plain text") << QVariant(QStringLiteral("血常规")) << ""
                                << "血常规";
}

void TestReportTemplate::fieldTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(formatFieldValue(value, format), text);
}

void TestReportTemplate::textPieces()
{
    const auto pieces = parseTextPieces(
        QStringLiteral("第[PAGE]页/[PAGES] [a.b] [x.y:yyyy-MM-dd HH:mm] [not a field] [c]"));
    // Each piece becomes "kind:text" for a literal, or "kind:dataset.field|format" otherwise.
    // [PAGE] and [PAGES] give kinds 2 and 3 with empty parts.
    QStringList kinds;
    for (const TextPiece &p : pieces)
        kinds << QString::number(p.kind) + QLatin1Char(':')
                     + (p.kind == TextPiece::Literal
                            ? p.text
                            : p.dataset + QLatin1Char('.') + p.field + QLatin1Char('|') + p.format);
    // "[not a field]" and "[c]", which have no dataset.field form, stay literal and merge with the
    // space before them into one piece.
    QCOMPARE(kinds, (QStringList{"0:第", "2:.|", "0:页/", "3:.|", "0: ", "1:a.b|", "0: ", "1:x.y|yyyy-MM-dd HH:mm",
                                 "0: [not a field] [c]"}));
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "test_reporttemplate.moc"
