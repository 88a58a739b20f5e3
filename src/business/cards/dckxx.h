#pragma once

#include <QDialog>

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormdckxx;
}

// The stock picker: shows the stock lookup (qdcty), narrows it, hands back its current row.
class TFormdckxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormdckxx(QWidget *parent = nullptr);
    ~TFormdckxx() override;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtn3;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    ListGrid *dbgrid1;

public slots:
    void FormShow();
    void BitBtn3Click();
    void dbgrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFormdckxx> ui;
};

// The ">>>" beside a card number: looks number up in the stock and fills number and
// serial from the one match or the picker. Returns true when they were filled.
bool lookupStockNumber(QWidget *parent, QLineEdit *number, QLineEdit *serial);
