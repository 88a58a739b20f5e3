#pragma once

#include "feescreen.h"
#include "screens/screen.h"
#include "ui_sfbjgl.h"

class DateRange;
class QLabel;
class Tdbhouse;

// "欠款补交管理" (MDI child): fee documents with their totals, the lines and repayments of
// the document clicked last, new repayments, their reversal, and the list exports.
class TFormsfbjgl : public Screen, public Ui::TFormsfbjgl {
    Q_OBJECT
public:
    // Components (from sfbjgl.ui):
    //   GroupBox1        查询条件
    //   Label3, cbxxmc   学校名称 — "所有" and the schools
    //   Label4, cbnjmc   年级名称
    //   Label5, cbbjmc   班级名称
    //   Label6, cbxq     学期名称
    //   Label1, Edit1    生成日期从 — first registration date
    //   BitBtn3          >>> — picks Edit1
    //   Label2, Edit2    到 — last registration date
    //   BitBtn6          >>> — picks Edit2
    //   GroupBox19       the payment state searched:
    //   rrball           所有
    //   rrbyf            已付清
    //   rrbwf            未付清 (at first)
    //   BitBtn1          查询
    //   BitBtn2          新增补交 — the repayment form over the current document
    //   BitBtn7          导出汇总Excel
    //   BitBtn4          导出明细Excel
    //   BitBtn5          返回
    //   GroupBox3        应收款汇总
    //   dbgrid2          the documents (qyskhz)
    //   sb1              the five totals, caption and amount
    //   GroupBox2        应收款明细/补交记录
    //   pgg1             the tabs:
    //   TabSheet1        应收款明细
    //   dbgrid1          the lines of the clicked document (qyskcx)
    //   TabSheet2        补交记录
    //   DBGrid13         its repayments (qhkmxcx)
    //   BitBtn8          删除补交记录 — reverses the current repayment
    explicit TFormsfbjgl(Tdbhouse &data, QWidget *parent = nullptr);

    // The ten panels of sb1: captions at even places, totals at odd ones.
    QString panelText(int panel) const;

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
    void dbgrid2CellClick();
    void dbgrid1CellClick();
    void dbgrid1Exit();

private:
    feescreen::SearchFields searchFields() const;
    void showDocument(const QString &djh, bool tick);
    void returnToCurrentDocument();

    DateRange *m_dates;
    QList<QLabel *> m_panels;
    // The document last clicked in the list; the list returns to it after a repayment.
    QString m_currentDocNo;
};
