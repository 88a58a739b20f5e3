#pragma once

#include "business/cards/cards.h"
#include "screens/screen.h"
#include "ui_xzbk.h"

// Issues cards from the stock, one after another until "返回".
class TFormxzbk : public ScreenDialog, public Ui::TFormxzbk {
    Q_OBJECT
public:
    // Components (from xzbk.ui):
    //   Edit1      体检卡号 — Enter looks it up     BitBtn4  ">>>" beside it: looks the number up in the stock
    //   Edit2      卡编号 (read-only, filled by the lookup)
    //   Edit6      姓名              Edit7    身份证号
    //   ComboBox1  性别              Edit3    年龄
    //   Edit4      联系电话
    //   Edit5      办卡日期          BitBtn5  ">>>" beside it: the date picker
    //   ComboBox2  单位名称 — the units already used, or typed
    //   Label11    (可以直接输入,输入过一次会自动保存) — hint beside the unit
    //   Memo1      备注说明
    //   BitBtn1    重填              BitBtn2  保存              BitBtn3  返回
    //   Label1-10  the captions of the fields
    explicit TFormxzbk(Tdbhouse &data, QWidget *parent = nullptr);

    // The fields as typed.
    cards::CardFields cardFields() const;
    void setCardFields(const cards::CardFields &card);

signals:
    // A card was stored: the opener shows it in its list.
    void cardIssued();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void Edit1KeyPress();
};
