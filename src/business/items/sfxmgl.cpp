#include "sfxmgl.h"
#include "ui_sfxmgl.h"

#include "business/items/drsfxm.h"
#include "business/items/items.h"
#include "business/items/xzsfxm.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"


TFormsfxmgl::TFormsfxmgl(QWidget *parent)
    : CardListScreen(dbhouse->qsfxmcx, parent)
    , ui(std::make_unique<Ui::TFormsfxmgl>())
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn6 = ui->BitBtn6;
    BitBtn3 = ui->BitBtn3;
    BitBtn4 = ui->BitBtn4;
    BitBtn7 = ui->BitBtn7;
    BitBtn5 = ui->BitBtn5;
    dbgrid1 = ui->dbgrid1;

    Dataset *list = dbhouse->qsfxmcx;
    list->setCaption(QStringLiteral("tjmc"), QStringLiteral("项目名称"));
    list->setCaption(QStringLiteral("je"), QStringLiteral("单价"));
    list->setCaption(QStringLiteral("pyzjh"), QStringLiteral("拼音助记符"));
    list->setVisibleFields({QStringLiteral("tjmc"), QStringLiteral("je"), QStringLiteral("pyzjh")});
    dbgrid1->setFieldWidth(QStringLiteral("tjmc"), 260);
    dbgrid1->setFieldWidth(QStringLiteral("je"), 100);
    dbgrid1->setFieldWidth(QStringLiteral("pyzjh"), 160);
    dbgrid1->setTitlesCentred(true);
    dbgrid1->setDataset(list);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormsfxmgl::BitBtn5Click);
}

TFormsfxmgl::~TFormsfxmgl()
{
}

void TFormsfxmgl::FormShow()
{
    if (!dbhouse->isMainConnected())
        dbhouse->ReconnectServer();
    Edit1->clear();
    BitBtn1Click();
}

void TFormsfxmgl::BitBtn1Click()
{
    reportErrors([this] { items::query(*dbhouse, Edit1->text()); });
}

void TFormsfxmgl::BitBtn2Click()
{
    TFormxzsfxm form(this);
    form.iniClick();
    desktop::execDialog(&form);
}

void TFormsfxmgl::BitBtn6Click()
{
    Dataset *list = dbhouse->qsfxmcx;
    if (!hasRows(list))
        return;
    TFormxzsfxm form(this);
    form.iniClick();
    form.Edit1->setText(list->text(QStringLiteral("tjmc")));
    form.Edit2->setText(list->text(QStringLiteral("pyzjh")));
    form.Edit3->setText(money::text(list->number(QStringLiteral("je"))));
    desktop::execDialog(&form);
}

void TFormsfxmgl::BitBtn3Click()
{
    Dataset *list = dbhouse->qsfxmcx;
    if (!hasRows(list))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    if (reportErrors([list] { items::deleteItem(dbhouse->main(), list->field(QStringLiteral("iid"))); }))
        BitBtn1Click();
}

void TFormsfxmgl::BitBtn4Click()
{
    ExportGridToXls(dbhouse->qsfxmcx, dbgrid1);
}

void TFormsfxmgl::BitBtn7Click()
{
    {
        TFormdrsfxm dialog(this);
        desktop::execDialog(&dialog);
    }
    BitBtn1Click();
}

void TFormsfxmgl::BitBtn5Click()
{
    close();
}
