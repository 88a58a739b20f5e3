#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxzsfxm;
}

// Creates or replaces a single item of the price list by its name. A new name leaves the
// dialog open and empty for the next item; a replaced one closes it.
class TFormxzsfxm : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzsfxm(QWidget *parent = nullptr);
    ~TFormxzsfxm() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QLabel *Label3;
    QLineEdit *Edit3;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *ini;

public slots:
    void Edit1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void iniClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a key typed into the price is discarded before the numeric filter sees it.
    static bool Edit3KeyPress(const QKeyEvent *event);

    std::unique_ptr<Ui::TFormxzsfxm> ui;
};
