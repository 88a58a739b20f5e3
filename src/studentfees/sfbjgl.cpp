/*
 * Drives the arrears screen. A search fills the document list (qyskhz) and puts its totals in the
 * status bar. The current document's lines (qyskcx) and repayments (qhkmxcx) open below it. A new
 * repayment is entered in the TFormxzhk dialog, filled from the current document row and the
 * ticked lines, and the repayment shown can be reversed. m_currentDocNo is set only by a click in
 * the document list, and after a repayment or a reversal the list is re-run and returns to that
 * document.
 */
#include "sfbjgl.h"

#include "feedocs.h"
#include "feescreen.h"
#include "repayments.h"
#include "xzhk.h"

#include "data/dbhouse.h"
#include "screens/daterange.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "common/docno.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"

#include <QLabel>
#include <QStatusBar>

namespace {

// Built on the first call only (function-local static), so every call returns the same list.
const QList<GridColumn> &repaymentColumns()
{
    static const QList<GridColumn> columns = {{"zddh", "自动单号"}, {"qkdh", "单据号"},   {"xsbh", "学生编号"},
                                              {"xsxm", "学生姓名"}, {"lxdh", "联系电话"}, {"zy", "摘要"},
                                              {"hkje", "还款金额"}, {"djrq", "日期"},     {"czy", "操作员"}};
    return columns;
}

} // namespace

TFormsfbjgl::TFormsfbjgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);

    // Each caption adds two labels, caption then amount, so totals sit at odd indexes: five
    // captions give ten panels, and panelText(1) is the first total.
    for (const QString &caption : feescreen::totalCaptions()) {
        m_panels << new QLabel(caption, sb1) << new QLabel(QStringLiteral("0"), sb1);
        sb1->addWidget(m_panels[m_panels.size() - 2]);
        sb1->addWidget(m_panels.last(), 1);
    }

    // No document ticks here: a repayment goes by the lines ticked.
    feedocs::prepareLists(*m_data, feedocs::Ticks::Lines);
    feescreen::reportHeaderRefusals(*m_data);
    feescreen::makeEditable(dbgrid2);
    feescreen::makeEditable(dbgrid1);
    dbgrid2->setColumns(m_data->qyskhz, feescreen::documentColumns());
    dbgrid2->setRowSelect(false);
    // The line grid uses the shared line columns with the captions of ysfje and wsfje given here.
    dbgrid1->setColumns(m_data->qyskcx, feescreen::adjusted(feescreen::lineColumns(),
                                                            {{"ysfje", "已交费金额"}, {"wsfje", "未交费金额"}}));

    DBGrid13->setColumns(m_data->qhkmxcx, repaymentColumns());
    DBGrid13->setTitlesCentred(true);
    DBGrid13->setRowNumbers(false);
    DBGrid13->setTitleSort(false);

    m_dates = new DateRange(this, Edit1, BitBtn3, Edit2, BitBtn6);
    closeOnClose(m_data->qyskhz);
    closeOnClose(m_data->qyskcx);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsfbjgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormsfbjgl::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormsfbjgl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormsfbjgl::BitBtn5Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormsfbjgl::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TFormsfbjgl::BitBtn8Click);
    connect(dbgrid2, &ListGrid::cellClicked, this, &TFormsfbjgl::dbgrid2CellClick);
    connect(dbgrid1, &ListGrid::cellClicked, this, &TFormsfbjgl::dbgrid1CellClick);
    connect(dbgrid1, &ListGrid::exited, this, &TFormsfbjgl::dbgrid1Exit);
}

feescreen::SearchFields TFormsfbjgl::searchFields() const
{
    return {Edit1, Edit2, cbxxmc, cbnjmc, cbbjmc, cbxq, rrbyf, rrbwf};
}

