/*
 * Edits template text in a plain-text editor beside an embedded preview that is rebuilt from the
 * current text and the data links given at construction. Each edit restarts a 400 ms single-shot
 * timer, so refresh runs once typing pauses. refresh parses and prepares, then shows the pages and
 * the page count, or the error in red in the status line. Saving parses the text again, writes the
 * file, clears the document's modified flag and emits saved with the path and text. The modified
 * flag drives both the window title and the prompt on close.
 */
#include "reportdesigner.h"

#include "report.h"
#include "reportpreview.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

ReportDesigner::ReportDesigner(const QString &text, const QString &fileName, const QList<ReportDataLink> &links,
                               QWidget *parent)
    : QWidget(parent)
    , m_fileName(fileName)
    , m_links(links)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolbar);
    // WidgetWithChildrenShortcut makes Save and Refresh fire only while focus is inside this
    // designer, not from other windows.
    QAction *saveAction = toolbar->addAction(QStringLiteral("保存"), this, &ReportDesigner::save);
    saveAction->setObjectName(QStringLiteral("actionSave"));
    saveAction->setShortcut(QKeySequence::Save);
    saveAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    toolbar->addAction(QStringLiteral("另存为"), this, &ReportDesigner::saveAs)
        ->setObjectName(QStringLiteral("actionSaveAs"));
    QAction *refreshAction = toolbar->addAction(QStringLiteral("刷新预览"), this, &ReportDesigner::refresh);
    refreshAction->setObjectName(QStringLiteral("actionRefresh"));
    refreshAction->setShortcut(QKeySequence::Refresh);
    refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Goes through closeReportWindow so that an MDI frame, when there is one, closes together with
    // the designer.
    toolbar->addAction(QStringLiteral("关闭"), this, [this] { closeReportWindow(this); })
        ->setObjectName(QStringLiteral("actionClose"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_editor = new QPlainTextEdit(splitter);
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The fixed-pitch system font, switched to a CJK monospace family when that family is
    // installed.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans Mono CJK SC")))
        mono.setFamily(QStringLiteral("Noto Sans Mono CJK SC"));
    m_editor->setFont(mono);
    // Set before textChanged is connected below, so the initial text does not start the timer.
    m_editor->setPlainText(text);
    // Starts empty and is filled by the refresh at the end of the constructor. Its open and close
    // actions are hidden, leaving closing to the designer's own toolbar.
    m_preview = new ReportPreview(PreparedReport(), splitter);
    m_preview->action(QStringLiteral("actionOpen"))->setVisible(false);
    m_preview->action(QStringLiteral("actionClose"))->setVisible(false);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({480, 620});
    layout->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setContentsMargins(6, 3, 6, 3);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &ReportDesigner::refresh);
    // Each change restarts the single-shot timer, so a burst of typing gives one refresh 400 ms
    // after the last keystroke.
    connect(m_editor, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &ReportDesigner::updateTitle);

    // The first preview and title are built here, because nothing has started the timer yet.
    refresh();
    updateTitle();
}

QSize ReportDesigner::sizeHint() const
{
    return {760, 560};
}

QString ReportDesigner::text() const
{
    return m_editor->toPlainText();
}

void ReportDesigner::setText(const QString &text)
{
    m_editor->setPlainText(text);
    // Marked modified because the text did not come from the file, so the title shows the star and
    // closing asks whether to save.
    m_editor->document()->setModified(true);
    refresh();
}

bool ReportDesigner::isModified() const
{
    return m_editor->document()->isModified();
}

void ReportDesigner::refresh()
{
    // Stops any pending timer so that a manual refresh is not followed by a redundant one.
    m_timer->stop();
    try {
        // Parsed and prepared into locals: on a ReportError nothing after this runs, so the
        // preview keeps its previous pages and only the status line changes.
        const ReportTemplate t = ReportTemplate::parse(text());
        const PreparedReport prepared = prepareReport(t, m_links);
        m_problem.clear();
        m_preview->setReport(prepared);
        m_status->setStyleSheet(QString());
        m_status->setText(QStringLiteral("共 %1 页").arg(prepared.pageCount()));
    } catch (const ReportError &e) {
        m_problem = e.message();
        m_status->setStyleSheet(QStringLiteral("color: #b00000;"));
        m_status->setText(m_problem);
    }
}

bool ReportDesigner::save()
{
    // With no file yet, Save acts as Save As.
    if (m_fileName.isEmpty())
        return saveAs();
    return writeTo(m_fileName);
}

bool ReportDesigner::saveAs()
{
    desktop::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("保存报表模板");
    // A new template starts the dialog in the program's report folder; otherwise it starts at the
    // current file.
    request.directory = m_fileName.isEmpty() ? desktop::programFolder() + QStringLiteral("/report") : m_fileName;
    request.filter = QStringLiteral("报表模板 (*.rmf)");
    QString path = desktop::saveFile(request).path;
    if (path.isEmpty())
        return false;
    // A name without an extension gets .rmf; a name with any other extension keeps it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".rmf");
    return writeTo(path);
}

bool ReportDesigner::writeTo(const QString &path)
{
    const QString content = text();
    // The text is parsed first so a template that does not read is never written; its error is
    // rethrown with a prefix for reportErrors to show.
    const bool written = reportErrors([&] {
        try {
            ReportTemplate::parse(content);
        } catch (const ReportError &e) {
            throw ReportError(QStringLiteral("模板有误，没有保存：%1").arg(e.message()));
        }
        saveReportFile(path, content.toUtf8());
    });
    // On failure the file name, the modified flag and the title stay as they were.
    if (!written)
        return false;
    m_fileName = path;
    m_editor->document()->setModified(false);
    updateTitle();
    // Emitted after the state is updated, so a listening Report reloads exactly the text that was
    // written.
    emit saved(path, content);
    return true;
}

void ReportDesigner::updateTitle()
{
    const QString name = m_fileName.isEmpty() ? QStringLiteral("未命名") : QFileInfo(m_fileName).fileName();
    setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(name, isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::closeEvent(QCloseEvent *event)
{
    // If the user declines, the window closes without saving. If the user accepts but save fails
    // or no path is chosen, the close is ignored and the window stays open.
    if (isModified() && desktop::ask(QStringLiteral("报表模板已修改，是否保存？")) && !save()) {
        event->ignore();
        return;
    }
    event->accept();
}
