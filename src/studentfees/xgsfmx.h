#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxgsfmx;
}

// "修改": one fee line. The amount after discount and the outstanding amount follow the
// price, the discount and the amount received; "确定" accepts once the texts convert.
class TFormxgsfmx : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgsfmx(QWidget *owner = nullptr);
    ~TFormxgsfmx() override;

    QLabel *Label9;
    QComboBox *cbbjmc;
    QLabel *Label1;
    QComboBox *ComboBox1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QLabel *Label3;
    QLineEdit *Edit2;
    QLabel *Label4;
    QLineEdit *Edit3;
    QLabel *Label5;
    QLineEdit *Edit4;
    QLabel *Label6;
    QLineEdit *Edit5;
    QLabel *Label7;
    QLineEdit *Edit6;
    QPushButton *BitBtn3;
    QLabel *Label8;
    QLineEdit *Edit7;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *comje;

public slots:
    void comjeClick();
    void Edit2Change();
    void BitBtn1Click();
    void BitBtn3Click();

private:
    std::unique_ptr<Ui::TFormxgsfmx> ui;
    bool m_computing = false;
};
