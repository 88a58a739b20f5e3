#pragma once

#include <QWidget>

#include <memory>

class Dataset;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace Ui {
class Tyhsqglfm;
}

// The rights editor (MDI child): top menus, their items and the rights the chosen
// operator holds, through the shared datasets funk, subfunk and yhgrant.
class Tyhsqglfm : public QWidget {
    Q_OBJECT
public:
    explicit Tyhsqglfm(QWidget *parent = nullptr);
    ~Tyhsqglfm() override;

    // The list that last had the focus; it decides what "授权" grants.
    enum class ActiveList { None, Menus, Items, Granted };
    ActiveList activeList() const { return m_active; }

    QLabel *Label6;
    QListView *Look1;
    QListView *look3;
    QListView *Look2;
    QLabel *Label1;
    QLabel *Label5;
    QLabel *Label2;
    QComboBox *ComboBox1;
    QLineEdit *Edit1;
    QPushButton *SB1;
    QPushButton *sb2;
    QPushButton *SB3;
    QPushButton *SB4;
    QPushButton *BitBtn1;
    QLabel *Label7;

public slots:
    void FormShow();
    void ComboBox1Change();
    void ComboBox1Exit();
    void Look1Enter();
    void look3Enter();
    void Look2Enter();
    void SB1Click();
    void Look1DblClick();
    void look3DblClick();
    void SB3Click();
    void Look2DblClick();
    void SB4Click();
    void sb2Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString chosenCode() const;
    void markActive(ActiveList list);
    void setGranting(bool granting);
    // Grants the current top menu (items: false) or the current item with its top menu.
    void grant(bool item);
    // Withdraws the current right; protectedAsBox: the super user's refusal as a "提示" box.
    void withdraw(bool protectedAsBox);
    bool reloadGranted();

    std::unique_ptr<Ui::Tyhsqglfm> ui;
    ActiveList m_active = ActiveList::None;
};
