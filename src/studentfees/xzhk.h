#pragma once

#include "platform/desktop/errors.h"
#include "screens/screen.h"
#include "ui_xzhk.h"

#include <QList>

class Report;
class Tdbhouse;

namespace repayments {
struct Entry;
}

// "补交管理": records one repayment of the document the arrears screen filled in, previews
// its receipt and opens the receipt designer. Accepted once the repayment is stored; the
// opener shows the document's lines and repayments again.
class TFormxzhk : public ScreenDialog, public Ui::TFormxzhk {
    Q_OBJECT
public:
    // Components (from xzhk.ui):
    //   Edit1          单据单号 — the document repaid
    //   Edit2          学生姓名
    //   Edit12         本张单总额 — the document's amount after discount
    //   Edit4          本张单据欠款 — what the document owes
    //   Edit5          本张单据已还款 — what it received
    //   Edit11         客户联系电话
    //   Label3, Edit3  学生编号 (hidden)
    //   Edit6          自动单号 — the repayment's number
    //   Edit9          本次还款金额 — what the ticked lines owe
    //   BitBtn2        还清 (hidden) — copies Edit4 into Edit9
    //   Edit8          还款摘要 — the summary
    //   BitBtn4        选择 — completes the summary from the remembered phrases
    //   Edit10         登记日期
    //   BitBtn1        >>> — picks the date
    //   ComboBox1      收款人 — the payee
    //   prt            打印预览 — the receipt's preview
    //   spSkinButton1  保存
    //   spSkinButton2  返回
    //   spSkinButton3  补交单设计 — the receipt designer
    //   rmkdst         the receipt report (report/sttz.rmf)
    explicit TFormxzhk(Tdbhouse &data, QWidget *owner = nullptr);

    // The ticked lines of the document, in list order: the lines the save pays.
    void setLines(const QList<qint64> &lineIds) { m_lineIds = lineIds; }

    Report *rmkdst;

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void prtClick();
    void spSkinButton1Click();
    void spSkinButton2Click();
    void spSkinButton3Click();

private:
    repayments::Entry entry() const;
    // The widget of each Entry field the repayment's refusals name.
    FieldWidgets fieldWidgets() const;
    void zeroEmptyAmounts();
    void loadTemplate();
    // Writes the receipt row and shows its preview as a window over `over`.
    void previewReceipt(QWidget *over);

    QList<qint64> m_lineIds;
};
