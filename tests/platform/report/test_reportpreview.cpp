/*
 * Exercises the report preview and designer windows through a FakeDesktop that answers dialogs,
 * file requests, text inputs and yes/no questions from queued values, and collects the message
 * boxes shown in its shown list. Most tests build a PreparedReport with the pages helper or a
 * Report with table links and sheetTemplate, trigger actions by object name or call slots
 * directly, then check the page state, the files written, or desk.shown. Print tests accept the
 * print dialog by pointing its QPrinter at a PDF, then read that PDF back with pdfinfo and the
 * fixture's text extraction. Designer tests edit template text and check the problem string, the
 * live preview and what save writes.
 */
#include "printfixture.h"

#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportpreview.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAction>
#include <QFile>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

// The preview and designer windows, driven through the desktop seams.
class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageTurning();
    void zoom();
    void print_data();
    void print();
    void emptyReportOffersNothing();
    void exportThroughFileDialog_data();
    void exportThroughFileDialog();
    void failedExportIsShown_data();
    void failedExportIsShown();
    void spreadsheetExportSaysWhatItLost_data();
    void spreadsheetExportSaysWhatItLost();
    void savedReportOpensInPreview();
    void damagedSavedReportKeepsPages();
    void find();
    void showPreviewThroughHost();
    void designerPreviewsLive();
    void designerSavesTemplate();
    void designerRefusesBrokenTemplate();
    void designerAsksWhereWithoutFile();
    void designerAsksBeforeClosing_data();
    void designerAsksBeforeClosing();
};

