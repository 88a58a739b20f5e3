/*
 * Holds one report's template text, its parsed template, its file name and its data links, and
 * opens the preview and designer windows over them. Loading parses the text before storing it, so
 * a template that does not read leaves the previous one in place. showPreview builds the pages
 * with prepareReport and hands them to a new preview. design opens a designer whose saved signal
 * reloads the saved text into this report. Both windows go through showReportWindow, which uses an
 * installed host if there is one, else makes a top-level window sized and centred on the parent's
 * screen.
 */
#include "report.h"

#include "reportdesigner.h"
#include "reportpreview.h"

#include "platform/desktop/errors.h"

#include <QFile>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace {

// A function-local static, built on first use; setReportWindowHost replaces it and
// showReportWindow reads it.
ReportWindowHost &windowHost()
{
    static ReportWindowHost host;
    return host;
}

// 1000x760 where the screen has room, else as much as it has once the title bar and frame
// are taken off (on a 1024x768 desktop they would push the window's bottom off the screen),
// centred on the screen's free area.
void placeOnScreen(QWidget *window, QWidget *parent)
{
    // With no parent the primary screen is used; if there is no screen at all, only the size is
    // set.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(1000, 760);
        return;
    }
    // Allowance for the title bar and frame. The client size is capped by the free area minus
    // this, then the outer size is centred. Example: a 1024x768 free area at the origin caps the
    // client at 1016x732, giving 1000x732; the outer size is 1008x768, so the window is moved to
    // x=8, y=0.
    const QMargins frame(4, 32, 4, 4);
    const QRect room = screen->availableGeometry();
    const QSize size = QSize(1000, 760).boundedTo(room.size().shrunkBy(frame));
    window->resize(size);
    const QSize outer = size.grownBy(frame);
    window->move(room.x() + (room.width() - outer.width()) / 2, room.y() + (room.height() - outer.height()) / 2);
}

} // namespace

// m_text is declared before m_template, so it is set first and the template parses it; a new
// report starts from the empty template.
Report::Report(QObject *parent)
    : QObject(parent)
    , m_text(emptyTemplateText())
    , m_template(ReportTemplate::parse(m_text))
{}

Report::~Report() = default;

QString Report::emptyTemplateText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<report paper=\"A4\" orientation=\"portrait\" margins=\"15 12 15 12\" font=\"宋体\" "
                          "size=\"10\">\n"
                          "</report>\n");
}

bool Report::loadFromFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file returns false with no message and leaves everything as it was.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    // Drops a leading byte-order mark so the text starts at the XML declaration.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // The parse error is rethrown with the file path added, so the reported message names the
    // file. The file name is updated only when the load succeeded.
    const bool loaded = reportErrors([&] {
        try {
            loadFromText(text);
        } catch (const ReportError &e) {
            throw ReportError(QStringLiteral("报表模板 %1 有误：%2").arg(path, e.message()));
        }
    });
    if (loaded)
        m_fileName = path;
    return loaded;
}

void Report::loadFromText(const QString &text)
{
    // Parsing comes before the assignment: if parse throws, neither the template nor the text
    // changes.
    m_template = ReportTemplate::parse(text);
    m_text = text;
}

void Report::addDataLink(const ReportDataLink &link)
{
    // Matches by name; a match is overwritten in place, so each name appears once and keeps its
    // position.
    for (ReportDataLink &l : m_links) {
        if (l.name == link.name) {
            l = link;
            return;
        }
    }
    m_links << link;
}

void Report::prepare()
{
    m_prepared = prepareReport(m_template, m_links);
}

ReportPreview *Report::showPreview(QWidget *parent)
{
    // A failure to prepare goes through reportErrors, and no window is created.
    if (!reportErrors([this] { prepare(); }))
        return nullptr;
    auto *preview = new ReportPreview(m_prepared);
    showReportWindow(preview, parent);
    return preview;
}

ReportDesigner *Report::design(QWidget *parent)
{
    auto *designer = new ReportDesigner(m_text, m_fileName, m_links);
    // The report is the context object, so the connection ends when the report is destroyed. A
    // save reloads the saved text and takes the saved path as the file name.
    connect(designer, &ReportDesigner::saved, this, [this](const QString &path, const QString &text) {
        try {
            loadFromText(text);
            m_fileName = path;
        } catch (const ReportError &) {
            // The designer saves only a template that reads.
        }
    });
    showReportWindow(designer, parent);
    return designer;
}

void setReportWindowHost(ReportWindowHost host)
{
    windowHost() = std::move(host);
}

void showReportWindow(QWidget *window, QWidget *parent)
{
    // Set before the host or the default path runs, so the window deletes itself on close either
    // way.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (windowHost()) {
        windowHost()(window, parent);
        return;
    }
    // Parenting to the parent's top-level window with Qt::Window keeps it a separate window
    // stacked over that one.
    window->setParent(parent ? parent->window() : nullptr, Qt::Window);
    placeOnScreen(window, parent);
    window->show();
    window->raise();
    window->activateWindow();
}

void closeReportWindow(QWidget *window)
{
    // A window placed in an MDI area sits inside a QMdiSubWindow, so the frame is closed to remove
    // the whole subwindow.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->close();
    else
        window->close();
}
