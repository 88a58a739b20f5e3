#pragma once

#include "ui_xzkwh.h"

#include <QDialog>

// New card stock rows, one after another until "返回".
class TFormxzkwh : public QDialog, public Ui::TFormxzkwh {
    Q_OBJECT
public:
    explicit TFormxzkwh(QWidget *parent = nullptr);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
