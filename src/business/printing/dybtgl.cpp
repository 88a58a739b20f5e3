#include "dybtgl.h"
#include "ui_dybtgl.h"

#include "data/global.h"
#include "platform/desktop/desktop.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QShowEvent>


TFormdybtgl::TFormdybtgl(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TFormdybtgl)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    GroupBox1 = ui->GroupBox1;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdybtgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormdybtgl::BitBtn2Click);
}

TFormdybtgl::~TFormdybtgl()
{
    delete ui;
}

void TFormdybtgl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing: restoring a minimised window must not undo typed text.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TFormdybtgl::FormShow()
{
    Edit1->setText(GlobalSettings->s_gsmc);
    Edit2->setText(GlobalSettings->s_gsdz);
}

void TFormdybtgl::BitBtn1Click()
{
    // A line break would write a line of its own into the settings file.
    for (QLineEdit *edit : {Edit1, Edit2}) {
        if (TGlobal::holdsControlCharacter(edit->text())) {
            const QString label = edit == Edit1 ? QStringLiteral("体检单抬头名称") : QStringLiteral("医院地址");
            desktop::message(TGlobal::controlCharacterMessage(label));
            edit->setFocus();
            return;
        }
    }
    GlobalSettings->s_gsmc = Edit1->text();
    GlobalSettings->s_gsdz = Edit2->text();
    // A file that cannot be written must not be reported as saved.
    if (!GlobalSettings->SaveSettings()) {
        desktop::error(GlobalSettings->lastError());
        return;
    }
    desktop::message(QStringLiteral("保存成功！"));
}

void TFormdybtgl::BitBtn2Click()
{
    // Inside the main window the sub-window frame goes with the form.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}
