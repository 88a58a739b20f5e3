#pragma once

#include "screens/screen.h"
#include "ui_dckxx.h"

#include <QString>

#include <optional>

class QLineEdit;

// A stock row as the picker hands it back.
struct StockNumber {
    QString tjkh;
    QString kbh;
};

// The stock picker: shows the stock lookup (qdcty), narrows it; "确定", a double click or
// Enter in the list close it with the current row as choice().
class TFormdckxx : public ScreenDialog, public Ui::TFormdckxx {
    Q_OBJECT
public:
    // Components (from dckxx.ui):
    //   GroupBox1  the search
    //   Label1     体检卡号或卡编号  Edit1    number or serial, beginning with
    //   BitBtn3    查询              BitBtn1  确定              BitBtn2  返回
    //   dbgrid1    the stock rows found (qdcty)
    explicit TFormdckxx(Tdbhouse &data, QWidget *parent = nullptr);

    // The row chosen; empty until the picker closed with "确定".
    std::optional<StockNumber> choice() const { return m_choice; }

public slots:
    void FormShow() override;
    void BitBtn3Click();
    void dbgrid1DblClick();
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<StockNumber> m_choice;
};

// The ">>>" beside a card number: looks number up in the stock and fills number and
// serial from the one match or the picker. Returns true when they were filled.
bool lookupStockNumber(Tdbhouse &data, QWidget *parent, QLineEdit *number, QLineEdit *serial);
