#include "dybtgl.h"

#include "data/global.h"
#include "platform/desktop/desktop.h"

#include <QLineEdit>
#include <QMdiSubWindow>

TFormdybtgl::TFormdybtgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdybtgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormdybtgl::BitBtn2Click);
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
    if (!GlobalSettings->saveAndReport())
        return;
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