namespace {

// Pages with a text each: "page 1", "page 2", ...
PreparedReport pages(int count)
{
    PreparedReport r;
    r.title = QStringLiteral("测试");
    // Sizes are in millimetres: zoom() converts the 210 width to pixels with dpi/25.4.
    r.pageSize = QSizeF(210, 148);
    // Each page holds one item whose band is its 1-based page number. pages(3) gives three pages
    // whose texts differ only in the number and share the same trailing words, which find() later
    // matches on every page.
    for (int n = 1; n <= count; ++n) {
        ReportItem item;
        item.rect = QRectF(20, 20, 100, 10);
        item.text = QStringLiteral("第%1页 体检项目").arg(n);
        item.font.family = QStringLiteral("宋体");
        item.align = Qt::AlignLeft | Qt::AlignVCenter;
        item.bandKind = BandKind::MasterData;
        item.band = n;
        r.pages.append(ReportPage{{item}});
    }
    return r;
}

int pdfPages(const QString &path)
{
    // Takes the number after "Pages:" in pdfinfo's output. If that line is missing, the capture is
    // empty and toInt() gives 0, so the page-count comparison fails instead of crashing.
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    return re.match(printfixture::outputOf(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

// A master band per qkhdb_s record that starts a new page, with detail rows from qdddb_s below it.
// Bracketed dataset.field references are filled from those datasets when the report is prepared.
const char *const sheetTemplate = R"(<report paper="A5" orientation="landscape" margins="10">
  <band kind="masterData" dataset="qkhdb_s" height="10" newPage="yes"><text x="0" y="0" w="100" h="10">单号 [qkhdb_s.zdjh]</text></band>
  <band kind="detailData" dataset="qdddb_s" height="6"><text x="0" y="0" w="100" h="6">[qdddb_s.xmmc]</text></band>
</report>)";

} // namespace

void TestReportPreview::initTestCase()
{
    EXAMDESK_REQUIRE_DATABASE();
}

void TestReportPreview::pageTurning()
{
    ReportPreview preview(pages(3));
    preview.resize(800, 600);
    auto *label = preview.findChild<QLabel *>(QStringLiteral("pageLabel"));
    // currentPage() is zero-based, while the label counts from 1: index 0 shows as page 1 of 3.
    QCOMPARE(preview.currentPage(), 0);
    QCOMPARE(label->text(), QStringLiteral("第 1 页 / 共 3 页"));
    // On the first page the previous action is disabled. On the last page the next action is
    // disabled, as checked after actionLast.
    QVERIFY(!preview.action(QStringLiteral("actionPrevious"))->isEnabled());
    preview.action(QStringLiteral("actionNext"))->trigger();
    QCOMPARE(preview.currentPage(), 1);
    preview.action(QStringLiteral("actionLast"))->trigger();
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!preview.action(QStringLiteral("actionNext"))->isEnabled());
    // Calling the slot directly at the end is a no-op, as previousPage() is on page 0 below; the
    // index never leaves 0..count-1.
    preview.nextPage();
    QCOMPARE(preview.currentPage(), 2);
    preview.action(QStringLiteral("actionFirst"))->trigger();
    QCOMPARE(preview.currentPage(), 0);
    preview.previousPage();
    QCOMPARE(preview.currentPage(), 0);
    QCOMPARE(label->text(), QStringLiteral("第 1 页 / 共 3 页"));
    // Fewer pages: the page shown stays within them.
    preview.lastPage();
    // lastPage() puts the index at 2. Replacing the report with two pages clamps it to the new
    // last index, 1.
    preview.setReport(pages(2));
    QCOMPARE(preview.currentPage(), 1);
}

void TestReportPreview::zoom()
{
    ReportPreview preview(pages(1));
    preview.resize(900, 700);
    // Showing and waiting for exposure gives the scroll area's viewport a real size, which the
    // whole-page check at the end compares against.
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setZoom(ReportPreview::ZoomMode::Percent, 200);
    QVERIFY(qAbs(preview.zoomPercent() - 200) < 0.01);
    auto *view = preview.findChild<ReportPageView *>();
    // At 200 percent the page view must be wider than the page width in pixels doubled. At 96 dpi
    // that is 210 × 96 / 25.4 × 2 ≈ 1587 px.
    QVERIFY(view->width() > 210 * preview.logicalDpiX() / 25.4 * 2);
    // The test fixes the steps around these values: zoomIn goes from 200 to 300, and two zoomOut
    // calls go from 300 to 200 to 150.
    preview.zoomIn();
    QVERIFY(qAbs(preview.zoomPercent() - 300) < 0.01);
    preview.zoomOut();
    preview.zoomOut();
    QVERIFY(qAbs(preview.zoomPercent() - 150) < 0.01);
    // Whole-page mode must fit the entire view inside the viewport in both directions.
    preview.setZoom(ReportPreview::ZoomMode::WholePage);
    const QWidget *viewport = preview.findChild<QScrollArea *>()->viewport();
    QVERIFY(view->width() <= viewport->width() && view->height() <= viewport->height());
}

void TestReportPreview::print_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("printed");
    // from and to only matter for PageRange; 0 means setFromTo is never called. The current-page
    // row expects page 2 because print() selects index 1 before printing. The cancelled row
    // expects no PDF at all.
    QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0 << true << QStringList{"第1页", "第2页", "第3页"};
    QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << true << QStringList{"第2页", "第3页"};
    QTest::newRow("the page shown") << int(QPrinter::CurrentPage) << 0 << 0 << true << QStringList{"第2页"};
    QTest::newRow("cancelled") << int(QPrinter::AllPages) << 0 << 0 << false << QStringList{};
}

void TestReportPreview::print()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, accept);
    QFETCH(QStringList, printed);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    FakeDesktop desk;
    bool asked = false;
    // Stands in for the print dialog. Any other dialog is rejected and sets asked to false, so the
    // QVERIFY(asked) below also proves the last dialog opened was a print dialog.
    desk.dialogHandler = [&](QDialog *dialog) {
        auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
        asked = printDialog != nullptr;
        if (!printDialog || !accept)
            return int(QDialog::Rejected);
        QPrinter *printer = printDialog->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // The range travels as int because the data column is int; it is cast back to QPrinter's
        // enum here.
        printer->setPrintRange(QPrinter::PrintRange(range));
        if (from > 0)
            printer->setFromTo(from, to);
        return int(QDialog::Accepted);
    };
    ReportPreview preview(pages(3));
    preview.setCurrentPage(1);
    preview.action(QStringLiteral("actionPrint"))->trigger();
    QVERIFY(asked);
    // Printing must finish without any message box, whichever range is chosen.
    QVERIFY(desk.shown.isEmpty());
    if (printed.isEmpty()) {
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QCOMPARE(pdfPages(pdf), printed.size());
    const QString text = printfixture::pdfText(pdf);
    // Checks every page text both ways: pages that should be printed are present, and the others
    // are absent.
    for (const QString &page : {QStringLiteral("第1页"), QStringLiteral("第2页"), QStringLiteral("第3页")})
        QCOMPARE(text.contains(page), printed.contains(page));
    // Shared words on every page confirm that the CJK text reached the PDF's text layer.
    QVERIFY(text.contains(QStringLiteral("体检项目")));
}

