/*
 * Declares the doctor import dialog. The generated Ui class is kept behind a unique_ptr, and the
 * constructor fills the public widget pointers after setupUi.
 */
#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TFormdrysxx;
}

// Imports doctors from a workbook, or deletes every doctor.
class TFormdrysxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormdrysxx(QWidget *parent = nullptr);
    // Declared here and defaulted in the source, where Ui::TFormdrysxx is complete enough for
    // unique_ptr to delete it.
    ~TFormdrysxx() override;

    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QLabel *Label2;
    QProgressBar *pg1;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Label2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFormdrysxx> ui;
};
