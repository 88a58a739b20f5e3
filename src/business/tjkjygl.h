#pragma once

#include "ui_tjkjygl.h"

#include <QString>
#include <QWidget>

// The card state screens (MDI child): one class, configured to disable cards
// (TFormtjkjygl) or to enable them again (TFormtjkktgl).
class TFormtjkjygl : public QWidget, public Ui::TFormtjkjygl {
    Q_OBJECT
public:
    enum class Target { Disabled, Normal };

    explicit TFormtjkjygl(QWidget *parent = nullptr) : TFormtjkjygl(Target::Disabled, parent) {}
    ~TFormtjkjygl() override;

    Target target() const { return m_target; }

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn5Click();

protected:
    TFormtjkjygl(Target target, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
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

// The open disable and enable screens, or nullptr.
extern TFormtjkjygl *Formtjkjygl;
extern TFormtjkktgl *Formtjkktgl;
