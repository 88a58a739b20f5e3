#pragma once

#include "ui_xgkwh.h"

#include <QDialog>

// Changes one card stock row: "确定" closes with Yes, "返回" with No.
class TFormxgkwh : public QDialog, public Ui::TFormxgkwh {
    Q_OBJECT
public:
    explicit TFormxgkwh(QWidget *parent = nullptr);
};
