#pragma once

#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TFormxtbf;
}

// Backup and restore of the local database file (MDI child); restore only for ADMIN.
// Also keeps the auto-backup folder of the settings.
class TFormxtbf : public QWidget {
    Q_OBJECT
public:
    explicit TFormxtbf(QWidget *parent = nullptr);
    ~TFormxtbf() override;

    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtn4;
    QRadioButton *rb3;
    QLineEdit *Edit2;
    QPushButton *BitBtn5;
    QPushButton *spb1;
    QPushButton *spb2;
    QPushButton *spSkinButton3;
    QGroupBox *GroupBox44;
    QLabel *Label237;
    QLineEdit *Edit213;
    QPushButton *BitBtn151;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

public slots:
    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void rb3Click();
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn151Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFormxtbf> ui;
};
