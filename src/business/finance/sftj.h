#pragma once

#include "business/finance/financescreen.h"

#include <memory>

class Tdbhouse;

namespace Ui {
class TFormsftj;
}

// "总收费用统计" (MDI child): the takings of a period (card deductions, cash, both), kept as
// one row of the local table t_sftjb.
class TFormsftj : public DateRangeScreen {
    Q_OBJECT
public:
    explicit TFormsftj(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormsftj() override;

public slots:
    void BitBtn1Click() override;
    void BitBtn7Click() override;

private:
    std::unique_ptr<Ui::TFormsftj> ui;
};