void TestReportPreview::emptyReportOffersNothing()
{
    FakeDesktop desk;
    int dialogs = 0;
    desk.dialogHandler = [&](QDialog *) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    // An empty report has no current page, so the index is -1 rather than 0.
    ReportPreview preview{PreparedReport()};
    QCOMPARE(preview.currentPage(), -1);
    for (const char *name : {"actionPrint", "actionSave", "actionFind", "actionNext", "actionLast"})
        QVERIFY2(!preview.action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(preview.action(QStringLiteral("actionOpen"))->isEnabled());
    // Calling the slots directly bypasses the disabled actions. Even so, they must open no dialog
    // and request no file.
    preview.print();
    preview.saveReport();
    preview.exportReport(0);
    QCOMPARE(dialogs, 0);
    QVERIFY(desk.fileRequests.isEmpty());
}

void TestReportPreview::exportThroughFileDialog_data()
{
    QTest::addColumn<int>("exporter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("files");
    // The exporter index is both the suffix of the actionExport object name and the argument to
    // exportReport. PDF and Excel write one file, BMP and JPEG write one file per page numbered
    // _1, _2, and a missing suffix is added.
    QTest::newRow("PDF, suffix added") << 0 << "sheet" << QStringList{"sheet.pdf"};
    QTest::newRow("BMP, one file a page") << 1 << "sheet.bmp" << QStringList{"sheet_1.bmp", "sheet_2.bmp"};
    QTest::newRow("JPEG, suffix added") << 2 << "sheet" << QStringList{"sheet_1.jpg", "sheet_2.jpg"};
    QTest::newRow("Excel, one file") << 3 << "sheet" << QStringList{"sheet.xls"};
}

void TestReportPreview::exportThroughFileDialog()
{
    QFETCH(int, exporter);
    QFETCH(QString, typed);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    FakeDesktop desk;
    desk.files << desktop::FileAnswer{dir.filePath(typed), QString()};
    ReportPreview preview(pages(2));
    // The only file answer is dir/typed, so each row's files come from this single request.
    preview.findChild<QAction *>(QStringLiteral("actionExport%1").arg(exporter))->trigger();
    QVERIFY2(desk.shown.isEmpty(), qPrintable(desk.lastText()));
    QCOMPARE(desk.fileRequests.size(), 1);
    // Lists the fresh temporary directory sorted by name, so the comparison sees exactly the files
    // the export created.
    QStringList made = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(made, files);
}

void TestReportPreview::failedExportIsShown_data()
{
    QTest::addColumn<int>("exporter");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("start"); // of the text shown; empty: the file system's own
    // The folder does not exist, so every exporter must fail. Only the xls row fixes the start of
    // the message.
    QTest::newRow("PDF") << 0 << "/nonexistent/folder/sheet.pdf"
                         << "";
    QTest::newRow("BMP") << 1 << "/nonexistent/folder/sheet.bmp"
                         << "";
    QTest::newRow("JPEG") << 2 << "/nonexistent/folder/sheet.jpg"
                          << "";
    QTest::newRow("xls") << 3 << "/nonexistent/folder/sheet.xls"
                         << "无法创建文件 /nonexistent/folder/sheet.xls：";
}

void TestReportPreview::failedExportIsShown()
{
    QFETCH(int, exporter);
    QFETCH(QString, file);
    QFETCH(QString, start);
    FakeDesktop desk;
    desk.files << desktop::FileAnswer{file, QString()};
    ReportPreview preview(pages(1));
    preview.exportReport(exporter);
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    // An empty start matches any text through startsWith, so the PDF and image rows only require a
    // non-empty error.
    QVERIFY2(!desk.lastText().isEmpty() && desk.lastText().startsWith(start), qPrintable(desk.lastText()));
}

void TestReportPreview::spreadsheetExportSaysWhatItLost_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("note"); // empty: no box
    QTest::newRow("150 Chinese characters")
        << QString(150, QChar(u'检')) << "1 个单元格的文字超过 .xls 单元格能存的 255 字节，已截短（列：“第 1 列”）";
    QTest::newRow("characters outside GBK")
        << QStringLiteral("€𠀀") << "1 个单元格含有 GBK 编码之外的字符，已换成“?”（列：“第 1 列”）";
    // Short text that fits the cell must produce no box at all.
    QTest::newRow("text that fits") << QStringLiteral("血常规") << "";
}

void TestReportPreview::spreadsheetExportSaysWhatItLost()
{
    QFETCH(QString, detail);
    QFETCH(QString, note);
    QTemporaryDir dir;
    FakeDesktop desk;
    desk.files << desktop::FileAnswer{dir.filePath(QStringLiteral("sheet.xls")), QString()};
    PreparedReport report = pages(1);
    // The single item is the first column, which is why both notes name column 1.
    report.pages[0].items[0].text = detail;
    ReportPreview preview(report);
    preview.exportReport(3);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sheet.xls"))));
    if (note.isEmpty()) {
        QVERIFY2(desk.shown.isEmpty(), qPrintable(desk.lastText()));
        return;
    }
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Warning);
    QVERIFY2(desk.lastText().contains(note), qPrintable(desk.lastText()));
}

