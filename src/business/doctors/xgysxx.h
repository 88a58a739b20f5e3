#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxgysxx;
}

// Changes the selected doctor: "确定" closes with Yes, "返回" with No; the list writes. No
// field is checked.
class TFormxgysxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgysxx(QWidget *parent = nullptr);
    ~TFormxgysxx() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label3;
    QLineEdit *Edit3;
    QLabel *Label4;
    QLineEdit *Edit4;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

private:
    std::unique_ptr<Ui::TFormxgysxx> ui;
};
