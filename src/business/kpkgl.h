#pragma once

#include "ui_kpkgl.h"

#include <QWidget>

// The card stock list (MDI child): search, new, modify, delete, export and import.
class TFormkpkgl : public QWidget, public Ui::TFormkpkgl {
    Q_OBJECT
public:
    explicit TFormkpkgl(QWidget *parent = nullptr);
    ~TFormkpkgl() override;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The open card stock screen, or nullptr.
extern TFormkpkgl *Formkpkgl;
