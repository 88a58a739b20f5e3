/*
 * Declares the card issue dialog. Its generated widgets are public pointers held next to the owned
 * Ui object. Its slots answer five buttons and Enter in Edit1, and Label11 is the only label it
 * exposes.
 */
#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TFormxzbk;
}

// Issues cards from the stock, one after another until "返回".
class TFormxzbk : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzbk(QWidget *parent = nullptr);
    ~TFormxzbk() override;

    QLineEdit *Edit1;
    QPushButton *BitBtn4;
    QLineEdit *Edit2;
    QLineEdit *Edit6;
    QLineEdit *Edit7;
    QComboBox *ComboBox1;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QLineEdit *Edit5;
    QPushButton *BitBtn5;
    QComboBox *ComboBox2;
    QPlainTextEdit *Memo1;
    QLabel *Label11;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void Edit1KeyPress();

private:
    std::unique_ptr<Ui::TFormxzbk> ui;
};
