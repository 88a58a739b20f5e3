#pragma once

#include "business/finance/financescreen.h"

#include <memory>

class Tdbhouse;

namespace Ui {
class Tformsfxmcx;
}

// "项目收费查询" (MDI child): every charged line of a period, by sheet.
class Tformsfxmcx : public DateRangeScreen {
    Q_OBJECT
public:
    explicit Tformsfxmcx(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~Tformsfxmcx() override;

public slots:
    void BitBtn1Click() override;

private:
    std::unique_ptr<Ui::Tformsfxmcx> ui;
};
