#include "bkgl.h"
#include "ui_bkgl.h"

#include "screens/cardlist.h"
#include "screens/fieldvalue.h"
#include "business/cards/xgbk.h"
#include "business/cards/xzbk.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"


TFormbkgl::TFormbkgl(QWidget *parent)
    : CardListScreen(dbhouse->qbkcx, parent)
    , ui(std::make_unique<Ui::TFormbkgl>())
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Edit2 = ui->Edit2;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn6 = ui->BitBtn6;
    BitBtn4 = ui->BitBtn4;
    BitBtn5 = ui->BitBtn5;
    dbgrid1 = ui->dbgrid1;
    showCardList(dbgrid1, dbhouse->qbkcx,
                 QStringLiteral("tjkh,kbh,xm,sfzh,lxdh,xb,nl,dwmc,bkrq,bzsm").split(QLatin1Char(',')));
    connect(BitBtn1, &QPushButton::clicked, this, &TFormbkgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormbkgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormbkgl::BitBtn6Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormbkgl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormbkgl::BitBtn5Click);
}

TFormbkgl::~TFormbkgl()
{
}

void TFormbkgl::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    BitBtn1Click();
}

void TFormbkgl::BitBtn1Click()
{
    reportErrors([this] { cards::queryCards(*dbhouse, Edit1->text(), Edit2->text()); });
}

void TFormbkgl::BitBtn2Click()
{
    TFormxzbk form(this);
    form.BitBtn1Click();
    desktop::execDialog(&form);
}

void TFormbkgl::BitBtn6Click()
{
    Dataset *list = dbhouse->qbkcx;
    if (!hasRows(list))
        return;
    TFormxgbk form(this);
    cards::CardFields card;
    card.tjkh = list->text(QStringLiteral("tjkh"));
    card.kbh = list->text(QStringLiteral("kbh"));
    card.xm = list->text(QStringLiteral("xm"));
    card.sfzh = list->text(QStringLiteral("sfzh"));
    card.xb = list->text(QStringLiteral("xb"));
    card.nl = list->text(QStringLiteral("nl"));
    card.lxdh = list->text(QStringLiteral("lxdh"));
    card.bkrq = fieldvalue::dateText(sql::toDate(list->field(QStringLiteral("bkrq"))));
    card.dwmc = list->text(QStringLiteral("dwmc"));
    card.bzsm = list->text(QStringLiteral("bzsm"));
    form.setCardFields(card);
    const QVariant iid = list->field(QStringLiteral("iid"));
    // A refused change keeps the form open with what was typed.
    while (desktop::execDialog(&form) == QDialog::Accepted) {
        cards::Refusal refusal;
        if (!reportErrors([&] { refusal = cards::modifyCard(dbhouse->main(), iid, form.cardFields()); }))
            continue;
        if (!refusal.accepted()) {
            desktop::message(refusal.message);
            continue;
        }
        reportErrors([list] { list->requery(QStringLiteral("iid")); });
        return;
    }
}

void TFormbkgl::BitBtn4Click()
{
    ExportGridToXls(dbhouse->qbkcx, dbgrid1);
}

void TFormbkgl::BitBtn5Click()
{
    close();
}
