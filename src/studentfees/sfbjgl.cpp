#include "sfbjgl.h"

#include "feedocs.h"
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

using Columns = QList<GridColumn>;

const Columns &documentColumns()
{
    static const Columns columns = {{"djh", "单据号"},
                                    {"drq", "生成日期(登记)"},
                                    {"xqmc", "学期"},
                                    {"xxmc", "学校名称"},
                                    {"njmc", "年级"},
                                    {"bjmc", "班级"},
                                    {"xsbh", "学生编号"},
                                    {"xsxm", "姓名"},
                                    {"lxdh", "联系电话"},
                                    {"zdj", "总金额"},
                                    {"zyhje", "优惠金额(减免)"},
                                    {"zyhhje", "优惠后金额"},
                                    {"zysfje", "已收费金额"},
                                    {"zwsfje", "未收费金额"},
                                    {"skr", "收款人"},
                                    {"kpr", "开票人"},
                                    {"bzsm", "备注"},
                                    {"sfrq", "收费日期"}};
    return columns;
}

const Columns &lineColumns()
{
    static const Columns columns = {
        {"sfxz", "选择"},           {"djh", "单据号"},       {"drq", "生成日期(登记)"}, {"xqmc", "学期"},
        {"xxmc", "学校名称"},       {"njmc", "年级"},        {"bjmc", "班级"},          {"xsbh", "学生编号"},
        {"xsxm", "姓名"},           {"lxdh", "联系电话"},    {"xmmc", "收费项目名称"},  {"dj", "标准价"},
        {"yhje", "优惠金额(减免)"}, {"yhhje", "优惠后金额"}, {"ysfje", "已交费金额"},   {"wsfje", "未交费金额"},
        {"skr", "收款人"},          {"sfrq", "收费日期"},    {"kpr", "开票人"},         {"bzsm", "备注"}};
    return columns;
}

const Columns &repaymentColumns()
{
    static const Columns columns = {{"zddh", "自动单号"}, {"qkdh", "单据号"},   {"xsbh", "学生编号"},
                                    {"xsxm", "学生姓名"}, {"lxdh", "联系电话"}, {"zy", "摘要"},
                                    {"hkje", "还款金额"}, {"djrq", "日期"},     {"czy", "操作员"}};
    return columns;
}

void fillFilter(QComboBox *box, const QStringList &entries)
{
    box->clear();
    box->addItem(feedocs::anyEntry());
    box->addItems(entries);
    box->setEditText(feedocs::anyEntry());
}

} // namespace

TFormsfbjgl::TFormsfbjgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);

    const QStringList captions = {QStringLiteral("合计金额"), QStringLiteral("总优惠金额"),
                                  QStringLiteral("合计优惠后金额"), QStringLiteral("合计已收金额"),
                                  QStringLiteral("合计未收金额")};
    for (const QString &caption : captions) {
        m_panels << new QLabel(caption, sb1) << new QLabel(QStringLiteral("0"), sb1);
        sb1->addWidget(m_panels[m_panels.size() - 2]);
        sb1->addWidget(m_panels.last(), 1);
    }

    Dataset *documents = m_data->qyskhz;
    dbgrid2->setColumns(documents, documentColumns());
    dbgrid2->setTitlesCentred(true);
    const QStringList editable = {QStringLiteral("zyhje"),  QStringLiteral("zyhhje"), QStringLiteral("zysfje"),
                                  QStringLiteral("zwsfje"), QStringLiteral("skr"),    QStringLiteral("sfrq")};
    documents->setCheckableFields({});
    documents->setEditableFields(editable);
    // The list would show a refusal in an error box: it is shown here, in its own box and
    // with the focus on its field. The list outlives the screen: the poster keeps nothing of it.
    documents->setPoster([data = m_data](Dataset &list, int row) {
        try {
            feedocs::postHeader(*data, list, row);
        } catch (const UserError &e) {
            showError(e);
            throw;
        }
    });
    dbgrid2->setPostErrorsIgnored(true);
    dbgrid2->setReadOnly(false);
    dbgrid2->setRowSelect(false);

    Dataset *lines = m_data->qyskcx;
    dbgrid1->setColumns(lines, lineColumns());
    dbgrid1->setTitlesCentred(true);
    lines->setEditableFields({});
    lines->setCheckableFields({QStringLiteral("sfxz")});
    lines->setPoster(rowUpdater(QStringLiteral("s_sfmxb"), QStringLiteral("iid"), {QStringLiteral("sfxz")}));
    dbgrid1->setReadOnly(false);
    dbgrid1->setPostErrorsIgnored(true);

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

