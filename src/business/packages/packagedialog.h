#pragma once

#include "business/packages/packages.h"

#include <QDialog>

class Dataset;
class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

// What the new-package and modify-package dialogs share: a name, the price of the ticked
// items, a remark, and a list of items with a tick box that is stored when its row posts.
class PackageDialog : public QDialog {
    Q_OBJECT
public:
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    ListGrid *dbgrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

public slots:
    virtual void FormShow() = 0;
    virtual void BitBtn1Click() = 0;
    void BitBtn2Click();
    void dbgrid1CellClick();
    void dbgrid1Exit();

protected:
    PackageDialog(Tdbhouse *data, Dataset *items, QWidget *parent);
    // After the form's setupUi: takes its controls and sets up the grid, the buttons and a
    // fixed size.
    template <class Form>
    void setUpControls(Form &ui)
    {
        Label1 = ui.Label1;
        Edit1 = ui.Edit1;
        Label2 = ui.Label2;
        Edit2 = ui.Edit2;
        Label3 = ui.Label3;
        Edit3 = ui.Edit3;
        GroupBox1 = ui.GroupBox1;
        dbgrid1 = ui.dbgrid1;
        BitBtn1 = ui.BitBtn1;
        BitBtn2 = ui.BitBtn2;
        setUpControls();
    }
    // Stores a pending tick (a failed store leaves the tick as it was) and shows the price
    // of the ticked items; returns the package the fields and ticks describe.
    packages::Package takePackage();
    // Shows a refusal of takePackage's package; true when there is none.
    bool acceptable(const packages::Package &package);
    void showPrice();

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

    Tdbhouse *m_data;
    Dataset *m_items;

private:
    void setUpControls();

    bool m_shown = false;
};