void TestReportPreview::savedReportOpensInPreview()
{
    QTemporaryDir dir;
    FakeDesktop desk;
    // The typed name has no suffix; saving adds ".rpz", as the next check shows.
    desk.files << desktop::FileAnswer{dir.filePath(QStringLiteral("saved")), QString()};
    ReportPreview first(pages(3));
    first.action(QStringLiteral("actionSave"))->trigger();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("saved.rpz"))));

    desk.files << desktop::FileAnswer{dir.filePath(QStringLiteral("saved.rpz")), QString()};
    // The second preview starts with one page, so three pages after opening prove the file
    // replaced its report. Opening also resets the view to page 0.
    ReportPreview second(pages(1));
    second.action(QStringLiteral("actionOpen"))->trigger();
    QVERIFY(desk.shown.isEmpty());
    QCOMPARE(second.pageCount(), 3);
    QCOMPARE(second.currentPage(), 0);
    QVERIFY(second.report() == first.report());
}

void TestReportPreview::damagedSavedReportKeepsPages()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.rpz"));
    // The file begins like a saved report, but the rest cannot be read. The preview must show one
    // error and keep its own two pages.
    QVERIFY(printfixture::writeFile(path, QByteArray("EXDKRPZ1 and then nothing sensible")));
    FakeDesktop desk;
    desk.files << desktop::FileAnswer{path, QString()};
    ReportPreview preview(pages(2));
    preview.openReport();
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    QCOMPARE(desk.lastText(), QStringLiteral("报表文件已损坏"));
    QCOMPARE(preview.pageCount(), 2);
}

void TestReportPreview::find()
{
    FakeDesktop desk;
    ReportPreview preview(pages(3));
    // The find action takes its search text from the queued input.
    desk.inputs << QStringLiteral("第2页");
    preview.action(QStringLiteral("actionFind"))->trigger();
    QCOMPARE(preview.currentPage(), 1);
    // foundItem() is the index of the matching item on the page; each page here holds only item 0.
    QCOMPARE(preview.foundItem(), 0);
    // The same text again wraps round to the only match.
    desk.inputs << QStringLiteral("第2页");
    preview.find();
    QCOMPARE(preview.currentPage(), 1);
    // Every page holds this: the next match is on the next page, then round to the first.
    QVERIFY(preview.findText(QStringLiteral("体检项目")));
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(preview.findText(QStringLiteral("体检项目")));
    QCOMPARE(preview.currentPage(), 0);
    QVERIFY(desk.shown.isEmpty());
    // A text on no page shows one information box and leaves the current page where it was.
    desk.inputs << QStringLiteral("血常规");
    preview.find();
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Information);
    QCOMPARE(preview.currentPage(), 0);
}

