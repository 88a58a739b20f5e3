#pragma once

#include "ui_xgbk.h"

#include <QDialog>

// Changes a card holder's data: "确定" closes with Yes, "返回" with No.
class TFormxgbk : public QDialog, public Ui::TFormxgbk {
    Q_OBJECT
public:
    explicit TFormxgbk(QWidget *parent = nullptr);

public slots:
    void BitBtn4Click();
    void BitBtn5Click();
};
