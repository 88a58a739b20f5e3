#include "dckxx.h"
#include "ui_dckxx.h"

#include "screens/cardlist.h"
#include "business/cards/cards.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/desktop/desktop.h"

#include <QKeyEvent>
#include <QShowEvent>

TFormdckxx::TFormdckxx(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormdckxx>())
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    BitBtn3 = ui->BitBtn3;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    dbgrid1 = ui->dbgrid1;
    setUpCardDialog(this);
    showCardList(dbgrid1, dbhouse->qdcty,
                 {QStringLiteral("tjkh"), QStringLiteral("kbh")});
    dbgrid1->installEventFilter(this);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormdckxx::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormdckxx::dbgrid1DblClick);
}

TFormdckxx::~TFormdckxx() = default;

void TFormdckxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TFormdckxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            dbgrid1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormdckxx::FormShow()
{
    dbgrid1->setFocus();
}

void TFormdckxx::BitBtn3Click()
{
    reportErrors([this] { cards::lookupStock(*dbhouse, Edit1->text()); });
}

void TFormdckxx::dbgrid1DblClick()
{
    accept();
}

bool lookupStockNumber(QWidget *parent, QLineEdit *number, QLineEdit *serial)
{
    Dataset *found = dbhouse->qdcty;
    int count = 0;
    if (!reportErrors([&] { count = cards::lookupStock(*dbhouse, number->text()); }))
        return false;
    if (count == 0) {
        found->close();
        desktop::message(QStringLiteral("请先到体检卡库里添加好记录！"));
        return false;
    }
    if (count == 1) {
        number->setText(found->text(QStringLiteral("tjkh")));
        serial->setText(found->text(QStringLiteral("kbh")));
        return true;
    }
    bool picked = false;
    {
        TFormdckxx picker(parent);
        if (desktop::execDialog(&picker) == QDialog::Accepted) {
            number->setText(found->text(QStringLiteral("tjkh")));
            serial->setText(found->text(QStringLiteral("kbh")));
            picked = true;
        }
    }
    found->close();
    return picked;
}
