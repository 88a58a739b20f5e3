#pragma once

#include "screens/screen.h"
#include "ui_dczyxx.h"

#include <optional>

class Tdbhouse;

// "摘要信息查询": the remembered summary phrases of qzy; searched, picked ("选择" closes
// with Accepted) and deleted.
class TFormdczyxx : public ScreenDialog, public Ui::TFormdczyxx {
    Q_OBJECT
public:
    // Components (from dczyxx.ui):
    //   GroupBox1      查询条件
    //   Label2         摘要名称
    //   Edit1          the text searched for, anywhere in the phrase
    //   Label1         (支持模糊查询)
    //   spSkinButton1  查询
    //   DBGrid1        the phrases of qzy
    //   BitBtn1        选择
    //   BitBtn2        返回
    //   BitBtn3        删除 — deletes the current phrase
    explicit TFormdczyxx(Tdbhouse &data, QWidget *owner = nullptr);

    // Runs the dialog: the phrase picked (empty when the list was empty), or none when it
    // was closed without a pick.
    std::optional<QString> pick();

public slots:
    void FormShow() override;
    void spSkinButton1Click();
    void BitBtn3Click();
    void DBGrid1DblClick();
    // Enter in the grid picks the current phrase.
    void DBGrid1KeyPress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
};
