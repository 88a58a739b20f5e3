#pragma once

#include "screens/screen.h"
#include "ui_xhgl.h"

#include <QString>

class DateRange;
class Tdbhouse;

namespace chargelist {
struct StoredHeader;
}

// "体检收费管理" (MDI child): the stored exam sheets with their search, the lines of the
// selected sheet, a new sheet, modifying and deleting a sheet (its card deduction goes
// back to the card), and the export of either list.
class Tformxhgl : public Screen, public Ui::Tformxhgl {
    Q_OBJECT
public:
    explicit Tformxhgl(Tdbhouse &data, QWidget *parent = nullptr);

    // Components (from xhgl.ui):
    //   GroupBox1  查询条件
    //   Label1     体检卡号或姓名或电话
    //   Edit1      the search text
    //   Label2     体检日期从
    //   Edit2      first exam date
    //   BitBtn8    >>> — picks Edit2's date
    //   Label3     到
    //   Edit3      last exam date
    //   BitBtn9    >>> — picks Edit3's date
    //   BitBtn1    查询
    //   BitBtn2    新增
    //   BitBtn6    修改
    //   BitBtn3    删除
    //   BitBtn4    导出汇总Excel
    //   BitBtn7    导出明细Excel
    //   BitBtn5    返回
    //   GroupBox2  体检汇总表
    //   dbgrid1    the sheets, over qtchz
    //   GroupBox3  体检明细表
    //   DBGrid2    the lines of one sheet, over qtcmx

    // The number of the sheet the operator last clicked, moved to or modified.
    QString currentDocNo() const { return m_currentDocNo; }

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void dbgrid1CellClick();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();
    // What the pickers beside the date fields do (DateRange opens them on a click).
    void BitBtn8Click();
    void BitBtn9Click();

private:
    bool hasSheets() const;
    void showLines(const QString &djh);
    void sheetRowChanged(int row);
    // Opens the exam sheet on a stored sheet whose lines are in the scratch table.
    void editStoredSheet(const chargelist::StoredHeader &header);

    DateRange *m_dates;
    bool m_searching = false;
    QString m_linesOf; // the sheet whose lines DBGrid2 shows
    QString m_currentDocNo;
};