void TestReportPreview::showPreviewThroughHost()
{
    EXAMDESK_FRESH_DATABASES(db);
    printfixture::fillExamSheet(db.local(), 3);
    Report report;
    addPrintTableLinks(report, db.data()->qkh, db.data()->qdd, db.data()->qkdst, db.data()->localConnectionName());
    report.loadFromText(QString::fromUtf8(sheetTemplate));

    QWidget form;
    // With no host set, the preview is a separate window parented to the form and deletes itself
    // on close. The QPointer turns null once the deferred delete runs, which QTRY_VERIFY waits
    // for.
    QPointer<ReportPreview> preview = report.showPreview(&form);
    QVERIFY(preview);
    QVERIFY(preview->isWindow());
    QCOMPARE(preview->parentWidget(), &form);
    QCOMPARE(preview->pageCount(), 1);
    QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
    preview->close();
    QTRY_VERIFY(!preview);

    // A host that places the windows in an MDI area; "关闭" closes the frame too.
    QMdiArea area;
    // The host callback puts each window in an MDI subwindow. It is reset right after showing, so
    // later previews go back to the default placement.
    setReportWindowHost([&](QWidget *window, QWidget *) { area.addSubWindow(window)->show(); });
    QPointer<ReportPreview> inHost = report.showPreview(&form);
    setReportWindowHost(nullptr);
    QCOMPARE(area.subWindowList().size(), 1);
    QCOMPARE(area.subWindowList().first()->widget(), inHost.data());
    // Closing through the action must delete both the preview and its MDI frame.
    inHost->action(QStringLiteral("actionClose"))->trigger();
    QTRY_VERIFY(!inHost);
    QTRY_COMPARE(area.subWindowList().size(), 0);
}

void TestReportPreview::designerPreviewsLive()
{
    EXAMDESK_FRESH_DATABASES(db);
    // 221 records are enough for at least two pages, so a change in the page count would be
    // visible.
    printfixture::fillExamSheet(db.local(), 221);
    Report report;
    addPrintTableLinks(report, db.data()->qkh, db.data()->qdd, db.data()->qkdst, db.data()->localConnectionName());
    report.loadFromText(QString::fromUtf8(sheetTemplate));
    std::unique_ptr<ReportDesigner> designer(report.design());
    QVERIFY(designer->problem().isEmpty());
    const int pagesBefore = designer->preview()->pageCount();
    QVERIFY(pagesBefore >= 2);

    // An unknown attribute makes the template invalid. The problem text and status label name it,
    // while the preview keeps the pages from the last valid text.
    designer->setText(
        designer->text().replace(QStringLiteral("newPage=\"yes\""), QStringLiteral("newPage=\"yes\" bogus=\"1\"")));
    QVERIFY(designer->problem().contains(QStringLiteral("bogus")));
    QCOMPARE(designer->preview()->pageCount(), pagesBefore);
    QVERIFY(designer->findChild<QLabel *>(QStringLiteral("status"))->text().contains(QStringLiteral("bogus")));

    // Removing the attribute makes the template valid again. The changed literal appears at the
    // start of the first item, followed by the first record's field value.
    designer->setText(designer->text()
                          .replace(QStringLiteral(" bogus=\"1\""), QString())
                          .replace(QStringLiteral("单号"), QStringLiteral("票号")));
    QVERIFY(designer->problem().isEmpty());
    QVERIFY(designer->preview()->report().pages.first().items.first().text.startsWith(QStringLiteral("票号 S0001_1")));

    // Typing waits for a pause before preparing again.
    auto *editor = designer->findChild<QPlainTextEdit *>(QStringLiteral("editor"));
    // Editing the editor directly, unlike setText, re-prepares only after a pause, so QTRY_VERIFY
    // polls until the new text arrives.
    editor->setPlainText(editor->toPlainText().replace(QStringLiteral("票号"), QStringLiteral("编号")));
    QTRY_VERIFY(designer->preview()->report().pages.first().items.first().text.startsWith(QStringLiteral("编号")));
    designer->findChild<QPlainTextEdit *>()->document()->setModified(false);
}

