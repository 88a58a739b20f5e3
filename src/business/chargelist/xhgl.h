#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

namespace chargelist {
struct StoredHeader;
}

namespace Ui {
class Tformxhgl;
}

// "体检收费管理" (MDI child): the stored exam sheets with their search, the lines of the
// selected sheet, a new sheet, modifying and deleting a sheet (its card deduction goes
// back to the card), and the export of either list.
class Tformxhgl : public QWidget {
    Q_OBJECT
public:
    explicit Tformxhgl(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~Tformxhgl() override;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QPushButton *BitBtn8;
    QLabel *Label3;
    QLineEdit *Edit3;
    QPushButton *BitBtn9;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn6;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn7;
    QPushButton *BitBtn5;
    QGroupBox *GroupBox2;
    ListGrid *dbgrid1;
    QGroupBox *GroupBox3;
    ListGrid *DBGrid2;

public slots:
    void FormShow();
    void BitBtn1Click();
    void dbgrid1CellClick();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void Edit2Enter();
    void Edit2Exit();
    void Edit3Enter();
    void Edit3Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasSheets() const;
    void showLines(const QString &djh);
    void sheetRowChanged(int row);
    // Opens the exam sheet on a stored sheet whose lines are in the scratch table.
    void editStoredSheet(const chargelist::StoredHeader &header);

    std::unique_ptr<Ui::Tformxhgl> ui;
    Tdbhouse *m_data;
    bool m_shown = false;
    bool m_searching = false;
    QString m_linesOf; // the sheet whose lines DBGrid2 shows
};
