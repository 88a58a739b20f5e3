#pragma once

#include "screens/screen.h"

#include "ui_zxbz.h"

// The support dialog: the program's name, version and where to report problems, and the
// update button, which says that the program cannot upgrade itself.
class TFormzxbz : public Screen, public Ui::TFormzxbz {
    Q_OBJECT
public:
    // Components (from zxbz.ui):
    //   Panel1         the frame of the texts and buttons
    //   supportPicture the support picture
    //   productLabel   the program's name
    //   versionLabel   版本：the version
    //   supportLabel   技术支持：本中心信息管理员
    //   reportLabel    问题反馈：… — how to report a problem
    //   pg1            the update's progress bar, always hidden: no update runs
    //   BitBtn6        自动升级
    //   BitBtn3        返回
    explicit TFormzxbz(Tdbhouse &data, QWidget *parent = nullptr);

    // What the update button says: that nothing was upgraded.
    static QString noUpgradeMessage();

public slots:
    void BitBtn6Click();
    void BitBtn3Click();
};
