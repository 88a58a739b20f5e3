#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxzyg;
}

// New doctors, one after another until "返回"; a name already listed is replaced.
class TFormxzyg : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzyg(QWidget *parent = nullptr);
    ~TFormxzyg() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label3;
    QLineEdit *Edit3;
    QLabel *Label4;
    QLineEdit *Edit4;
    QPushButton *spSkinButton4;
    QPushButton *spSkinButton1;

public slots:
    void FormShow();
    void spSkinButton4Click();
    void spSkinButton1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFormxzyg> ui;
};
