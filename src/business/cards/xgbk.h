#pragma once

#include "business/cards/cards.h"
#include "platform/desktop/errors.h"
#include "screens/screen.h"
#include "ui_xgbk.h"

// Changes a card holder's data: "确定" closes with Yes, "返回" with No; the opener reads
// cardFields() and writes them.
class TFormxgbk : public ScreenDialog, public Ui::TFormxgbk {
    Q_OBJECT
public:
    // Components (from xgbk.ui):
    //   Edit1      体检卡号          BitBtn4  ">>>" beside it: looks the number up in the stock
    //   Edit2      卡编号 (read-only, filled by the lookup)
    //   Edit6      姓名              Edit7    身份证号
    //   ComboBox1  性别              Edit3    年龄
    //   Edit4      联系电话
    //   Edit5      办卡日期          BitBtn5  ">>>" beside it: the date picker
    //   ComboBox2  单位名称          Memo1    备注说明
    //   BitBtn1    确定              BitBtn2  返回
    //   Label1-10  the captions of the fields
    explicit TFormxgbk(Tdbhouse &data, QWidget *parent = nullptr);

    // The fields as typed.
    cards::CardFields cardFields() const;
    void setCardFields(const cards::CardFields &card);
    // The widgets of the fields the card logic's refusals name.
    FieldWidgets fieldWidgets() const;

public slots:
    void BitBtn4Click();
    void BitBtn5Click();
};
