#include "kpkgl.h"
#include "ui_kpkgl.h"

#include "screens/cardlist.h"
#include "business/cards/cards.h"
#include "business/cards/drkkxx.h"
#include "business/cards/xgkwh.h"
#include "business/cards/xzkwh.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"


TFormkpkgl::TFormkpkgl(QWidget *parent)
    : CardListScreen(dbhouse->qkty, parent)
    , ui(std::make_unique<Ui::TFormkpkgl>())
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
    showCardList(dbgrid1, dbhouse->qkty,
                 {QStringLiteral("tjkh"), QStringLiteral("kbh")});
    connect(BitBtn1, &QPushButton::clicked, this, &TFormkpkgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormkpkgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormkpkgl::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormkpkgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormkpkgl::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormkpkgl::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormkpkgl::BitBtn5Click);
}

TFormkpkgl::~TFormkpkgl()
{
}

void TFormkpkgl::FormShow()
{
    Edit1->clear();
    BitBtn1Click();
}

void TFormkpkgl::BitBtn1Click()
{
    reportErrors([this] { cards::queryStock(*dbhouse, Edit1->text()); });
}

void TFormkpkgl::BitBtn2Click()
{
    TFormxzkwh form(this);
    form.Edit1->clear();
    form.Edit2->clear();
    desktop::execDialog(&form);
}

void TFormkpkgl::BitBtn6Click()
{
    Dataset *list = dbhouse->qkty;
    if (!hasRows(list))
        return;
    TFormxgkwh form(this);
    form.Edit1->setText(list->text(QStringLiteral("tjkh")));
    form.Edit2->setText(list->text(QStringLiteral("kbh")));
    if (desktop::execDialog(&form) != QDialog::Accepted)
        return;
    reportErrors([&] {
        cards::updateStockRow(dbhouse->main(), list->field(QStringLiteral("iid")), form.Edit1->text(),
                              form.Edit2->text());
        list->requery(QStringLiteral("iid"));
    });
}

void TFormkpkgl::BitBtn3Click()
{
    Dataset *list = dbhouse->qkty;
    if (!hasRows(list))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    if (reportErrors([list] { cards::deleteStockRow(dbhouse->main(), list->field(QStringLiteral("iid"))); }))
        BitBtn1Click();
}

void TFormkpkgl::BitBtn4Click()
{
    ExportGridToXls(dbhouse->qkty, dbgrid1);
}

void TFormkpkgl::BitBtn7Click()
{
    {
        TFormdrkkxx dialog(this);
        desktop::execDialog(&dialog);
    }
    BitBtn1Click();
}

void TFormkpkgl::BitBtn5Click()
{
    close();
}
