#pragma once

#include <QWidget>

#include <memory>

class ListGrid;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTimer;

namespace Ui {
class Tuserfm;
}

// The operator screen (MDI child): add, change, delete, rename and change passwords of
// the operators of userk, listed through the shared dataset quserk.
class Tuserfm : public QWidget {
    Q_OBJECT
public:
    explicit Tuserfm(QWidget *parent = nullptr);
    ~Tuserfm() override;

    enum class Mode { Browse, Add, Modify };
    Mode mode() const { return m_mode; }
    // Whether an addition or a change waits for "保存".
    bool isPending() const { return m_mode == Mode::Add || m_changed; }

    QPushButton *spSkinButton1;
    QPushButton *spSkinButton2;
    QPushButton *spSkinButton3;
    QPushButton *spSkinButton4;
    QPushButton *spSkinButton5;
    QPushButton *spSkinButton6;
    QPushButton *spSkinButton7;
    QLineEdit *DBEdit1;
    QLineEdit *DBEdit2;
    QLineEdit *DBEdit3;
    QPushButton *BitBtn8;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    ListGrid *DBGrid1;
    QWidget *Panel1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    QPushButton *BitBtn6;
    QPushButton *BitBtn7;
    QMenu *PopupMenu1;
    QAction *N1;
    QTimer *Timer1;

public slots:
    void FormShow();
    void Timer1Timer();
    void spSkinButton1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn6Click();
    void BitBtn1Click();
    void N1Click();
    void BitBtn8Click();
    void DBGrid1CellClick(int row);
    void DBEdit1Enter();
    void DBEdit1Change();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reopenList();
    void showCurrentRow();
    void setFieldsEditable(bool editable);
    void setMode(Mode mode);

    std::unique_ptr<Ui::Tuserfm> ui;
    Mode m_mode = Mode::Browse;
    bool m_changed = false;  // a field of the current row was typed into
    QString m_originalCode;  // stored code of the row being changed
};
