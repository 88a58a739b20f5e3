/*
 * Shows a PreparedReport one page at a time in a scroll area, with a toolbar for turning pages,
 * zoom, find, page setup, print, saving and opening .rpz files, and export. ReportPreview keeps
 * its own copy of the report and all view state: current page, zoom mode and percent, last find
 * match, and a printer made on first use. Each change ends in refresh(), which recomputes pixels
 * per millimetre, hands ReportPageView a pointer to that copy, and re-enables the toolbar actions.
 * ReportPageView only stores what setPage gives it and paints that page. refresh() finds actions
 * by object name, so build() must run before it.
 */
#include "reportpreview.h"

#include "report.h"
#include "reportexport.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Margin in pixels on every side of the drawn page; sizeHint, the fit zooms and the find scroll
// target all add or subtract it.
const int pageGap = 16; // pixels round the page
// Must stay ascending: the zoom box lists these after its two fit entries, so box index i maps to
// zoomSteps[i - 2], and zoomIn/zoomOut walk them in order.
const double zoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
const QString savedFilter = QStringLiteral("已生成报表 (*.rpz)");

// "PDF 文件 (*.pdf)" -> "pdf"
QString firstSuffix(const QString &filter)
{
    // Yields an empty string when the filter holds no "*.suffix" pattern.
    static const QRegularExpression re(QStringLiteral("\\*\\.(\\w+)"));
    return re.match(filter).captured(1);
}

} // namespace

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageView"));
}

// Keeps only a pointer, so the report must outlive this view; ReportPreview passes its own member.
// The resize is needed because the scroll area does not size its widget, and the scroll range
// follows this widget's size.
void ReportPageView::setPage(const PreparedReport *report, int page, double pixelsPerMm, int highlight)
{
    m_report = report;
    m_page = page;
    m_pixelsPerMm = pixelsPerMm;
    m_highlight = highlight;
    resize(sizeHint());
    update();
}

// qCeil keeps the whole page inside the widget. For example, A4 (210 × 297 mm) at 4 px/mm gives
// 840 + 32 by 1188 + 32, that is 872 × 1220.
QSize ReportPageView::sizeHint() const
{
    if (!m_report)
        return QSize(2 * pageGap, 2 * pageGap);
    return QSize(qCeil(m_report->pageSize.width() * m_pixelsPerMm) + 2 * pageGap,
                 qCeil(m_report->pageSize.height() * m_pixelsPerMm) + 2 * pageGap);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    // An empty report (page -1) or an out-of-range page shows only the dark background.
    if (!m_report || m_page < 0 || m_page >= m_report->pageCount())
        return;
    const QRectF page(pageGap, pageGap, m_report->pageSize.width() * m_pixelsPerMm,
                      m_report->pageSize.height() * m_pixelsPerMm);
    // The shadow is offset 3 px and drawn before the white page, so only a strip on the right and
    // bottom stays visible.
    p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 90));
    p.fillRect(page, Qt::white);
    paintReportPage(p, m_report->pages.at(m_page), page.topLeft(), m_pixelsPerMm, m_highlight);
}

ReportPreview::ReportPreview(const PreparedReport &report, QWidget *parent)
    : QWidget(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("打印预览")
                                          : QStringLiteral("打印预览 - %1").arg(report.title));
    build();
    // Page -1 marks a report with no pages; refresh, find and printing all test for it.
    m_page = pageCount() > 0 ? 0 : -1;
    refresh();
}

ReportPreview::~ReportPreview() = default;

QSize ReportPreview::sizeHint() const
{
    return {760, 560};
}

