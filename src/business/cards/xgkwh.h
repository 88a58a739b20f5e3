#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxgkwh;
}

// Changes one card stock row: "确定" closes with Yes, "返回" with No.
class TFormxgkwh : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgkwh(QWidget *parent = nullptr);
    ~TFormxgkwh() override;

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

private:
    std::unique_ptr<Ui::TFormxgkwh> ui;
};
