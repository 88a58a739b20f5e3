/*
 * Declares the card holder edit dialog. It exposes the generated form's widgets as public
 * pointers, so a caller can fill them before exec and read them after an accepted close; the Ui
 * object is owned through ui.
 */
#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TFormxgbk;
}

// Changes a card holder's data: "确定" closes with Yes, "返回" with No.
class TFormxgbk : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgbk(QWidget *parent = nullptr);
    ~TFormxgbk() override;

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
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

public slots:
    void BitBtn4Click();
    void BitBtn5Click();

private:
    std::unique_ptr<Ui::TFormxgbk> ui;
};
