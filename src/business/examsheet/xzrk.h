#pragma once

#include "data/dbhouse.h"
#include "business/examsheet/examsheet.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

class QKeyEvent;

namespace Ui {
class TFormxzrk;
}

// "编辑体检单": charges exam items and packages against one card, with cash making up the
// rest. The lines live in the local scratch table t_xhmxb (dataset qxhmxbd); the header in
// the fields. Opened modally (desktop::execDialog) by the charge list, which clicks the
// hidden `ini` (new sheet) or `ini2` (re-read of a stored sheet it put in place); it can
// also sit in an MDI area. The controls are public members named as their components.
class TFormxzrk : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzrk(QWidget *owner = nullptr, Tdbhouse *data = dbhouse);
    ~TFormxzrk() override;

    // True after `ini2` (a stored sheet being edited), false after `ini`.
    bool isEditingStoredSheet() const { return m_editing; }
    // The header as the fields hold it.
    examsheet::Sheet sheet() const;
    // The stored sheet the edit flow loaded (its header iid): the save replaces that sheet
    // only. Set after `ini2`; `ini` forgets it.
    void setStoredIid(qint64 iid) { m_storedIid = iid; }

    QFrame *Panel1;
    QLabel *Label1;
    QLineEdit *Edit1;      // 日期
    QPushButton *BitBtn12; // >>> date picker
    QLabel *Label2;
    QLineEdit *Edit2;      // 自动检体单号
    QLabel *Label21;
    QLineEdit *Edit9;      // 体检卡号
    QPushButton *BitBtn3;  // >>> card lookup
    QLabel *Label23;
    QLineEdit *Edit17;     // 卡编号
    QLabel *Label24;
    QLineEdit *Edit19;     // 姓名
    QLabel *Label11;
    QLineEdit *Edit22;     // 性别
    QLabel *Label27;
    QLineEdit *Edit23;     // 年龄
    QLabel *Label29;
    QLineEdit *Edit24;     // 联系电话
    QLabel *Label31;
    QLineEdit *Edit25;     // 单位名称
    QLabel *Label30;
    QComboBox *ComboBox1;  // 医师
    QLabel *Label25;
    QLineEdit *Edit20;     // 备注说明
    QTableView *DBGrid1;   // the lines, over qxhmxbd
    QFrame *Panel3;
    QPushButton *BitBtn4;  // 重填
    QPushButton *BitBtn5;  // 打印预览
    QPushButton *BitBtn6;  // 保存体检单
    QPushButton *BitBtn8;  // 报表设计
    QPushButton *BitBtn9;  // 返回
    QPushButton *ini;      // hidden: new-sheet reset
    QPushButton *ini2;     // hidden: re-read of a stored sheet
    QPushButton *btnfh;    // hidden: print groups
    QPushButton *prt;      // hidden: no action
    QFrame *Panel4;
    QLabel *Label33;
    QLineEdit *Edit26;     // 合计金额
    QLabel *Label34;
    QLineEdit *Edit27;     // 卡中金额
    QLabel *Label35;
    QLineEdit *Edit28;     // 卡中扣费
    QLabel *Label36;
    QLineEdit *Edit29;     // 卡中余额
    QLabel *Label37;
    QLineEdit *Edit30;     // 现金金额
    QLabel *Label38;
    QLineEdit *Edit31;     // 找零金额

public slots:
    void iniClick();
    void ini2Click();
    void btnfhClick();
    void prtClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn12Click();
    // Enter in the grid, and the ellipsis button of the item column.
    void DBGrid1KeyPress();
    void DBGrid1EditButtonClick();
    // Clicking a cell, leaving a column or the grid: the current line is posted.
    void DBGrid1CellClick();
    void DBGrid1ColExit();
    void DBGrid1Exit();
    void Edit26Change();
    void Edit28Change();
    void Edit30Change();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void clearHeader();
    void loadDoctors();
    void openLines();
    void takeCard();
    void pickItem(int row);
    // Posts the current line; a refusal of the local file is shown and gives false.
    bool postLine();
    void focusField(examsheet::Field field);
    void recomputeBalanceAfter();
    void recomputeChange();
    void sortLines(int column);

    std::unique_ptr<Ui::TFormxzrk> ui;
    Tdbhouse *m_data;
    bool m_editing = false;
    qint64 m_storedIid = 0;
    bool m_movingWithinRow = false;
};
