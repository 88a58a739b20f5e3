#pragma once

#include "screens/screen.h"
#include "ui_xzyg.h"

// New doctors, one after another until "返回"; a name already listed is replaced. The
// opener refreshes its list when saved() says something was stored.
class TFormxzyg : public ScreenDialog, public Ui::TFormxzyg {
    Q_OBJECT
    // Components (from xzyg.ui):
    //   Edit1          医生姓名
    //   Edit3          联系方式
    //   Edit4          备注说明
    //   spSkinButton4  保存
    //   spSkinButton1  返回
public:
    explicit TFormxzyg(Tdbhouse &data, QWidget *parent = nullptr);

    // Whether a doctor was stored since the dialog opened.
    bool saved() const { return m_saved; }

public slots:
    void FormShow() override;
    void spSkinButton4Click();
    void spSkinButton1Click();

private:
    bool m_saved = false;
};
