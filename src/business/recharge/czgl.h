#pragma once

#include <QWidget>

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

namespace Ui {
class TFormczgl;
}

// "体检卡充值管理" (MDI child): the recharge list with its search, new recharges, delete
// with reversal on the card, and export.
class TFormczgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormczgl(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormczgl() override;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QLabel *Label3;
    QLineEdit *Edit3;
    QPushButton *BitBtn7;
    QLabel *Label4;
    QLineEdit *Edit4;
    QPushButton *BitBtn8;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    ListGrid *DBGridEh1;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void Edit3Enter();
    void Edit3Exit();
    void Edit4Enter();
    void Edit4Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFormczgl> ui;
    Tdbhouse *m_data;
    bool m_shown = false;
};
