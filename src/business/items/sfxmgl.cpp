/*
 * The single-items screen over qsfxmcx: search, the edit dialog for new and changed items, delete,
 * export and workbook import. Each action that can change data ends with a fresh query, so the
 * list shows the stored rows. After the edit dialog, showSaved requeries and moves to the name
 * stored last. The list dataset is closed together with the screen.
 */
#include "sfxmgl.h"

#include "business/items/drsfxm.h"
#include "business/items/items.h"
#include "business/items/xzsfxm.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"

TFormsfxmgl::TFormsfxmgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    closeOnClose(m_data->qsfxmcx);

    Dataset *list = m_data->qsfxmcx;
    dbgrid1->setTitlesCentred(true);
    dbgrid1->setColumns(list, {{QStringLiteral("tjmc"), QStringLiteral("项目名称"), 260},
                               {QStringLiteral("je"), QStringLiteral("单价"), 100},
                               {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"), 160}});

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn5Click);
}

void TFormsfxmgl::FormShow()
{
    // A lost main connection is re-established before the first query runs on it.
    if (!m_data->isMainConnected())
        m_data->ReconnectServer();
    Edit1->clear();
    BitBtn1Click();
}

void TFormsfxmgl::BitBtn1Click()
{
    reportErrors([this] { items::query(*m_data, Edit1->text()); });
}

void TFormsfxmgl::BitBtn2Click()
{
    TFormxzsfxm form(*m_data, this);
    form.iniClick();
    desktop::execDialog(&form);
    // One dialog session can store several new items; only the last name stored is located.
    showSaved(form.savedName());
}

void TFormsfxmgl::BitBtn6Click()
{
    Dataset *list = m_data->qsfxmcx;
    if (!hasRows(list))
        return;
    TFormxzsfxm form(*m_data, this);
    form.iniClick();
    form.Edit1->setText(list->text(QStringLiteral("tjmc")));
    form.Edit2->setText(list->text(QStringLiteral("pyzjh")));
    form.Edit3->setText(money::text(list->number(QStringLiteral("je"))));
    // Handing over the row's iid and name makes the dialog's save refuse the change if another
    // desk replaced or deleted that row since it was listed.
    form.setListed({list->field(QStringLiteral("iid")), list->text(QStringLiteral("tjmc"))});
    desktop::execDialog(&form);
    // When nothing was stored, for example after a cancel or a refused save, the list is requeried
    // so the row shows its current state.
    if (form.savedName().isEmpty())
        reportErrors([this] { m_data->qsfxmcx->requery(QStringLiteral("iid")); });
    showSaved(form.savedName());
}

void TFormsfxmgl::showSaved(const QString &tjmc)
{
    if (tjmc.isEmpty())
        return;
    reportErrors([&] {
        m_data->qsfxmcx->requery();
        // Located by name, not by iid, because replaceItem gives every stored item a new iid.
        m_data->qsfxmcx->locate(QStringLiteral("tjmc"), tjmc);
    });
}

void TFormsfxmgl::BitBtn3Click()
{
    Dataset *list = m_data->qsfxmcx;
    if (!hasRows(list))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    const items::Listed shown{list->field(QStringLiteral("iid")), list->text(QStringLiteral("tjmc"))};
    // A refused delete is shown by reportErrors. The query after it runs either way, so a row
    // deleted elsewhere also drops from the list.
    reportErrors([&] { items::deleteItem(m_data->main(), shown); });
    BitBtn1Click();
}

void TFormsfxmgl::BitBtn4Click()
{
    ExportGridToXls(m_data->qsfxmcx, dbgrid1);
}

void TFormsfxmgl::BitBtn7Click()
{
    {
        // The dialog sits in its own scope, so it is destroyed before the list is queried again.
        TFormdrsfxm dialog(*m_data, this);
        desktop::execDialog(&dialog);
    }
    BitBtn1Click();
}

void TFormsfxmgl::BitBtn5Click()
{
    close();
}
