/*
 * Password change dialog: Enter steps focus from the old password to the new one and then to its
 * confirmation. The confirm button checks the fields in order, reports the first empty one or a
 * mismatch of new and confirmation, and refocuses that field. Only when every check passes are the
 * values stored for entered() and the dialog accepted.
 */
#include "mmlr1.h"

#include "common/keyfilter.h"
#include "platform/desktop/desktop.h"

Tmmlr1_fm::Tmmlr1_fm(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    // One filter object, parented to the dialog, serves all three edits.
    auto *filter = new NumericKeyEventFilter(this);
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        edit->installEventFilter(filter);
    connect(Edit1, &QLineEdit::returnPressed, this, &Tmmlr1_fm::Edit1KeyPress);
    connect(Edit2, &QLineEdit::returnPressed, this, &Tmmlr1_fm::Edit2KeyPress);
    connect(Edit3, &QLineEdit::returnPressed, this, &Tmmlr1_fm::BitBtn1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tmmlr1_fm::BitBtn1Click);
    Edit1->setFocus();
}

void Tmmlr1_fm::Edit1KeyPress()
{
    if (!Edit1->text().isEmpty())
        Edit2->setFocus();
}

void Tmmlr1_fm::Edit2KeyPress()
{
    if (!Edit2->text().isEmpty())
        Edit3->setFocus();
}

void Tmmlr1_fm::BitBtn1Click()
{
    const QString system = QStringLiteral("系统");
    if (Edit1->text().isEmpty()) {
        desktop::information(QStringLiteral("请重输新密码！"), system);
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        desktop::information(QStringLiteral("请输入新确认密码！"), system);
        Edit2->setFocus();
        return;
    }
    if (Edit3->text().isEmpty()) {
        desktop::message(QStringLiteral("请重输确认密码！"));
        Edit3->setFocus();
        return;
    }
    if (Edit2->text() != Edit3->text()) {
        desktop::message(QStringLiteral("新密码与确认密码不相符,请重输！"));
        Edit3->setFocus();
        return;
    }
    // The new password is read from Edit3, which equals Edit2 once the check above has passed.
    m_entered = {Edit1->text(), Edit3->text()};
    accept();
}
