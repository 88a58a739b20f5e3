#pragma once

#include "business/packages/packagedialog.h"
#include "business/packages/packages.h"

class Tdbhouse;

// "修改体检套餐": changes the package whose items the working list t_jcxmlsb holds ticked.
// The list form fills the working list and the fields before showing it, and searches
// again after it.
class TFormxgtc : public PackageDialog {
    Q_OBJECT
public:
    explicit TFormxgtc(Tdbhouse &data, QWidget *parent = nullptr);
    // The list's package the dialog was filled from: the save changes it only while the list's
    // row is still stored.
    void setListed(const packages::Listed &shown) { m_listed = shown; }

public slots:
    void FormShow() override;
    void BitBtn1Click() override;

private:
    std::optional<packages::Listed> m_listed;
};
