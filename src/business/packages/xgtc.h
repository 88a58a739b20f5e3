#pragma once

#include "business/packages/packagedialog.h"

class Tdbhouse;

// "修改体检套餐": changes the package whose items the working list t_jcxmlsb holds ticked.
// The list form fills the working list and the fields before showing it, and searches
// again after it.
class TFormxgtc : public PackageDialog {
    Q_OBJECT
public:
    explicit TFormxgtc(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click() override;
};
