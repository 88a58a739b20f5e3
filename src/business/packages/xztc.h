#pragma once

#include "business/packages/packagedialog.h"

#include <memory>

class Tdbhouse;

namespace Ui {
class TFormxztc;
}

// "新增体检套餐": composes new packages by ticking single items, one after another until
// "返回". The ticks are stored in t_jcxmb.
class TFormxztc : public PackageDialog {
    Q_OBJECT
public:
    explicit TFormxztc(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormxztc() override;

public slots:
    void FormShow() override;
    void BitBtn1Click() override;

private:
    std::unique_ptr<Ui::TFormxztc> ui;
};
