#pragma once

#include "business/finance/financescreen.h"

#include <memory>

class Tdbhouse;

namespace Ui {
class TFormdwtjgl;
}

// "单位体检统计" (MDI child): every charged line of a period, by date, with the holder's unit.
class TFormdwtjgl : public DateRangeScreen {
    Q_OBJECT
public:
    explicit TFormdwtjgl(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormdwtjgl() override;

public slots:
    void BitBtn1Click() override;

private:
    std::unique_ptr<Ui::TFormdwtjgl> ui;
};
