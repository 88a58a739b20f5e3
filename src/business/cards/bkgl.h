#pragma once

#include "screens/cardlist.h"

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormbkgl;
}

// The card list (MDI child): search, issue, modify and export.
class TFormbkgl : public CardListScreen {
    Q_OBJECT
public:
    explicit TFormbkgl(QWidget *parent = nullptr);
    ~TFormbkgl() override;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn6;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    ListGrid *dbgrid1;

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn4Click();
    void BitBtn5Click();

private:
    std::unique_ptr<Ui::TFormbkgl> ui;
};
