#pragma once

#include "ui_bkgl.h"

#include <QWidget>

// The card list (MDI child): search, issue, modify and export.
class TFormbkgl : public QWidget, public Ui::TFormbkgl {
    Q_OBJECT
public:
    explicit TFormbkgl(QWidget *parent = nullptr);
    ~TFormbkgl() override;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn4Click();
    void BitBtn5Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The open card list, or nullptr.
extern TFormbkgl *Formbkgl;
