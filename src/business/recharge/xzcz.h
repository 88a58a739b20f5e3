#pragma once

#include <QDialog>

namespace lookups {
struct Card;
}

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Tdbhouse;

namespace Ui {
class TFormxzcz;
}

// "充值管理": finds a card in state "正常", records a recharge on it and resets for the next
// one until "返回".
class TFormxzcz : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzcz(QWidget *owner = nullptr, Tdbhouse *data = nullptr);
    ~TFormxzcz() override;

    QLineEdit *Edit1;
    QPushButton *BitBtn4;
    QLineEdit *Edit2;
    QLineEdit *Edit6;
    QLineEdit *Edit4;
    QLineEdit *Edit3;
    QLineEdit *Edit5;
    QLineEdit *Edit7;
    QLineEdit *Edit8;
    QPushButton *BitBtn5;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void Edit1KeyPress();
    void Edit3Change();
    void Edit5Change();

private:
    void showCard(const lookups::Card &card);
    void updateBalanceAfter();
    void zeroEmptyAmounts();

    std::unique_ptr<Ui::TFormxzcz> ui;
    Tdbhouse *m_data;
    bool m_updating = false;
};
