#pragma once

#include "business/items/items.h"

#include "screens/screen.h"
#include "ui_xzsfxm.h"

class QKeyEvent;

// Creates or replaces a single item of the price list by its name. A new name leaves the
// dialog open and empty for the next item; a replaced one closes it. The opener refreshes
// its list by savedName().
class TFormxzsfxm : public ScreenDialog, public Ui::TFormxzsfxm {
    Q_OBJECT
    // Components (from xzsfxm.ui):
    //   Edit1    收费项目名称
    //   Edit2    拼音助记符 — follows the name
    //   Edit3    单价
    //   ini      (hidden) empties the fields
    //   BitBtn1  保存
    //   BitBtn2  返回
public:
    explicit TFormxzsfxm(Tdbhouse &data, QWidget *parent = nullptr);

    // The name of the item stored last; empty when none was.
    QString savedName() const { return m_savedName; }
    // The list's row the fields were filled from: the save then changes the item only while
    // that row is still stored.
    void setListed(const items::Listed &shown) { m_listed = shown; }

public slots:
    void Edit1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void iniClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a key typed into the price is discarded before the numeric filter sees it.
    static bool Edit3KeyPress(const QKeyEvent *event);

    QString m_savedName;
    std::optional<items::Listed> m_listed;
};
