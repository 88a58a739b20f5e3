#pragma once

#include "business/cards/cardform.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TFormxzbk;
}

// Issues cards from the stock, one after another until "返回".
class TFormxzbk : public QDialog, public CardFieldControls {
    Q_OBJECT
public:
    explicit TFormxzbk(QWidget *parent = nullptr);
    ~TFormxzbk() override;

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
