#include "sfxmcx.h"
#include "ui_sfxmcx.h"

#include "business/finance/finance.h"

#include "data/dbhouse.h"


Tformsfxmcx::Tformsfxmcx(QWidget *parent, Tdbhouse *data)
    : DateRangeScreen(&Tdbhouse::qkty, data, parent)
    , ui(std::make_unique<Ui::Tformsfxmcx>())
{
    ui->setupUi(this);
    takeWidgets(*ui);
    setUpScreen({{QStringLiteral("drq"), QStringLiteral("日期")},
                 {QStringLiteral("xmmc"), QStringLiteral("项目名称")},
                 {QStringLiteral("dj"), QStringLiteral("单价")},
                 {QStringLiteral("sl"), QStringLiteral("数量")},
                 {QStringLiteral("je"), QStringLiteral("金额")}},
                {QStringLiteral("sl"), QStringLiteral("je")});
    dbgrid1->setFieldWidth(QStringLiteral("drq"), 90);
    dbgrid1->setFieldWidth(QStringLiteral("xmmc"), 200);
}

Tformsfxmcx::~Tformsfxmcx()
{
}

void Tformsfxmcx::BitBtn1Click()
{
    runQuery([this] { finance::openItemLines(*m_data, Edit2->text(), Edit3->text()); });
}
