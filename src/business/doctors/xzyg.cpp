#include "xzyg.h"
#include "ui_xzyg.h"

#include "screens/cardlist.h"
#include "business/doctors/doctors.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/desktop/desktop.h"

#include <QShowEvent>

TFormxzyg::TFormxzyg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxzyg>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label3 = ui->Label3;
    Edit3 = ui->Edit3;
    Label4 = ui->Label4;
    Edit4 = ui->Edit4;
    spSkinButton4 = ui->spSkinButton4;
    spSkinButton1 = ui->spSkinButton1;
    setUpCardDialog(this);
    connect(spSkinButton4, &QPushButton::clicked, this, &TFormxzyg::spSkinButton4Click);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFormxzyg::spSkinButton1Click);
}

TFormxzyg::~TFormxzyg() = default;

void TFormxzyg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormxzyg::FormShow()
{
    Edit1->clear();
    Edit3->clear();
    Edit4->clear();
}

void TFormxzyg::spSkinButton4Click()
{
    QString refusal;
    if (!reportErrors(
            [&] { refusal = doctors::addDoctor(dbhouse->main(), Edit1->text(), Edit3->text(), Edit4->text()); }))
        return;
    if (!refusal.isEmpty()) {
        desktop::message(refusal);
        Edit1->setFocus();
        return;
    }
    reportErrors([] {
        Dataset *list = dbhouse->qygcx;
        list->requery();
        list->setCurrentRow(list->count() - 1);
    });
    desktop::message(QStringLiteral("保存成功！"));
    FormShow();
    Edit1->setFocus();
}

void TFormxzyg::spSkinButton1Click()
{
    reject();
}
