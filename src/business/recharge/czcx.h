#pragma once

#include "business/finance/financescreen.h"

#include <memory>

class Tdbhouse;

namespace Ui {
class TFormczcx;
}

// "体检卡充值查询" (MDI child): the recharges of a period, optionally of one card or holder.
class TFormczcx : public DateRangeScreen {
    Q_OBJECT
public:
    explicit TFormczcx(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormczcx() override;

    QLabel *Label1;
    QLineEdit *Edit1;

public slots:
    void FormShow() override;
    void BitBtn1Click() override;

private:
    std::unique_ptr<Ui::TFormczcx> ui;
};
