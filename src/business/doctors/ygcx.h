#pragma once

#include "screens/cardlist.h"

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace Ui {
class TFormygcx;
}

// The doctors list (MDI child): search by name and phone, new, modify, delete, export to
// a spreadsheet, import.
class TFormygcx : public CardListScreen {
    Q_OBJECT
public:
    explicit TFormygcx(QWidget *parent = nullptr);
    ~TFormygcx() override;

    QGroupBox *spSkinGroupBox2;
    QLabel *Label3;
    QLineEdit *Edit1;
    QLabel *Label4;
    QLineEdit *Edit2;
    QPushButton *spSkinButton4;
    QPushButton *BitBtn1;
    QPushButton *spSkinButton1;
    QPushButton *spSkinButton2;
    QPushButton *spSkinButton3;
    QPushButton *spSkinButton7;
    QPushButton *spSkinButton5;
    QPushButton *spSkinButton6;
    ListGrid *DBGrid1;
    QStatusBar *sb1;

    // Panel 0 ("总记录数：") or 1 (the number of doctors listed) of sb1.
    QString statusText(int panel) const;

public slots:
    void FormShow() override;
    void spSkinButton4Click();
    void BitBtn1Click();
    void spSkinButton1Click();
    void spSkinButton2Click();
    void spSkinButton3Click();
    void spSkinButton7Click();
    void spSkinButton5Click();
    void spSkinButton6Click();

private:
    void showCount();

    std::unique_ptr<Ui::TFormygcx> ui;
    QLabel *m_panels[2];
};
