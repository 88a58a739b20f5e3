#pragma once

#include "feedocs.h"
#include "screens/screen.h"
#include "ui_xgsfmx.h"

#include <QStringList>

#include <optional>

// "修改": one fee line. The amount after discount and the outstanding amount follow the
// price, the discount and the amount received; "确定" accepts once the texts convert, and
// change() gives the line as entered.
class TFormxgsfmx : public ScreenDialog, private Ui::TFormxgsfmx {
    Q_OBJECT
public:
    // Components (from xgsfmx.ui):
    //   Label9     班级名称
    //   cbbjmc     the class (written only by "修改一条记录")
    //   Label1     收费项目名称
    //   ComboBox1  the fee item, from the items of the document's class
    //   Label2     收费标准价
    //   Edit1      the price
    //   Label3     优惠金额(减免)
    //   Edit2      the discount
    //   Label4     优惠后金额
    //   Edit3      the amount after discount, computed
    //   Label5     已收款金额
    //   Edit4      the amount received
    //   Label6     未收款金额
    //   Edit5      the outstanding amount, computed
    //   Label7     收费日期
    //   Edit6      the payment date; empty: none
    //   BitBtn3    >>> — picks the payment date
    //   Label8     备注说明
    //   Edit7      the line's remark
    //   BitBtn1    确定
    //   BitBtn2    返回
    //   comje      hidden: recomputes Edit3 and Edit5
    explicit TFormxgsfmx(Tdbhouse &data, QWidget *owner = nullptr);

    // Fills the dialog from a line as the list shows it, with the fee items offered; with
    // classes also the class list, on the line's class. Amounts still as shown pass as
    // stored, and the line is written only while it holds these.
    void setLine(const feedocs::ShownLine &line, const QStringList &items,
                 const std::optional<QStringList> &classes = std::nullopt);
    // The line as entered; withClass is the caller's.
    feedocs::LineChange change() const;

public slots:
    void comjeClick();
    void Edit2Change();
    void BitBtn1Click();
    void BitBtn3Click();

private:
    bool m_computing = false;
    feedocs::ShownLine m_shown;
};
