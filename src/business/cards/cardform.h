#pragma once

#include "business/cards/cards.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The holder's fields that the issue and modify forms share, under their control names.
class CardFieldControls {
public:
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    // The fields as typed.
    cards::CardFields cardFields() const;
    void setCardFields(const cards::CardFields &card);

protected:
    // Takes the controls of a form's generated layout.
    template <class Layout>
    void bindCardControls(const Layout &ui)
    {
        Edit1 = ui.Edit1;
        BitBtn4 = ui.BitBtn4;
        Edit2 = ui.Edit2;
        Edit6 = ui.Edit6;
        Edit7 = ui.Edit7;
        ComboBox1 = ui.ComboBox1;
        Edit3 = ui.Edit3;
        Edit4 = ui.Edit4;
        Edit5 = ui.Edit5;
        BitBtn5 = ui.BitBtn5;
        ComboBox2 = ui.ComboBox2;
        Memo1 = ui.Memo1;
    }
};
