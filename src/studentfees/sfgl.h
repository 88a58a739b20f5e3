#pragma once

#include "feescreen.h"
#include "screens/screen.h"
#include "ui_sfgl.h"

class DateRange;
class QAction;
class QLabel;
class QMenu;
class Tdbhouse;

// "批量收费管理" (MDI child): the batch fee documents with their search and totals, the
// lines of the clicked document, selection ticks, payment, line corrections, deletion of
// ticked documents, export and printing.
class TFormsfgl : public Screen, public Ui::TFormsfgl {
    Q_OBJECT
public:
    // Components (from sfgl.ui):
    //   GroupBox1            查询条件
    //   Label3, cbxxmc       学校名称 — "所有" and the schools
    //   Label4, cbnjmc       年级名称
    //   Label5, cbbjmc       班级名称
    //   Label6, cbxq         学期名称
    //   Label1, Edit1        生成日期从 — first registration date
    //   BitBtn3              >>> — picks Edit1
    //   Label2, Edit2        到 — last registration date
    //   BitBtn6              >>> — picks Edit2
    //   Label7, Edit3        学号或姓名 — start of the student number or name
    //   GroupBox19           the payment state searched:
    //   rrball               所有
    //   rrbyf                已收所有款
    //   rrbwf                未全部收
    //   cbxz                 全选 — ticks or unticks every listed document
    //   BitBtn1              查询
    //   BitBtn2              收费管理 — menu pop1
    //   BitBtn7              批量打印收费单 — menu pop2
    //   BitBtn9              钩选记录全部删除
    //   BitBtn4              导出汇总Excel
    //   BitBtn8              导出明细Excel
    //   BitBtn5              返回
    //   pg1                  progress of a payment run
    //   bitpl, bitplxz       hidden: label the print groups of all / ticked lines
    //   GroupBox3            应收款汇总
    //   dbgrid2              the documents (qyskhz)
    //   sb1                  the five totals, caption and amount
    //   GroupBox2            先钩选好应收款明细(双击一条明细可以修改)
    //   dbgrid1              the lines of the clicked document (qyskcx)
    // Made here:
    //   pop1: MenuItem1 查询出来的记录全部收费, MenuItem2 钩选的记录收费
    //   pop2: MenuItem3 查询出来的记录全部打印, MenuItem4 钩选的记录打印, N1 (separator), N2 报表设计
    //   PopupMenu1 (on dbgrid1): N3 删除一条记录, N4 (separator), N5 修改一条记录
    explicit TFormsfgl(Tdbhouse &data, QWidget *parent = nullptr);

    QMenu *pop1;
    QAction *MenuItem1;
    QAction *MenuItem2;
    QMenu *pop2;
    QAction *MenuItem3;
    QAction *MenuItem4;
    QAction *N1;
    QAction *N2;
    QMenu *PopupMenu1;
    QAction *N3;
    QAction *N4;
    QAction *N5;

    // Text of one of the ten panels of sb1.
    QString statusText(int panel) const;

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void cbxzClick();
    void dbgrid2CellClick();
    void dbgrid2Exit();
    void dbgrid1CellClick();
    void dbgrid1Exit();
    void dbgrid1DblClick();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void MenuItem4Click();
    void N2Click();
    void N3Click();
    void N5Click();
    void bitplClick();
    void bitplxzClick();

private:
    // pop1, pop2 and PopupMenu1.
    void addMenus();
    // The ten panels of sb1: captions at even places, totals at odd ones.
    void addStatusPanels();
    // The document and line lists, their columns and posters.
    void setUpLists();
    feescreen::SearchFields searchFields() const;
    // Asks for the payee and date and runs one of the payments; the search runs after it.
    void pay(bool tickedOnly);
    // The line dialog over the current line; withClass also edits the class.
    void editLine(bool withClass);
    void writeLine(const std::function<void()> &write);

    DateRange *m_dates;
    QList<QLabel *> m_panels;
    // The document last clicked in the list; a line change shows it again.
    QString m_currentDocNo;
};