QString TFormsfbjgl::panelText(int panel) const
{
    // An index outside the panels gives an empty text.
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void TFormsfbjgl::FormShow()
{
    feescreen::fillFilters(*m_data, searchFields());
    // The screen opens searched over the last 30 days, so it is filled without a click.
    m_dates->setLastDays(30);
    BitBtn1Click();
}

void TFormsfbjgl::BitBtn1Click()
{
    const feedocs::Search search = feescreen::search(searchFields());
    reportErrors([&] {
        feescreen::showTotals(m_panels, repayments::openDocuments(*m_data, search));
        // Shows the lines of whatever row is current after the search, with the unpaid ones
        // ticked; m_currentDocNo is left as it was.
        showDocument(m_data->qyskhz->text(QStringLiteral("djh")), true);
    });
}

void TFormsfbjgl::showDocument(const QString &djh, bool tick)
{
    // An empty list has no document whose lines could be ticked.
    if (tick && hasRows(m_data->qyskhz))
        repayments::tickUnpaidLines(*m_data, djh);
    repayments::openLinesAndRepayments(*m_data, djh);
}

void TFormsfbjgl::dbgrid2CellClick()
{
    const Dataset *documents = m_data->qyskhz;
    if (!hasRows(documents))
        return;
    // Kept before the lines open so that returnToCurrentDocument can come back to this document
    // after a repayment.
    m_currentDocNo = documents->text(QStringLiteral("djh"));
    reportErrors([this] { showDocument(m_currentDocNo, true); });
}

void TFormsfbjgl::dbgrid1CellClick()
{
    // Posts a tick still being edited, so that the dataset holds it; leaving the grid does the
    // same.
    if (hasRows(m_data->qyskcx))
        dbgrid1->postPending();
}

void TFormsfbjgl::dbgrid1Exit()
{
    dbgrid1CellClick();
}

void TFormsfbjgl::returnToCurrentDocument()
{
    // Only sql::Error is swallowed here; anything else thrown still reaches the caller.
    try {
        repayments::reopenDocumentsAtCurrent(*m_data, m_currentDocNo);
    } catch (const sql::Error &) {
        // The list stays as the database left it; the repayment itself is stored.
    }
}

void TFormsfbjgl::BitBtn2Click()
{
    Dataset *documents = m_data->qyskhz;
    if (!hasRows(documents))
        return;
    // A zero or negative outstanding amount is refused with a message before anything is posted.
    if (!(documents->number(QStringLiteral("zwsfje")) > 0)) {
        desktop::message(QStringLiteral("此记录没有欠款，不用补交！"));
        return;
    }
    // The pending tick is posted first, so the sum and the ids below include it.
    dbgrid1->postPending();
    Dataset *lines = m_data->qyskcx;
    const QString current = documents->text(QStringLiteral("djh"));
    // Every open line must belong to the current document row. If the row was moved without a
    // click, the list still holds the previous document's lines and the repayment is refused. A
    // closed or empty list passes.
    for (int row = 0; lines->isOpen() && row < lines->count(); ++row) {
        if (sql::toText(lines->value(row, QStringLiteral("djh"))) != current) {
            desktop::message(repayments::linesOfAnotherDocumentMessage());
            return;
        }
    }
    // With the line list closed, the amount is 0 and no line ids are handed to the form.
    const double amount = lines->isOpen() ? repayments::tickedOutstanding(*lines) : 0.0;
    const QList<qint64> lineIds = lines->isOpen() ? repayments::tickedLineIds(*lines) : QList<qint64>();
    if (lines->isOpen() && !lines->isEmpty())
        lines->setCurrentRow(0);
    const QString djh = documents->text(QStringLiteral("djh"));

    TFormxzhk form(*m_data, this);
    form.Edit1->setText(djh);
    form.Edit2->setText(documents->text(QStringLiteral("xsxm")));
    form.Edit12->setText(money::text(documents->number(QStringLiteral("zyhhje"))));
    form.Edit4->setText(money::text(documents->number(QStringLiteral("zwsfje"))));
    form.Edit5->setText(money::text(documents->number(QStringLiteral("zysfje"))));
    form.Edit11->setText(documents->text(QStringLiteral("lxdh")));
    form.Edit3->setText(documents->text(QStringLiteral("xsbh")));
    form.Edit8->clear();
    form.Edit10->setText(fieldvalue::dateText(desktop::today()));
    // When no repayment number can be had, the error is reported and the dialog is not shown.
    if (!reportErrors([&] { form.Edit6->setText(NextRepaymentDocNo(*m_data)); }))
        return;
    form.Edit9->setText(money::text(amount));
    form.setLines(lineIds);
    desktop::execDialog(&form);

    // Runs whatever the dialog returned. The lines reopen without ticking, so paid lines show
    // their new state, and then the list goes back to the last clicked document.
    reportErrors([&] { showDocument(djh, false); });
    returnToCurrentDocument();
}

void TFormsfbjgl::BitBtn8Click()
{
    Dataset *records = m_data->qhkmxcx;
    if (!hasRows(records))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除您选择的这条记录吗？")))
        return;
    const qint64 iid = records->field(QStringLiteral("iid")).toLongLong();
    repayments::Reversal reversal;
    // A Refused reversal or a database error is reported over this screen and nothing further
    // happens.
    if (!reportErrors([&] { reversal = repayments::reverse(*m_data, iid); }, this))
        return;
    // A record that is gone is reported as reversed at another desk. A reversal whose lines gave
    // back less than its amount shows both amounts.
    if (!reversal.done)
        desktop::message(repayments::reversedElsewhereMessage());
    else if (reversal.gaveBackLess())
        desktop::message(repayments::shortReversalMessage(reversal));
    returnToCurrentDocument();
    // Re-reads the repayment list after the document list has been reopened, so the reversed
    // record disappears from it.
    reportErrors([records] { records->requery(); });
}

void TFormsfbjgl::BitBtn7Click()
{
    if (hasRows(m_data->qyskhz))
        ExportGridToXls(m_data->qyskhz, dbgrid2);
}

void TFormsfbjgl::BitBtn4Click()
{
    if (hasRows(m_data->qyskcx))
        ExportGridToXls(m_data->qyskcx, dbgrid1);
}

void TFormsfbjgl::BitBtn5Click()
{
    close();
}

void TFormsfbjgl::BitBtn3Click()
{
    m_dates->pickFrom();
}

void TFormsfbjgl::BitBtn6Click()
{
    m_dates->pickTo();
}
