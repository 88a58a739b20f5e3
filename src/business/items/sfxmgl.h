#pragma once

#include "screens/cardlist.h"

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormsfxmgl;
}

// The price list's single items (MDI child): search, new, modify, delete, export, import.
class TFormsfxmgl : public CardListScreen {
    Q_OBJECT
public:
    explicit TFormsfxmgl(QWidget *parent = nullptr);
    ~TFormsfxmgl() override;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn6;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn7;
    QPushButton *BitBtn5;
    ListGrid *dbgrid1;

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();

private:
    std::unique_ptr<Ui::TFormsfxmgl> ui;
};
