#pragma once

#include "screens/screen.h"
#include "ui_xgkye.h"

#include <optional>
#include <utility>

// "修改体检卡金额": new recharge and charge totals for one card. "确定" closes with Yes once
// both totals are numbers, "返回" with No; the opening screen reads Edit3 and Edit4 and
// writes them. A total typed must be an amount of money; one left as the dialog showed it
// only a number, whatever its size.
class TFormxgkye : public ScreenDialog, public Ui::TFormxgkye {
    Q_OBJECT
public:
    // Components (from xgkye.ui), the first three read-only:
    //   Label1   体检卡号            Edit1    the card's number
    //   Label2   卡编号              Edit2    its serial
    //   Label5   姓    名            Edit5    its holder
    //   Label3   总充值金额          Edit3    the new recharge total
    //   Label4   总消费金额          Edit4    the new charge total
    //   BitBtn1  确定                BitBtn2  返回
    explicit TFormxgkye(Tdbhouse &data, QWidget *owner = nullptr);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Edit3 and Edit4 as the dialog was first shown with them.
    std::optional<std::pair<QString, QString>> m_shown;
};
