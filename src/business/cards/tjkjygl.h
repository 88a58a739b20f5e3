#pragma once

#include "screens/cardlist.h"

#include <QString>

#include <memory>

class QComboBox;
class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormtjkjygl;
}

// The card state screens (MDI child): one class, configured to disable cards
// (TFormtjkjygl) or to enable them again (TFormtjkktgl).
class TFormtjkjygl : public CardListScreen {
    Q_OBJECT
public:
    enum class Target { Disabled, Normal };

    explicit TFormtjkjygl(QWidget *parent = nullptr) : TFormtjkjygl(Target::Disabled, parent) {}
    ~TFormtjkjygl() override;

    Target target() const { return m_target; }

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QLabel *Label3;
    QComboBox *ComboBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    ListGrid *dbgrid1;

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn5Click();

protected:
    TFormtjkjygl(Target target, QWidget *parent);

private:
    std::unique_ptr<Ui::TFormtjkjygl> ui;
    Target m_target;
    QString m_state;
    QString m_already;
    QString m_confirm;
};

// The enable configuration.
class TFormtjkktgl : public TFormtjkjygl {
    Q_OBJECT
public:
    explicit TFormtjkktgl(QWidget *parent = nullptr) : TFormtjkjygl(Target::Normal, parent) {}
};
