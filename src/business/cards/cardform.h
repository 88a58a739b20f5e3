#pragma once

#include "business/cards/cards.h"
#include "platform/desktop/errors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// The holder's fields that the issue and modify forms share, under the same control names
// in both forms.
namespace cardform {

template <class Form>
cards::CardFields fields(const Form &f)
{
    cards::CardFields c;
    c.tjkh = f.Edit1->text();
    c.kbh = f.Edit2->text();
    c.xm = f.Edit6->text();
    c.sfzh = f.Edit7->text();
    c.xb = f.ComboBox1->currentText();
    c.nl = f.Edit3->text();
    c.lxdh = f.Edit4->text();
    c.bkrq = f.Edit5->text();
    c.dwmc = f.ComboBox2->currentText();
    c.bzsm = f.Memo1->toPlainText();
    return c;
}

template <class Form>
void setFields(Form &f, const cards::CardFields &c)
{
    f.Edit1->setText(c.tjkh);
    f.Edit2->setText(c.kbh);
    f.Edit6->setText(c.xm);
    f.Edit7->setText(c.sfzh);
    f.ComboBox1->setEditText(c.xb);
    f.Edit3->setText(c.nl);
    f.Edit4->setText(c.lxdh);
    f.Edit5->setText(c.bkrq);
    f.ComboBox2->setEditText(c.dwmc);
    f.Memo1->setPlainText(c.bzsm);
}

// The widgets of the keys the card logic names in its refusals.
template <class Form>
FieldWidgets widgets(const Form &f)
{
    return {{QStringLiteral("tjkh"), f.Edit1}, {QStringLiteral("kbh"), f.Edit2}, {QStringLiteral("bkrq"), f.Edit5}};
}

} // namespace cardform
