#pragma once

#include "screens/screen.h"
#include "ui_xzcz.h"

namespace lookups {
struct Card;
}

class Tdbhouse;

// "充值管理": finds a card in state "正常", records a recharge on it and resets for the next
// one until "返回". The opener refreshes its list when saved() says something was stored.
class TFormxzcz : public ScreenDialog, public Ui::TFormxzcz {
    Q_OBJECT
    // Components (from xzcz.ui):
    //   Edit1    体检卡号 — number, serial, name or phone to look up; Enter looks up
    //   BitBtn4  >>> — looks the card up
    //   Edit2    卡编号
    //   Edit6    姓名
    //   Edit4    联系电话
    //   Edit3    充值前余额
    //   Edit5    本次充值
    //   Edit7    充值后余额 — follows the two above
    //   Edit8    充值日期, with its ">>>" BitBtn5
    //   Memo1    备注说明
    //   BitBtn1  重填
    //   BitBtn2  保存
    //   BitBtn3  返回
public:
    explicit TFormxzcz(Tdbhouse &data, QWidget *owner = nullptr);

    // Whether a recharge was stored since the dialog opened.
    bool saved() const { return m_saved; }

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void Edit1KeyPress();
    void Edit3Change();
    void Edit5Change();

private:
    void showCard(const lookups::Card &card, qint64 iid);
    void updateBalanceAfter();
    void zeroEmptyAmounts();

    // The card the last lookup found; 0 after a reset.
    qint64 m_cardIid = 0;
    bool m_updating = false;
    bool m_saved = false;
};
