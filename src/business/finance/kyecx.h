#pragma once

#include "business/finance/financescreen.h"

#include <memory>

class QAction;
class QMenu;
class Tdbhouse;

namespace Ui {
class TFormkyecx;
}

// "体检卡余额查询" (MDI child): card accounts with their totals and balance; "修改" in the
// list's popup menu corrects a card's totals.
class TFormkyecx : public FinanceScreen {
    Q_OBJECT
public:
    explicit TFormkyecx(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormkyecx() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QMenu *PopupMenu1;
    QAction *N1;

public slots:
    void FormShow() override;
    void BitBtn1Click() override;
    void N1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::TFormkyecx> ui;
};
