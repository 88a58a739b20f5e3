/*
 * Runs the batch fee screen. A search fills the document list (qyskhz) and the five caption and
 * total pairs in sb1. Clicking a document loads its lines (qyskcx). The menus and buttons pay,
 * print, label, edit or delete the listed or ticked rows. Each action first calls postPending on
 * the grid it reads, so the data it uses includes the grid's pending edit. Errors go through
 * reportErrors, and its bool result decides whether the next step (refresh, preview) runs. Payment
 * and bulk deletion rerun the whole search, while a line change or single deletion reshows only
 * the document in m_currentDocNo.
 */
#include "sfgl.h"

#include "feedocs.h"
#include "feescreen.h"
#include "feeprint.h"
#include "sfts.h"
#include "xgsfmx.h"

#include "data/dbhouse.h"
#include "data/global.h"
#include "screens/daterange.h"
#include "platform/desktop/errors.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportdesigner.h"
#include "platform/text/money.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>

TFormsfgl::TFormsfgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    // The frame loses its min/max and close buttons, so the screen is closed only through BitBtn5,
    // which calls close().
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));

    // The menus must be built first: the connects below use MenuItem1 to N5 as senders, and those
    // pointers exist only after addMenus.
    addMenus();
    addStatusPanels();
    setUpLists();
    // m_dates must exist before FormShow, which sets the default 30-day range through it.
    m_dates = new DateRange(this, Edit1, BitBtn3, Edit2, BitBtn6);
    closeOnClose(m_data->qyskcx);
    closeOnClose(m_data->qyskhz);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsfgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormsfgl::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormsfgl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormsfgl::BitBtn5Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormsfgl::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TFormsfgl::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TFormsfgl::BitBtn9Click);
    connect(bitpl, &QPushButton::clicked, this, &TFormsfgl::bitplClick);
    connect(bitplxz, &QPushButton::clicked, this, &TFormsfgl::bitplxzClick);
    connect(cbxz, &QCheckBox::clicked, this, &TFormsfgl::cbxzClick);
    connect(dbgrid2, &ListGrid::cellClicked, this, &TFormsfgl::dbgrid2CellClick);
    connect(dbgrid2, &ListGrid::exited, this, &TFormsfgl::dbgrid2Exit);
    connect(dbgrid1, &ListGrid::cellClicked, this, &TFormsfgl::dbgrid1CellClick);
    connect(dbgrid1, &ListGrid::exited, this, &TFormsfgl::dbgrid1Exit);
    connect(dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormsfgl::dbgrid1DblClick);
    // customContextMenuRequested gives the position in viewport coordinates, so it is mapped from
    // dbgrid1's viewport to global coordinates before PopupMenu1 opens there.
    connect(dbgrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(dbgrid1->viewport()->mapToGlobal(pos)); });
    connect(MenuItem1, &QAction::triggered, this, &TFormsfgl::MenuItem1Click);
    connect(MenuItem2, &QAction::triggered, this, &TFormsfgl::MenuItem2Click);
    connect(MenuItem3, &QAction::triggered, this, &TFormsfgl::MenuItem3Click);
    connect(MenuItem4, &QAction::triggered, this, &TFormsfgl::MenuItem4Click);
    connect(N2, &QAction::triggered, this, &TFormsfgl::N2Click);
    connect(N3, &QAction::triggered, this, &TFormsfgl::N3Click);
    connect(N5, &QAction::triggered, this, &TFormsfgl::N5Click);
}

