#pragma once

#include "screens/screen.h"
#include "ui_tjkjygl.h"

#include <QString>

// The card state screens (MDI child): one class, configured to disable cards
// (TFormtjkjygl) or to enable them again (TFormtjkktgl).
class TFormtjkjygl : public Screen, public Ui::TFormtjkjygl {
    Q_OBJECT
public:
    // Components (from tjkjygl.ui):
    //   GroupBox1  查询条件
    //   Label1     姓名或电话        Edit1      name or phone, contained in
    //   Label2     体检卡号          Edit2      number or serial, beginning with
    //   Label3     体检状态          ComboBox1  所有 / 正常 / 禁用
    //   BitBtn1    查询              BitBtn2    设置禁用 (设置卡正常 when enabling)
    //   BitBtn4    导出Excel         BitBtn5    返回
    //   dbgrid1    the issued cards with their state (qbkcx)
    enum class Target { Disabled, Normal };

    explicit TFormtjkjygl(Tdbhouse &data, QWidget *parent = nullptr)
        : TFormtjkjygl(data, Target::Disabled, parent)
    {}

    Target target() const { return m_target; }

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn5Click();

protected:
    TFormtjkjygl(Tdbhouse &data, Target target, QWidget *parent);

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
    explicit TFormtjkktgl(Tdbhouse &data, QWidget *parent = nullptr)
        : TFormtjkjygl(data, Target::Normal, parent)
    {}
};
