#pragma once

#include "business/packages/packagedialog.h"

class Tdbhouse;

// "新增体检套餐": composes new packages by ticking single items, one after another until
// "返回". The ticks are stored in t_jcxmb. The list form searches again after it.
class TFormxztc : public PackageDialog {
    Q_OBJECT
public:
    explicit TFormxztc(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click() override;
};
