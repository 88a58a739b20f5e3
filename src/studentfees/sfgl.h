#pragma once

#include <QWidget>

#include <memory>

class ListGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class Tdbhouse;

namespace Ui {
class TFormsfgl;
}

// "批量收费管理" (MDI child): the batch fee documents with their search and totals, the
// lines of the clicked document, selection ticks, payment, line corrections, deletion of
// ticked documents, export and printing.
class TFormsfgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormsfgl(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormsfgl() override;

    QGroupBox *GroupBox1;
    QLabel *Label3;
    QComboBox *cbxxmc;
    QLabel *Label4;
    QComboBox *cbnjmc;
    QLabel *Label5;
    QComboBox *cbbjmc;
    QLabel *Label6;
    QComboBox *cbxq;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtn3;
    QLabel *Label2;
    QLineEdit *Edit2;
    QPushButton *BitBtn6;
    QLabel *Label7;
    QLineEdit *Edit3;
    QGroupBox *GroupBox19;
    QRadioButton *rrball;
    QRadioButton *rrbyf;
    QRadioButton *rrbwf;
    QCheckBox *cbxz;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn7;
    QPushButton *BitBtn9;
    QPushButton *BitBtn4;
    QPushButton *BitBtn8;
    QPushButton *BitBtn5;
    QProgressBar *pg1;
    QPushButton *bitpl;
    QPushButton *bitplxz;
    QGroupBox *GroupBox3;
    ListGrid *dbgrid2;
    QStatusBar *sb1;
    QGroupBox *GroupBox2;
    ListGrid *dbgrid1;
    QMenu *pop1;
    QAction *MenuItem1;
    QAction *MenuItem2;
    QMenu *pop2;
    QAction *MenuItem3;
    QAction *MenuItem4;
    QAction *N1;
    QAction *N2;
    QMenu *PopupMenu1;
    QAction *N3;
    QAction *N4;
    QAction *N5;

    // Text of one of the ten panels of sb1.
    QString statusText(int panel) const;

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
    void BitBtn9Click();
    void Edit1Enter();
    void Edit1Exit();
    void Edit2Enter();
    void Edit2Exit();
    void cbxzClick();
    void dbgrid2CellClick();
    void dbgrid2Exit();
    void dbgrid1CellClick();
    void dbgrid1Exit();
    void dbgrid1DblClick();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void MenuItem4Click();
    void N2Click();
    void N3Click();
    void N5Click();
    void bitplClick();
    void bitplxzClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasDocuments() const;
    bool hasLines() const;
    void fillLookup(QComboBox *combo, const QString &listName);
    // Asks for the payee and date and runs one of the payments; the search runs after it.
    void pay(bool tickedOnly);
    // The line dialog over the current line; withClass also edits the class.
    void editLine(bool withClass);

    std::unique_ptr<Ui::TFormsfgl> ui;
    Tdbhouse *m_data;
    bool m_shown = false;
    QLabel *m_panels[10];
};