void TFormsfgl::addMenus()
{
    // Each action gets an objectName matching the member it is stored in, the same names the
    // header lists.
    const auto action = [this](QMenu *menu, const char *name, const QString &text) {
        auto *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    pop1 = new QMenu(this);
    pop1->setObjectName(QStringLiteral("pop1"));
    MenuItem1 = action(pop1, "MenuItem1", QStringLiteral("查询出来的记录全部收费"));
    MenuItem2 = action(pop1, "MenuItem2", QStringLiteral("钩选的记录收费"));
    pop2 = new QMenu(this);
    pop2->setObjectName(QStringLiteral("pop2"));
    MenuItem3 = action(pop2, "MenuItem3", QStringLiteral("查询出来的记录全部打印"));
    MenuItem4 = action(pop2, "MenuItem4", QStringLiteral("钩选的记录打印"));
    // Separators are QActions too, so N1 and N4 are kept like the other items.
    N1 = pop2->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    N2 = action(pop2, "N2", QStringLiteral("报表设计"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N3 = action(PopupMenu1, "N3", QStringLiteral("删除一条记录"));
    N4 = PopupMenu1->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    N5 = action(PopupMenu1, "N5", QStringLiteral("修改一条记录"));
}

void TFormsfgl::addStatusPanels()
{
    const QStringList captions = feescreen::totalCaptions();
    // Even places hold a caption and odd places hold the amount of the caption before them. For
    // example, i=4 shows captions[2] and i=5 stays empty until showTotals writes that total.
    // captions needs at least five entries.
    for (int i = 0; i < 10; ++i) {
        auto *panel = new QLabel(i % 2 ? QString() : captions[i / 2], sb1);
        panel->setObjectName(QStringLiteral("sb1Panel%1").arg(i));
        // Captions as wide as their text, amounts wide enough for a total; all ten fit the
        // screen in a 1024×768 main window.
        if (i % 2)
            panel->setMinimumWidth(64);
        panel->setContentsMargins(4, 0, 4, 0);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        sb1->addWidget(panel);
        m_panels << panel;
    }
    sb1->setSizeGripEnabled(false);
}

void TFormsfgl::setUpLists()
{
    feedocs::prepareLists(*m_data);
    feescreen::reportHeaderRefusals(*m_data);
    feescreen::makeEditable(dbgrid2);
    feescreen::makeEditable(dbgrid1);
    // This screen's lists tick their rows and give the wide columns room.
    const QList<GridColumn> widths = {{"sfxz", {}, 40}, {"djh", {}, 120}, {"drq", {}, 90}, {"sfrq", {}, 90}};
    // dbgrid2 gets a 40-wide tick column sfxz ahead of the document columns. widths pairs field
    // names with widths that adjusted applies to the shared column lists, and dbgrid1 also gets
    // xmmc at 140.
    dbgrid2->setColumns(m_data->qyskhz, QList<GridColumn>{{"sfxz", "选择", 40}}
                                            + feescreen::adjusted(feescreen::documentColumns(), widths));
    dbgrid2->setRowSelect(false);
    dbgrid1->setColumns(m_data->qyskcx,
                        feescreen::adjusted(feescreen::lineColumns(), widths + QList<GridColumn>{{"xmmc", {}, 140}}));
    // Without CustomContextMenu, dbgrid1 would not emit customContextMenuRequested, and PopupMenu1
    // would never open.
    dbgrid1->setContextMenuPolicy(Qt::CustomContextMenu);
}

feescreen::SearchFields TFormsfgl::searchFields() const
{
    // Positional brace initialisation: the widgets must follow SearchFields' member order. rrball,
    // the "all" choice, is not passed.
    return {Edit1, Edit2, cbxxmc, cbnjmc, cbbjmc, cbxq, rrbyf, rrbwf};
}

QString TFormsfgl::statusText(int panel) const
{
    // An index outside 0..m_panels.size()-1 gives an empty string instead of indexing past the
    // list.
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void TFormsfgl::FormShow()
{
    // Reconnects before fillFilters and the first search, both of which read from the server.
    if (!m_data->isMainConnected())
        m_data->ReconnectServer();
    feescreen::fillFilters(*m_data, searchFields());
    // The screen opens on the last 30 days, and BitBtn1Click runs the first search, so the lists
    // and totals are filled on show.
    m_dates->setLastDays(30);
    BitBtn1Click();
}

void TFormsfgl::BitBtn1Click()
{
    // searchFields does not carry Edit3, so the student text is added to the search here.
    feedocs::Search search = feescreen::search(searchFields());
    search.student = Edit3->text();
    // showTotals runs only if feedocs::search returns; if the search fails, the panels keep their
    // previous totals.
    reportErrors([&] { feescreen::showTotals(m_panels, feedocs::search(*m_data, search)); });
}

void TFormsfgl::BitBtn2Click()
{
    // pop1 opens at the mouse position, not anchored to the button.
    pop1->popup(QCursor::pos());
}

void TFormsfgl::BitBtn3Click()
{
    m_dates->pickFrom();
}

void TFormsfgl::BitBtn4Click()
{
    // An empty document list exports nothing.
    if (hasRows(m_data->qyskhz))
        ExportGridToXls(m_data->qyskhz, dbgrid2);
}

void TFormsfgl::BitBtn5Click()
{
    close();
}

void TFormsfgl::BitBtn6Click()
{
    m_dates->pickTo();
}

void TFormsfgl::BitBtn7Click()
{
    pop2->popup(QCursor::pos());
}

void TFormsfgl::BitBtn8Click()
{
    if (hasRows(m_data->qyskcx))
        ExportGridToXls(m_data->qyskcx, dbgrid1);
}

void TFormsfgl::cbxzClick()
{
    if (!hasRows(m_data->qyskhz))
        return;
    dbgrid2->postPending();
    // The check box's new state drives ticking or unticking of every listed document.
    reportErrors([this] { feedocs::selectAll(*m_data, cbxz->isChecked()); });
}

void TFormsfgl::dbgrid2CellClick()
{
    if (!hasRows(m_data->qyskhz))
        return;
    // Saved before documentClicked, so a later line change or deletion reshows this document even
    // if the header list moves.
    m_currentDocNo = m_data->qyskhz->text(QStringLiteral("djh"));
    dbgrid2->postPending();
    reportErrors([this] { feedocs::documentClicked(*m_data); });
}

void TFormsfgl::dbgrid2Exit()
{
    if (hasRows(m_data->qyskhz))
        dbgrid2->postPending();
}

void TFormsfgl::dbgrid1CellClick()
{
    if (hasRows(m_data->qyskcx))
        dbgrid1->postPending();
}

void TFormsfgl::dbgrid1Exit()
{
    if (hasRows(m_data->qyskcx))
        dbgrid1->postPending();
}

void TFormsfgl::dbgrid1DblClick()
{
    // A double-click leaves the class alone; only N5 from the context menu also edits it.
    editLine(false);
}

void TFormsfgl::N5Click()
{
    editLine(true);
}

void TFormsfgl::editLine(bool withClass)
{
    if (!hasRows(m_data->qyskcx))
        return;
    dbgrid1->postPending();
    // The header's current row supplies school, grade and class, and the fee items offered are
    // those of that class.
    const Dataset *header = m_data->qyskhz;
    const Dataset *line = m_data->qyskcx;
    QStringList items;
    std::optional<QStringList> classes;
    // Both lookups share one reportErrors, so if either fails no dialog opens. Without withClass,
    // classes stays nullopt, and setLine then leaves cbbjmc untouched.
    const bool filled = reportErrors([&] {
        if (withClass)
            classes = feedocs::lookupList(*m_data, QStringLiteral("班级名称"));
        items = feedocs::classItems(*m_data, header->text(QStringLiteral("xxmc")), header->text(QStringLiteral("njmc")),
                                    header->text(QStringLiteral("bjmc")));
    });
    if (!filled)
        return;
    TFormxgsfmx form(*m_data, this);
    // The shown line is a snapshot of the current row, and the dialog hands it back in
    // change.shown.
    form.setLine(feedocs::shownLine(*line, line->currentRow()), items, classes);
    if (desktop::execDialog(&form) != QDialog::Accepted)
        return;

    feedocs::LineChange change = form.change();
    // change() cannot know which menu opened the dialog, so the mode is set here.
    change.withClass = withClass;
    const qint64 iid = line->field(QStringLiteral("iid")).toLongLong();
    // The line's own document, whatever row the header list was moved to since.
    const QString djh = line->text(QStringLiteral("djh"));
    writeLine([&] { feedocs::saveLine(*m_data, iid, djh, change); });
}

void TFormsfgl::writeLine(const std::function<void()> &write)
{
    // A line another desk changed or deleted meanwhile is refused: the lists then show it
    // as it now is.
    bool stale = false;
    const bool written = reportErrors([&] {
        // A refusal is only marked and then rethrown, so reportErrors still reports it and returns
        // false.
        try {
            write();
        } catch (const feedocs::Refused &) {
            stale = true;
            throw;
        }
    });
    // After a save or a refusal, the remembered document is shown again. Any other error leaves
    // the lists as they were: written and stale both false means no reshow.
    if (written || stale)
        reportErrors([this] { feedocs::showDocumentAgain(*m_data, m_currentDocNo); });
}

void TFormsfgl::N3Click()
{
    if (!hasRows(m_data->qyskcx))
        return;
    // Nothing is read or deleted until the user confirms.
    if (!desktop::ask(QStringLiteral("您确定要删你选择的这条记录吗？")))
        return;
    const Dataset *line = m_data->qyskcx;
    const qint64 iid = line->field(QStringLiteral("iid")).toLongLong();
    const QString djh = line->text(QStringLiteral("djh"));
    // The row as shown goes along with iid and djh, so deleteLine can compare it with what is
    // stored.
    const feedocs::ShownLine shown = feedocs::shownLine(*line, line->currentRow());
    writeLine([&] { feedocs::deleteLine(*m_data, iid, djh, shown); });
}

void TFormsfgl::BitBtn9Click()
{
    if (!hasRows(m_data->qyskhz))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的所有记录吗？")))
        return;
    // The ticks in dbgrid2 must be posted before deleteTicked reads them.
    dbgrid2->postPending();
    // On failure the search is not rerun and no success message appears.
    if (!reportErrors([this] { feedocs::deleteTicked(*m_data); }))
        return;
    BitBtn1Click();
    desktop::message(QStringLiteral("删除成功！"));
}

void TFormsfgl::MenuItem1Click()
{
    pay(false);
}

void TFormsfgl::MenuItem2Click()
{
    pay(true);
}

void TFormsfgl::pay(bool tickedOnly)
{
    if (!hasRows(m_data->qyskhz))
        return;
    dbgrid2->postPending();
    {
        TFormsfts form(*m_data, this);
        if (desktop::execDialog(&form) == QDialog::Accepted) {
            const feedocs::Payment payment = form.payment();
            // The range is set again at every step because the total is only known to the payment
            // run. repaint paints at once, since the run does not return to the event loop.
            const auto progress = [this](int step, int total) {
                pg1->setRange(0, total);
                pg1->setValue(step);
                pg1->repaint();
            };
            desktop::WaitCursor wait;
            reportErrors([&] {
                if (tickedOnly)
                    feedocs::payTicked(*m_data, payment, progress);
                else
                    feedocs::payAll(*m_data, payment, progress);
            });
            // The bar is reset whether the run succeeded or failed.
            pg1->setValue(0);
        }
    }
    BitBtn1Click();
}

// The screen's report component `rmkdst`, made on first use over the print tables. The fee
// template is loaded at every use, so a template changed in the designer prints next time.
static Report &feeReport(TFormsfgl *form, Tdbhouse &data)
{
    // Only direct children are searched, which is where the report made below is parented.
    auto *report = form->findChild<Report *>(QStringLiteral("rmkdst"), Qt::FindDirectChildrenOnly);
    if (!report) {
        report = new Report(form);
        report->setObjectName(QStringLiteral("rmkdst"));
        addPrintTableLinks(*report, data.qkh, data.qdd, data.qkdst, data.localConnectionName());
    }
    report->loadFromFile(desktop::programFolder() + QStringLiteral("/report/sdg.rmf"));
    return *report;
}

static void printListed(TFormsfgl *form, Tdbhouse &data, feeprint::Lines which)
{
    const QList<feeprint::Document> documents = feeprint::listedDocuments(*data.qyskhz);
    bool filled = false;
    {
        desktop::WaitCursor wait;
        filled = reportErrors([&] { feeprint::fillPrintTables(data, documents, which, *GlobalSettings); });
    }
    // No preview opens when filling the print tables failed.
    if (filled)
        feeReport(form, data).showPreview(form);
}

static void labelListed(Tdbhouse &data, feeprint::Lines which)
{
    QStringList numbers;
    // Only the document numbers are passed to labelling; `which` chooses all lines or only the
    // ticked ones.
    for (const feeprint::Document &document : feeprint::listedDocuments(*data.qyskhz))
        numbers << document.djh;
    reportErrors([&] { feeprint::labelPrintGroups(data, numbers, which, GlobalSettings->strdyhs); });
}

void TFormsfgl::MenuItem3Click()
{
    if (!hasRows(m_data->qyskhz))
        return;
    dbgrid2->postPending();
    // dbgrid1 is posted only when it has rows, as in the other guarded calls.
    if (hasRows(m_data->qyskcx))
        dbgrid1->postPending();
    printListed(this, *m_data, feeprint::Lines::All);
}

void TFormsfgl::MenuItem4Click()
{
    if (!hasRows(m_data->qyskhz))
        return;
    dbgrid2->postPending();
    if (hasRows(m_data->qyskcx))
        dbgrid1->postPending();
    printListed(this, *m_data, feeprint::Lines::Ticked);
}

void TFormsfgl::N2Click()
{
    // Modal as the screen's other dialogs: nothing behind the designer takes input meanwhile.
    ReportDesigner *designer = feeReport(this, *m_data).design(this);
    // A visible window's modality cannot be changed, so the designer is hidden, made
    // application-modal and shown again.
    designer->hide();
    designer->setWindowModality(Qt::ApplicationModal);
    designer->show();
}

void TFormsfgl::bitplClick()
{
    // An empty document list prints no labels.
    if (hasRows(m_data->qyskhz))
        labelListed(*m_data, feeprint::Lines::All);
}

void TFormsfgl::bitplxzClick()
{
    if (hasRows(m_data->qyskhz))
        labelListed(*m_data, feeprint::Lines::Ticked);
}
