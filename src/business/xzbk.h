#pragma once

#include "ui_xzbk.h"

#include <QDialog>

// Issues cards from the stock, one after another until "返回".
class TFormxzbk : public QDialog, public Ui::TFormxzbk {
    Q_OBJECT
public:
    explicit TFormxzbk(QWidget *parent = nullptr);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void Edit1KeyPress();
};
