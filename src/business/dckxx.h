#pragma once

#include "ui_dckxx.h"

#include <QDialog>

class QLineEdit;

// The stock picker: shows the stock lookup (qdcty), narrows it, hands back its current row.
class TFormdckxx : public QDialog, public Ui::TFormdckxx {
    Q_OBJECT
public:
    explicit TFormdckxx(QWidget *parent = nullptr);

public slots:
    void FormShow();
    void BitBtn3Click();
    void dbgrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The ">>>" beside a card number: looks number up in the stock and fills number and
// serial from the one match or the picker. Returns true when they were filled.
bool lookupStockNumber(QWidget *parent, QLineEdit *number, QLineEdit *serial);
