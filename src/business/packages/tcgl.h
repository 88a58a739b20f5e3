#pragma once

#include <QWidget>

#include <memory>

class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

namespace Ui {
class TFormtcgl;
}

// "体检套餐管理" (MDI child): the package list with its search, the items of the selected
// package, new, modify and delete of packages, and the export of either list.
class TFormtcgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormtcgl(QWidget *parent = nullptr, Tdbhouse *data = nullptr);
    ~TFormtcgl() override;

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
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
    ListGrid *DBGridEh1;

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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool hasPackages() const;
    void showContents(const QString &tcmc);
    void packageRowChanged(int row);
    // Runs the search again and stands on package tcmc when it is still listed.
    void searchAgain(const QString &tcmc);

    std::unique_ptr<Ui::TFormtcgl> ui;
    Tdbhouse *m_data;
    bool m_shown = false;
    bool m_searching = false;
    QString m_contentsOf; // the package whose items DBGridEh1 shows
};
