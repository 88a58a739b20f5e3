#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

namespace Ui {
class TFormsfts;
}

// "收费提示": asks for the payee and the payment date of a payment run; "确定" accepts.
class TFormsfts : public QDialog {
    Q_OBJECT
public:
    explicit TFormsfts(QWidget *owner = nullptr, Tdbhouse *data = nullptr);
    ~TFormsfts() override;

    QLabel *Label1;
    QComboBox *ComboBox1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

public slots:
    void FormShow();
    void BitBtn1Click();

private:
    std::unique_ptr<Ui::TFormsfts> ui;
    Tdbhouse *m_data;
};
