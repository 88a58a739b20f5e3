#pragma once

#include "common/workbookimport.h"

#include <QDialog>

#include <functional>

class Dataset;
class QLabel;
class QProgressBar;
class QPushButton;

// The shape of the dialogs that import a list from a workbook or empty it: BitBtn1
// imports, BitBtn2 deletes every record, BitBtn3 closes, the link label Label2 opens the
// template folder and pg1 shows the progress. A subclass lays them out and writes the
// two actions with importRows() and deleteAll().
class WorkbookImportDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *pg1 = nullptr;

public slots:
    virtual void BitBtn1Click() = 0;
    virtual void BitBtn2Click() = 0;
    void BitBtn3Click();
    void Label2Click();

protected:
    using QDialog::QDialog;
    // Takes the subclass's controls and connects them to the handlers.
    void attach(QPushButton *import, QPushButton *deleteAll, QPushButton *back, QLabel *link,
                QProgressBar *bar);
    // Imports a chosen workbook through write; when stored, reopens list (an error there is
    // left to the list screen's own search) and closes the dialog.
    void importRows(const workbookimport::RowWriter &write, Dataset *list);
    // Asks question; on Yes runs remove, says "删除成功！" and closes the dialog.
    void deleteAll(const QString &question, const std::function<void()> &remove);
    bool eventFilter(QObject *watched, QEvent *event) override;
};
