#pragma once

#include <QDialog>

#include <memory>

class ListGrid;
class QLineEdit;
class QPushButton;
class Tdbhouse;

namespace Ui {
class TFormdczyxx;
}

// "摘要信息查询": the remembered summary phrases of qzy; searched, picked ("选择" closes
// with Accepted) and deleted.
class TFormdczyxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormdczyxx(QWidget *owner = nullptr, Tdbhouse *data = nullptr);
    ~TFormdczyxx() override;

    QLineEdit *Edit1;
    QPushButton *spSkinButton1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    ListGrid *DBGrid1;

public slots:
    void FormShow();
    void spSkinButton1Click();
    void BitBtn3Click();
    void DBGrid1DblClick();
    // Enter in the grid picks the current phrase.
    void DBGrid1KeyPress();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFormdczyxx> ui;
    Tdbhouse *m_data;
};
