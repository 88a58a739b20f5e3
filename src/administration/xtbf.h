#pragma once

#include "screens/screen.h"

#include "ui_xtbf.h"

// Backup and restore of the local database file (MDI child); restore only for ADMIN.
// Also keeps the auto-backup folder of the settings.
class TFormxtbf : public Screen, public Ui::TFormxtbf {
    Q_OBJECT
public:
    // Components (from xtbf.ui):
    //   RadioButton1   备份到系统默认路径
    //   RadioButton2   备份到指定路径
    //   Label1, Edit1  路径: — the backup folder
    //   BitBtn4        ... — picks the backup folder
    //   rb3            数据恢复时需选择的源数据路径 — ADMIN only
    //   Edit2          the file to restore from — ADMIN only
    //   BitBtn5        ... — picks that file; shown while Edit2 has the focus
    //   spb1           备份 — clicks BitBtn1
    //   spb2           恢复 — clicks BitBtn2; ADMIN only
    //   spSkinButton3  返回
    //   GroupBox44     自动备份目录设置(退出软件时，会自动备份到指定的目录下)
    //   Label237       自动备份目录
    //   Edit213        the auto-backup folder, saved on close
    //   BitBtn151      选择备份目录
    //   Panel1         hidden panel of BitBtn1 备份, BitBtn2 恢复, BitBtn3 关闭
    explicit TFormxtbf(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void RadioButton1Click();
    void RadioButton2Click();
    void rb3Click();
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn151Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
