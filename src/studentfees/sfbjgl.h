#pragma once

#include <QWidget>

#include <memory>

class ListGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class Tdbhouse;

namespace Ui {
class TFormsfbjgl;
}

// "欠款补交管理" (MDI child): fee documents with their totals, the lines and repayments of
// the document clicked last, new repayments, their reversal, and the list exports.
class TFormsfbjgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormsfbjgl(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormsfbjgl() override;

    QGroupBox *GroupBox1;
    QComboBox *cbxxmc;
    QComboBox *cbnjmc;
    QComboBox *cbbjmc;
    QComboBox *cbxq;
    QLineEdit *Edit1;
    QPushButton *BitBtn3;
    QLineEdit *Edit2;
    QPushButton *BitBtn6;
    QGroupBox *GroupBox19;
    QRadioButton *rrball;
    QRadioButton *rrbyf;
    QRadioButton *rrbwf;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn7;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    QGroupBox *GroupBox3;
    ListGrid *dbgrid2;
    QStatusBar *sb1;
    QGroupBox *GroupBox2;
    QTabWidget *pgg1;
    QWidget *TabSheet1;
    ListGrid *dbgrid1;
    QWidget *TabSheet2;
    ListGrid *DBGrid13;
    QPushButton *BitBtn8;

    // The ten panels of sb1: captions at even places, totals at odd ones.
    QString panelText(int panel) const;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void dbgrid2CellClick();
    void dbgrid1CellClick();
    void dbgrid1Exit();
    void Edit1Enter();
    void Edit1Exit();
    void Edit2Enter();
    void Edit2Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDocument(const QString &djh, bool tick);
    void returnToCurrentDocument();

    std::unique_ptr<Ui::TFormsfbjgl> ui;
    Tdbhouse *m_data;
    QList<QLabel *> m_panels;
    bool m_shown = false;
};
