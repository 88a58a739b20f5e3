#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxgxm;
}

// Renames an operator: the code (read-only) and the new name. "确定" accepts.
class TFormxgxm : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgxm(QWidget *parent = nullptr);
    ~TFormxgxm() override;

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TFormxgxm> ui;
};
