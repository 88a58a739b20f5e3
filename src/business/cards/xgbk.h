#pragma once

#include "business/cards/cardform.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace Ui {
class TFormxgbk;
}

// Changes a card holder's data: "确定" closes with Yes, "返回" with No.
class TFormxgbk : public QDialog, public CardFieldControls {
    Q_OBJECT
public:
    explicit TFormxgbk(QWidget *parent = nullptr);
    ~TFormxgbk() override;

    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

public slots:
    void BitBtn4Click();
    void BitBtn5Click();

private:
    std::unique_ptr<Ui::TFormxgbk> ui;
};
