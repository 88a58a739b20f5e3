/*
 * Drives the package management screen, where qtchz lists the packages found and qtcmx holds the
 * items of one package. m_contentsOf records which package the item grid shows, so clicks and row
 * moves reload the items only when needed. While a search runs, m_searching is set so the row
 * changes it causes do not load the items a second time, since the search already opens the first
 * row's items. New, modify and delete run their dialog or package operation, then search again so
 * the list shows what is stored. Failures are reported through reportErrors, which returns false
 * when the action threw.
 */
#include "tcgl.h"

#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "business/packages/packages.h"
#include "business/packages/xgtc.h"
#include "business/packages/xztc.h"

#include "data/dbhouse.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"

TFormtcgl::TFormtcgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    closeOnClose(m_data->qtchz);
    closeOnClose(m_data->qtcmx);

    Dataset *list = m_data->qtchz;
    dbgrid1->setColumns(list, {{QStringLiteral("tcmc"), QStringLiteral("套餐名称"), 220},
                               {QStringLiteral("tcje"), QStringLiteral("价格")},
                               {QStringLiteral("bzsm"), QStringLiteral("备注"), 260}});
    // Centred titles and the footer below are layout only; the footer shows the sum of dj under
    // the "合计：" label as the package total.
    dbgrid1->setTitlesCentred(true);

    DBGridEh1->setColumns(m_data->qtcmx, {{QStringLiteral("xmmc"), QStringLiteral("体检项目名称"), 220},
                                          {QStringLiteral("dj"), QStringLiteral("单价")}});
    DBGridEh1->setTitlesCentred(true);
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->setFooterText(QStringLiteral("xmmc"), QStringLiteral("合计："));
    DBGridEh1->setFooterSum(QStringLiteral("dj"));

    connect(BitBtn1, &QPushButton::clicked, this, &TFormtcgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormtcgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormtcgl::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormtcgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormtcgl::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormtcgl::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormtcgl::BitBtn5Click);
    // A click always reloads the items, while a row move reloads them only for another package, so
    // both paths keep the item grid in step with the list.
    connect(dbgrid1, &ListGrid::cellClicked, this, &TFormtcgl::dbgrid1CellClick);
    connect(list, &Dataset::currentRowChanged, this, &TFormtcgl::packageRowChanged);
}

void TFormtcgl::FormShow()
{
    // Each showing searches with whatever Edit1 holds.
    BitBtn1Click();
}

bool TFormtcgl::hasPackages() const
{
    return hasRows(m_data->qtchz);
}

void TFormtcgl::BitBtn1Click()
{
    // Sums stay off while qtcmx is reopened and are switched on again afterwards, whether the
    // search failed or not, because reportErrors returns instead of throwing.
    DBGridEh1->setSumsActive(false);
    m_searching = true;
    reportErrors([this] { packages::search(*m_data, Edit1->text()); });
    m_searching = false;
    // Taken from the row qtchz stands on after the search, because the search itself opened that
    // row's items.
    m_contentsOf = m_data->qtchz->text(QStringLiteral("tcmc"));
    DBGridEh1->setSumsActive(true);
}

void TFormtcgl::showContents(const QString &tcmc)
{
    DBGridEh1->setSumsActive(false);
    // m_contentsOf changes only on success, so after a failed open the next click or row move
    // tries again.
    if (reportErrors([&] { packages::openContents(*m_data, tcmc); }))
        m_contentsOf = tcmc;
    DBGridEh1->setSumsActive(true);
}

void TFormtcgl::dbgrid1CellClick()
{
    // An empty list has no row whose items could be shown.
    if (!hasPackages())
        return;
    showContents(m_data->qtchz->text(QStringLiteral("tcmc")));
}

void TFormtcgl::packageRowChanged(int row)
{
    // Moving through the list (keys, sorting) shows the items of the row it lands on, so
    // that modify and delete act on the package whose items are shown.
    if (m_searching || row < 0)
        return;
    const QString tcmc = m_data->qtchz->text(QStringLiteral("tcmc"));
    // For example, moving from package A to B reloads the items, but landing on A again while A is
    // shown does not.
    if (tcmc != m_contentsOf)
        showContents(tcmc);
}

void TFormtcgl::searchAgain(const QString &tcmc)
{
    BitBtn1Click();
    // This happens only when the search found rows; with an empty list there is nothing to locate.
    if (hasPackages())
        m_data->qtchz->locate(QStringLiteral("tcmc"), tcmc);
}

void TFormtcgl::BitBtn2Click()
{
    {
        // The dialog lives in its own block, so it is destroyed before the list searches again.
        TFormxztc form(*m_data, this);
        desktop::execDialog(&form);
    }
    BitBtn1Click();
}

void TFormtcgl::BitBtn6Click()
{
    if (!hasPackages())
        return;
    const Dataset *list = m_data->qtchz;
    const QString tcmc = list->text(QStringLiteral("tcmc"));
    // The working list must be filled before the dialog opens on it; if filling fails, no dialog
    // is shown.
    if (!reportErrors([&] { packages::fillWorkingList(*m_data, tcmc); }))
        return;
    {
        TFormxgtc form(*m_data, this);
        form.Edit1->setText(tcmc);
        form.Edit2->setText(money::text(list->number(QStringLiteral("tcje"))));
        form.Edit3->setText(list->text(QStringLiteral("bzsm")));
        // With the row's iid and name, the save goes through only while this header is still
        // stored.
        form.setListed({list->field(QStringLiteral("iid")), tcmc});
        desktop::execDialog(&form);
    }
    // Searches again and tries to stand on the name the package had when it was opened.
    searchAgain(tcmc);
}

void TFormtcgl::BitBtn3Click()
{
    if (!hasPackages())
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条套餐名称的所有体检项目记录吗？")))
        return;
    const Dataset *list = m_data->qtchz;
    // Passing both the iid and the name lets remove refuse, deleting nothing, when the row was
    // replaced or deleted elsewhere.
    reportErrors(
        [&] { packages::remove(*m_data, list->field(QStringLiteral("iid")), list->text(QStringLiteral("tcmc"))); });
    // Deleted or refused, the list shows what is stored now.
    BitBtn1Click();
}

void TFormtcgl::BitBtn4Click()
{
    ExportGridToXls(m_data->qtchz, dbgrid1);
}

void TFormtcgl::BitBtn7Click()
{
    // Only the item export is skipped when empty; the summary export runs on any list.
    if (!hasRows(m_data->qtcmx))
        return;
    ExportGrid(DBGridEh1);
}

void TFormtcgl::BitBtn5Click()
{
    close();
}