void TestReportPreview::designerSavesTemplate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sttz.rmf"));
    // The file starts as the empty template, so loadFromFile succeeds and the designer saves back
    // to this path.
    QVERIFY(printfixture::writeFile(path, Report::emptyTemplateText().toUtf8()));
    FakeDesktop desk;
    Report report;
    QVERIFY(report.loadFromFile(path));
    std::unique_ptr<ReportDesigner> designer(report.design());
    const QString changed = QStringLiteral(
        "<report paper=\"A5\" orientation=\"landscape\">\n"
        "<band kind=\"summary\" height=\"10\"><text x=\"0\" y=\"0\" w=\"50\" h=\"10\">收据</text></band>\n"
        "</report>\n");
    designer->setText(changed);
    // setText marks the designer modified, and a successful save clears that flag.
    QVERIFY(designer->isModified());
    QVERIFY(designer->save());
    QVERIFY(!designer->isModified());
    QVERIFY(desk.shown.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), changed);
    // The report uses what was saved.
    QCOMPARE(report.templateText(), changed);
    QCOMPARE(report.reportTemplate().pageSize, QSizeF(210, 148));
}

void TestReportPreview::designerRefusesBrokenTemplate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sdg.rmf"));
    QVERIFY(printfixture::writeFile(path, Report::emptyTemplateText().toUtf8()));
    FakeDesktop desk;
    ReportDesigner designer(Report::emptyTemplateText(), path, {});
    // An unknown band kind makes save refuse, show one error, and leave the file untouched.
    designer.setText(QStringLiteral("<report><band kind=\"nothing\" height=\"1\"/></report>"));
    QVERIFY(!designer.save());
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), Report::emptyTemplateText());
    // Valid text lets save succeed again on the same designer.
    designer.setText(Report::emptyTemplateText());
    QVERIFY(designer.save());
}

void TestReportPreview::designerAsksWhereWithoutFile()
{
    QTemporaryDir dir;
    FakeDesktop desk;
    Report report;
    // Loading a missing file fails, but design() still opens with the empty template and no file
    // name.
    QVERIFY(!report.loadFromFile(dir.filePath(QStringLiteral("missing.rmf"))));
    std::unique_ptr<ReportDesigner> designer(report.design());
    QCOMPARE(designer->text(), Report::emptyTemplateText());
    // With no file name, save asks for one through a request whose filter offers "*.rmf". It adds
    // that suffix to the typed name, and the report takes the new path.
    desk.files << desktop::FileAnswer{dir.filePath(QStringLiteral("sdgrk1w")), QString()};
    QVERIFY(designer->save());
    QCOMPARE(desk.fileRequests.size(), 1);
    QVERIFY(desk.fileRequests.first().filter.contains(QStringLiteral("*.rmf")));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sdgrk1w.rmf"))));
    QCOMPARE(report.fileName(), dir.filePath(QStringLiteral("sdgrk1w.rmf")));
}

void TestReportPreview::designerAsksBeforeClosing_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes: saved, then closed") << true;
    QTest::newRow("no: closed as it was") << false;
}

void TestReportPreview::designerAsksBeforeClosing()
{
    QFETCH(bool, answer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sttz.rmf"));
    FakeDesktop desk;
    // The queued yes/no answer to the save question asked on close.
    desk.answers << answer;
    ReportDesigner designer(Report::emptyTemplateText(), path, {});
    designer.show();
    designer.setText(Report::emptyTemplateText().replace(QStringLiteral("A4"), QStringLiteral("A5")));
    // Close succeeds with either answer; the template file exists afterwards only when the answer
    // was yes.
    QVERIFY(designer.close());
    QCOMPARE(desk.shown.size(), 1);
    QCOMPARE(desk.shown.first().text, QStringLiteral("报表模板已修改，是否保存？"));
    QCOMPARE(QFile::exists(path), answer);
}

QTEST_MAIN(TestReportPreview)
#include "test_reportpreview.moc"
