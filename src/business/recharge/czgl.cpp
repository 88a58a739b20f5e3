#include "czgl.h"
#include "ui_czgl.h"

#include "screens/datebutton.h"
#include "screens/errors.h"
#include "screens/fieldvalue.h"
#include "business/recharge/recharge.h"
#include "business/recharge/xzcz.h"

#include "data/dbhouse.h"
#include "common/brdate.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"

#include <QCloseEvent>


TFormczgl::TFormczgl(QWidget *parent, Tdbhouse *data)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TFormczgl>())
    , m_data(data ? data : dbhouse)
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Edit2 = ui->Edit2;
    Label3 = ui->Label3;
    Edit3 = ui->Edit3;
    BitBtn7 = ui->BitBtn7;
    Label4 = ui->Label4;
    Edit4 = ui->Edit4;
    BitBtn8 = ui->BitBtn8;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    BitBtn4 = ui->BitBtn4;
    BitBtn5 = ui->BitBtn5;
    DBGridEh1 = ui->DBGridEh1;
    setAttribute(Qt::WA_DeleteOnClose);

    Dataset *list = m_data->qkty;
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("tjkh"), QStringLiteral("体检卡号")}, {QStringLiteral("kbh"), QStringLiteral("卡编号")},
        {QStringLiteral("xm"), QStringLiteral("姓名")},       {QStringLiteral("lxdh"), QStringLiteral("联系电话")},
        {QStringLiteral("kyye"), QStringLiteral("卡中原金额")}, {QStringLiteral("czje"), QStringLiteral("本次充值")},
        {QStringLiteral("kxye"), QStringLiteral("卡中现余额")}, {QStringLiteral("czrq"), QStringLiteral("充值日期")},
        {QStringLiteral("bzsm"), QStringLiteral("备注")},       {QStringLiteral("czy"), QStringLiteral("操作员")}};
    QStringList fields;
    for (const auto &c : columns) {
        fields << c.first;
        list->setCaption(c.first, c.second);
    }
    list->setVisibleFields(fields);
    DBGridEh1->setDataset(list);
    DBGridEh1->setFieldWidth(QStringLiteral("tjkh"), 110);
    DBGridEh1->setFieldWidth(QStringLiteral("lxdh"), 110);
    DBGridEh1->setFieldWidth(QStringLiteral("czrq"), 90);
    DBGridEh1->setFieldWidth(QStringLiteral("bzsm"), 160);
    DBGridEh1->setFieldWidth(QStringLiteral("czy"), 90);
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->setFooterText(QStringLiteral("tjkh"), QStringLiteral("合计："));
    DBGridEh1->setFooterSum(QStringLiteral("czje"));

    datebutton::watch(this, Edit3, BitBtn7);
    datebutton::watch(this, Edit4, BitBtn8);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormczgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormczgl::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormczgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormczgl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormczgl::BitBtn5Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormczgl::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TFormczgl::BitBtn8Click);
}

TFormczgl::~TFormczgl()
{
}

void TFormczgl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormczgl::closeEvent(QCloseEvent *event)
{
    DBGridEh1->setSumsActive(false);
    m_data->qkty->close();
    event->accept();
}

void TFormczgl::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    const QDate today = desktop::today();
    Edit3->setText(fieldvalue::dateText(today.addDays(-30)));
    Edit4->setText(fieldvalue::dateText(today));
    BitBtn1Click();
}

void TFormczgl::BitBtn1Click()
{
    DBGridEh1->setSumsActive(false);
    reportErrors(
        [this] { recharge::openList(*m_data, {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()}); });
    DBGridEh1->setSumsActive(true);
}

void TFormczgl::BitBtn2Click()
{
    TFormxzcz form(this, m_data);
    form.BitBtn1Click();
    desktop::execDialog(&form);
}

void TFormczgl::BitBtn3Click()
{
    Dataset *list = m_data->qkty;
    if (!list->isOpen() || list->isEmpty())
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    if (reportErrors([&] { recharge::remove(*m_data, list->field(QStringLiteral("iid")).toLongLong()); }))
        BitBtn1Click();
}

void TFormczgl::BitBtn4Click()
{
    const Dataset *list = m_data->qkty;
    if (!list->isOpen() || list->isEmpty())
        return;
    ExportGrid(DBGridEh1);
}

void TFormczgl::BitBtn5Click()
{
    close();
}

void TFormczgl::BitBtn7Click()
{
    if (PickDateInto(this, Edit3))
        Edit4->setFocus();
    BitBtn7->hide();
}

void TFormczgl::BitBtn8Click()
{
    PickDateInto(this, Edit4);
    BitBtn8->hide();
}

void TFormczgl::Edit3Enter()
{
    BitBtn7->show();
}

void TFormczgl::Edit3Exit()
{
    datebutton::fieldLeft(BitBtn7);
}

void TFormczgl::Edit4Enter()
{
    BitBtn8->show();
}

void TFormczgl::Edit4Exit()
{
    datebutton::fieldLeft(BitBtn8);
}

bool TFormczgl::eventFilter(QObject *watched, QEvent *event)
{
    datebutton::focusEvent(watched, event, Edit3, BitBtn7, [this] { Edit3Enter(); }, [this] { Edit3Exit(); });
    datebutton::focusEvent(watched, event, Edit4, BitBtn8, [this] { Edit4Enter(); }, [this] { Edit4Exit(); });
    return QWidget::eventFilter(watched, event);
}
