#pragma once

#include "ui_drkkxx.h"

#include <QDialog>

// Imports card stock rows from a workbook, or empties the stock.
class TFormdrkkxx : public QDialog, public Ui::TFormdrkkxx {
    Q_OBJECT
public:
    explicit TFormdrkkxx(QWidget *parent = nullptr);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Label2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