QString TFormsfbjgl::panelText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void TFormsfbjgl::FormShow()
{
    reportErrors([this] {
        fillFilter(cbxxmc, feedocs::lookupList(*m_data, QStringLiteral("学校名称")));
        fillFilter(cbnjmc, feedocs::lookupList(*m_data, QStringLiteral("年级名称")));
        fillFilter(cbbjmc, feedocs::lookupList(*m_data, QStringLiteral("班级名称")));
        fillFilter(cbxq, feedocs::lookupList(*m_data, QStringLiteral("学期")));
    });
    m_dates->setLastDays(30);
    BitBtn1Click();
}

void TFormsfbjgl::BitBtn1Click()
{
    repayments::DocumentSearch search;
    search.from = Edit1->text();
    search.to = Edit2->text();
    search.xxmc = cbxxmc->currentText();
    search.njmc = cbnjmc->currentText();
    search.bjmc = cbbjmc->currentText();
    search.xqmc = cbxq->currentText();
    search.state = rrbyf->isChecked()   ? feedocs::PayState::Paid
                   : rrbwf->isChecked() ? feedocs::PayState::Unpaid
                                        : feedocs::PayState::All;
    reportErrors([&] {
        const feedocs::Totals totals = repayments::openDocuments(*m_data, search);
        const double values[] = {totals.zdj, totals.zyhje, totals.zyhhje, totals.zysfje, totals.zwsfje};
        for (int i = 0; i < 5; ++i)
            m_panels[2 * i + 1]->setText(money::text(values[i]));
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
    m_currentDocNo = documents->text(QStringLiteral("djh"));
    reportErrors([this] { showDocument(m_currentDocNo, true); });
}

void TFormsfbjgl::dbgrid1CellClick()
{
    if (hasRows(m_data->qyskcx))
        dbgrid1->postPending();
}

void TFormsfbjgl::dbgrid1Exit()
{
    dbgrid1CellClick();
}

void TFormsfbjgl::returnToCurrentDocument()
{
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
    if (!(documents->number(QStringLiteral("zwsfje")) > 0)) {
        desktop::message(QStringLiteral("此记录没有欠款，不用补交！"));
        return;
    }
    dbgrid1->postPending();
    Dataset *lines = m_data->qyskcx;
    const QString current = documents->text(QStringLiteral("djh"));
    for (int row = 0; lines->isOpen() && row < lines->count(); ++row) {
        if (sql::toText(lines->value(row, QStringLiteral("djh"))) != current) {
            desktop::message(repayments::linesOfAnotherDocumentMessage());
            return;
        }
    }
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
    if (!reportErrors([&] { form.Edit6->setText(NextRepaymentDocNo(*m_data)); }))
        return;
    form.Edit9->setText(money::text(amount));
    form.setLines(lineIds);
    desktop::execDialog(&form);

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
    if (!reportErrors([&] { reversal = repayments::reverse(*m_data, iid); }, this))
        return;
    if (!reversal.done)
        desktop::message(repayments::reversedElsewhereMessage());
    else if (reversal.gaveBackLess())
        desktop::message(repayments::shortReversalMessage(reversal));
    returnToCurrentDocument();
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
