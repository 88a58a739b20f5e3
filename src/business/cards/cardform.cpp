/*
 * Copies a card holder's ten fields between the form's controls and a cards::CardFields.
 * setCardFields writes each field into the same control that cardFields reads it from, with text,
 * combo edit text or plain text depending on the control.
 */
#include "cardform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

cards::CardFields CardFieldControls::cardFields() const
{
    cards::CardFields c;
    c.tjkh = Edit1->text();
    c.kbh = Edit2->text();
    c.xm = Edit6->text();
    c.sfzh = Edit7->text();
    c.xb = ComboBox1->currentText();
    c.nl = Edit3->text();
    c.lxdh = Edit4->text();
    c.bkrq = Edit5->text();
    c.dwmc = ComboBox2->currentText();
    c.bzsm = Memo1->toPlainText();
    return c;
}

void CardFieldControls::setCardFields(const cards::CardFields &c)
{
    Edit1->setText(c.tjkh);
    Edit2->setText(c.kbh);
    Edit6->setText(c.xm);
    Edit7->setText(c.sfzh);
    ComboBox1->setEditText(c.xb);
    Edit3->setText(c.nl);
    Edit4->setText(c.lxdh);
    Edit5->setText(c.bkrq);
    ComboBox2->setEditText(c.dwmc);
    Memo1->setPlainText(c.bzsm);
}