QAction *ReportPreview::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void ReportPreview::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolbar);

    // The object name is how refresh() and action() find each action again.
    // WidgetWithChildrenShortcut makes shortcuts fire only while focus is inside this preview, so
    // several previews open as MDI children do not clash. An empty key sets no shortcut. slot is
    // generic so that both member pointers and lambdas can be passed.
    auto add = [this](const char *name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = m_toolbar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("actionPrint", QStringLiteral("打印"), QKeySequence::Print, &ReportPreview::print);
    add("actionPageSetup", QStringLiteral("页面设置"), QKeySequence(), &ReportPreview::pageSetup);
    m_toolbar->addSeparator();
    add("actionFirst", QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportPreview::firstPage);
    add("actionPrevious", QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), &ReportPreview::previousPage);
    add("actionNext", QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
    add("actionLast", QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End), &ReportPreview::lastPage);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    m_toolbar->addWidget(m_pageLabel);
    m_toolbar->addSeparator();
    add("actionZoomOut", QStringLiteral("缩小"), QKeySequence::ZoomOut, &ReportPreview::zoomOut);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // The entry order is relied on by the activated handler below and by refresh(): 0 is page
    // width, 1 is whole page, then the zoomSteps.
    m_zoomBox->addItem(QStringLiteral("页宽"));
    m_zoomBox->addItem(QStringLiteral("整页"));
    for (double z : zoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z));
    m_toolbar->addWidget(m_zoomBox);
    // activated fires only on a user choice, not on the setCurrentIndex calls in refresh(), so
    // refresh does not loop back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setZoom(ZoomMode::PageWidth);
        else if (index == 1)
            setZoom(ZoomMode::WholePage);
        else
            setZoom(ZoomMode::Percent, zoomSteps[index - 2]);
    });
    add("actionZoomIn", QStringLiteral("放大"), QKeySequence::ZoomIn, &ReportPreview::zoomIn);
    m_toolbar->addSeparator();
    add("actionFind", QStringLiteral("查找"), QKeySequence::Find, &ReportPreview::find);
    add("actionSave", QStringLiteral("保存"), QKeySequence::Save, &ReportPreview::saveReport);
    add("actionOpen", QStringLiteral("打开"), QKeySequence::Open, &ReportPreview::openReport);

    auto *exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(exportButton);
    // exportReport looks the exporter up again by this index in a fresh reportExporters() list, so
    // the indexes match only while that list keeps its order.
    const QList<ReportExporter> exporters = reportExporters();
    for (int i = 0; i < exporters.size(); ++i) {
        QAction *a = menu->addAction(exporters.at(i).caption);
        a->setObjectName(QStringLiteral("actionExport%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { exportReport(i); });
    }
    exportButton->setMenu(menu);
    m_toolbar->addWidget(exportButton);
    m_toolbar->addSeparator();
    add("actionClose", QStringLiteral("关闭"), QKeySequence(), [this] { closeReportWindow(this); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(m_scroll);
    m_scroll->setWidget(m_view);
    // Filters the viewport rather than the scroll area, so the fit zooms react to the visible room
    // changing; see eventFilter.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);
}

void ReportPreview::setReport(const PreparedReport &report)
{
    // The printer's page layout is replaced only when the page size changed, so page-setup choices
    // survive a report with the same size.
    const bool sizeChanged = report.pageSize != m_report.pageSize;
    m_report = report;
    // Match indexes refer to the old pages, so the find position is cleared.
    m_found = -1;
    m_foundPage = -1;
    if (m_printer && sizeChanged)
        m_printer->setPageLayout(reportPageLayout(m_report.pageSize));
    // The page is clamped to the new report. For example, index 5 with a new 3-page report becomes
    // 2; a report with no pages gives -1.
    m_page = pageCount() == 0 ? -1 : std::clamp(m_page, 0, pageCount() - 1);
    refresh();
}

void ReportPreview::setCurrentPage(int page)
{
    if (pageCount() == 0)
        return;
    // Clamping makes "previous" on the first page and "next" on the last page do nothing.
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == m_page)
        return;
    m_page = page;
    // Only the marked item is cleared. m_foundPage stays, so the next findText restarts at item 0
    // of the last match's page (m_found + 1 = 0).
    m_found = -1;
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::firstPage()
{
    setCurrentPage(0);
}
void ReportPreview::previousPage()
{
    setCurrentPage(m_page - 1);
}
void ReportPreview::nextPage()
{
    setCurrentPage(m_page + 1);
}
void ReportPreview::lastPage()
{
    setCurrentPage(pageCount() - 1);
}

void ReportPreview::setZoom(ZoomMode mode, double percent)
{
    m_zoomMode = mode;
    // The percent is stored even in fit modes; it is used once the mode is Percent and is shown as
    // the zoom box placeholder.
    m_percent = std::clamp(percent, 10.0, 800.0);
    refresh();
}

double ReportPreview::zoomPercent() const
{
    // Derived from the actual pixels per millimetre, so it also gives the real zoom in fit modes.
    // At 96 dpi, 3.78 px/mm is 100% and 7.56 px/mm is 200%.
    return m_pixelsPerMm * 25.4 / logicalDpiX() * 100;
}

void ReportPreview::zoomIn()
{
    const double now = zoomPercent();
    for (double z : zoomSteps) {
        // The 0.5 margin stops rounding from landing on the current step again. A width fit
        // showing 118% steps to 125. At 400% or above nothing happens; zoomOut below 25% likewise
        // does nothing.
        if (z > now + 0.5) {
            setZoom(ZoomMode::Percent, z);
            return;
        }
    }
}

void ReportPreview::zoomOut()
{
    const double now = zoomPercent();
    for (auto it = std::rbegin(zoomSteps); it != std::rend(zoomSteps); ++it) {
        if (*it < now - 0.5) {
            setZoom(ZoomMode::Percent, *it);
            return;
        }
    }
}

void ReportPreview::updateZoom()
{
    const double actual = logicalDpiX() / 25.4;
    // The room for the page is the viewport minus the gap on each side.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * pageGap, 2 * pageGap);
    switch (m_zoomMode) {
    case ZoomMode::Percent:
        m_pixelsPerMm = actual * m_percent / 100;
        break;
    case ZoomMode::PageWidth:
        // Leaves room for the vertical scroll bar so the fitted width still fits once that bar
        // shows. For example, a viewport 760 px wide gives room 728; with a 17 px bar, (728 − 17)
        // / 210 ≈ 3.39 px/mm. The floor of 1 px/mm keeps a tiny viewport from shrinking the page
        // to nothing.
        m_pixelsPerMm = std::max(1.0, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width())
                                          / m_report.pageSize.width());
        break;
    case ZoomMode::WholePage:
        // Takes the smaller of the width and height ratios, so both dimensions fit.
        m_pixelsPerMm = std::max(
            1.0, std::min(room.width() / m_report.pageSize.width(), room.height() / m_report.pageSize.height()));
        break;
    }
}

void ReportPreview::refresh()
{
    updateZoom();
    // The highlight is passed only while the current page is the page of the last match.
    m_view->setPage(&m_report, m_page, m_pixelsPerMm, m_page == m_foundPage ? m_found : -1);
    m_pageLabel->setText(pageCount() == 0 ? QStringLiteral("没有页")
                                          : QStringLiteral("第 %1 页 / 共 %2 页").arg(m_page + 1).arg(pageCount()));
    const bool pages = pageCount() > 0;
    for (const char *name : {"actionPrint", "actionSave", "actionFind"})
        action(QString::fromLatin1(name))->setEnabled(pages);
    // Export is a tool button rather than an action, so it is looked up separately.
    findChild<QToolButton *>(QStringLiteral("exportButton"))->setEnabled(pages);
    action(QStringLiteral("actionFirst"))->setEnabled(m_page > 0);
    action(QStringLiteral("actionPrevious"))->setEnabled(m_page > 0);
    action(QStringLiteral("actionNext"))->setEnabled(pages && m_page < pageCount() - 1);
    action(QStringLiteral("actionLast"))->setEnabled(pages && m_page < pageCount() - 1);
    const int index = m_zoomMode == ZoomMode::PageWidth ? 0 : m_zoomMode == ZoomMode::WholePage ? 1 : -1;
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    else {
        // In Percent mode the box shows no entry and displays the rounded percent as placeholder,
        // because setZoom accepts values that are not steps.
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setPlaceholderText(QStringLiteral("%1%").arg(qRound(m_percent)));
    }
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The page width and whole page follow the room the scroll area has.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Percent)
        refresh();
    return QWidget::eventFilter(watched, event);
}

bool ReportPreview::findText(const QString &text)
{
    if (text.isEmpty() || pageCount() == 0)
        return false;
    // Search starts after the last match on its page, or at the first item of the current page
    // when there is no match.
    int page = m_foundPage >= 0 ? m_foundPage : std::max(m_page, 0);
    int item = m_foundPage >= 0 ? m_found + 1 : 0;
    // Visits pageCount() + 1 pages, so after wrapping the start page is searched again from item
    // 0, covering items before the start point. For example, with 3 pages and a last match at item
    // 4 of page 1: page 1 from item 5, then pages 2 and 0, then page 1 from item 0.
    for (int visited = 0; visited <= pageCount(); ++visited) {
        const QList<ReportItem> &items = m_report.pages.at(page).items;
        for (; item < items.size(); ++item) {
            if (items.at(item).kind == ReportItem::Text && items.at(item).text.contains(text, Qt::CaseInsensitive)) {
                m_page = page;
                m_foundPage = page;
                m_found = item;
                // refresh runs before scrolling so the view already has the new page's size.
                // Matching is case-insensitive and looks only at text items.
                refresh();
                const QRectF r = items.at(item).rect;
                m_scroll->ensureVisible(pageGap + int(r.center().x() * m_pixelsPerMm),
                                        pageGap + int(r.center().y() * m_pixelsPerMm));
                return true;
            }
        }
        page = (page + 1) % pageCount();
        item = 0;
    }
    return false;
}

void ReportPreview::find()
{
    QString text = m_findText;
    if (!desktop::inputText(this, QStringLiteral("查找"), QStringLiteral("查找内容："), text) || text.isEmpty())
        return;
    // A changed text restarts from the current page; the same text continues after the last match.
    if (text != m_findText) {
        m_findText = text;
        m_foundPage = -1;
        m_found = -1;
    }
    if (!findText(text))
        desktop::information(QStringLiteral("没有找到“%1”。").arg(text));
}

QPrinter &ReportPreview::printer()
{
    if (!m_printer) {
        // Made once and kept, so choices made in page setup and the print dialog carry over to
        // later prints.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageLayout(reportPageLayout(m_report.pageSize));
        m_printer->setDocName(m_report.title);
    }
    return *m_printer;
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    desktop::execDialog(&dialog);
}

void ReportPreview::print()
{
    if (pageCount() == 0)
        return;
    QPrinter &p = printer();
    QPrintDialog dialog(&p, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setMinMax(1, pageCount());
    if (desktop::execDialog(&dialog) != QDialog::Accepted)
        return;
    int first = 0, last = pageCount() - 1;
    // The dialog counts from 1 and the report from 0: a range of 2–4 prints indexes 1 to 3. A
    // fromPage of 0 means no range was entered, so every page prints.
    if (p.printRange() == QPrinter::PageRange && p.fromPage() > 0) {
        first = p.fromPage() - 1;
        last = p.toPage() - 1;
    } else if (p.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    desktop::WaitCursor wait;
    reportErrors([&] { printReport(p, m_report, first, last); });
}

QString ReportPreview::askSavePath(const QString &caption, const QString &filter)
{
    desktop::FileRequest request;
    request.parent = this;
    request.caption = caption;
    request.directory = desktop::programFolder();
    request.filter = filter;
    QString path = desktop::saveFile(request).path;
    // Adds the filter's first suffix when the user typed none: "月报" with a PDF filter becomes
    // "月报.pdf". An empty path means the dialog was cancelled.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + firstSuffix(filter);
    return path;
}

void ReportPreview::saveReport()
{
    if (pageCount() == 0)
        return;
    const QString path = askSavePath(QStringLiteral("保存报表"), savedFilter);
    if (path.isEmpty())
        return;
    desktop::WaitCursor wait;
    reportErrors([&] { m_report.save(path); });
}

void ReportPreview::openReport()
{
    desktop::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("打开报表");
    request.directory = desktop::programFolder();
    request.filter = savedFilter;
    const QString path = desktop::openFile(request).path;
    if (path.isEmpty())
        return;
    PreparedReport loaded;
    // Loads into a local first, so a failed load leaves the shown report untouched.
    if (!reportErrors([&] { loaded = PreparedReport::load(path); }))
        return;
    // Set before setReport, whose clamp would otherwise keep the old page; an empty report still
    // ends at -1.
    m_page = 0;
    setReport(loaded);
}

void ReportPreview::exportReport(int index)
{
    const QList<ReportExporter> exporters = reportExporters();
    if (pageCount() == 0 || index < 0 || index >= exporters.size())
        return;
    const ReportExporter &exporter = exporters.at(index);
    const QString path = askSavePath(QStringLiteral("导出为%1").arg(exporter.caption), exporter.filter);
    if (path.isEmpty())
        return;
    QString note;
    const bool written = reportErrors([&] {
        // The wait cursor lives only inside the lambda, so it is gone before any note is shown.
        desktop::WaitCursor wait;
        note = exporter.write(m_report, path);
    });
    // The exporter's note is shown only when the write succeeded and the note is not empty.
    if (written && !note.isEmpty())
        desktop::warning(note, QStringLiteral("提示"));
}
