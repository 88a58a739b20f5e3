#pragma once

#include "business/examsheet/search.h"
#include "data/dbhouse.h"
#include "platform/grid/listgrid.h"
#include "screens/screen.h"
#include "ui_dcjcxm.h"

#include <QString>

#include <optional>

// A modal picker over qdcty as the caller opened it. "确定" (or Enter and double-click in the
// grid) accepts the row chosen in the grid; "查询" searches again into qdcty. The caller
// closes qdcty afterwards.
class LookupPicker : public ScreenDialog, public Ui::LookupPicker {
    Q_OBJECT
public:
    enum class Kind { Item, Card };

    // Components (from dcjcxm.ui):
    //   GroupBox1  the search row and the buttons
    //   Label1     the search prompt ("输入项目名称" or "体检卡号或卡编号或姓名或电话")
    //   Edit1      the search text
    //   BitBtn3    查询
    //   BitBtn1    确定
    //   BitBtn2    返回
    //   dbgrid1    the rows of qdcty

    LookupPicker(Kind kind, Tdbhouse &data, QWidget *owner);

    // The row chosen in the grid; -1 when the list is empty.
    int chosenRow() const;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Kind m_kind;
};

// "项目记录查询": exam items and packages of the price list.
class TFormdcjcxm : public LookupPicker {
    Q_OBJECT
public:
    explicit TFormdcjcxm(Tdbhouse &data, QWidget *owner = nullptr)
        : LookupPicker(Kind::Item, data, owner)
    {}

    // The item chosen after an accepted run (empty when the list was); nothing after "返回".
    std::optional<lookups::Item> choice() const;
    // Runs the picker over the items in qdcty; the chosen item, or nothing on "返回".
    static std::optional<lookups::Item> pick(Tdbhouse &data, QWidget *owner);
};

// "体检卡信息查询": cards in state "正常".
class TFormdcbkxx : public LookupPicker {
    Q_OBJECT
public:
    explicit TFormdcbkxx(Tdbhouse &data, QWidget *owner = nullptr)
        : LookupPicker(Kind::Card, data, owner)
    {}

    // The card chosen after an accepted run (empty when the list was); nothing after "返回".
    std::optional<lookups::Card> choice() const;
    // Runs the picker over the cards in qdcty; the chosen card, or nothing on "返回".
    static std::optional<lookups::Card> pick(Tdbhouse &data, QWidget *owner);
};
