#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class Tmmlr1_fm;
}

class Tdbhouse;

// Takes the old password, the new one and its confirmation. On "确定" with every check
// passed it hands them over as data's EnteredOldPassword and EnteredNewPassword and accepts.
class Tmmlr1_fm : public QDialog {
    Q_OBJECT
public:
    explicit Tmmlr1_fm(Tdbhouse &data, QWidget *parent = nullptr);
    ~Tmmlr1_fm() override;

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QPushButton *BitBtn1;

public slots:
    void Edit1KeyPress();
    void Edit2KeyPress();
    void BitBtn1Click();

private:
    std::unique_ptr<Ui::Tmmlr1_fm> ui;
    Tdbhouse &m_data;
};
