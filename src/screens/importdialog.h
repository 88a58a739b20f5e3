#pragma once

#include "common/workbookimport.h"
#include "screens/screen.h"

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The shape of the dialogs that import a list from a workbook or empty it: one button
// imports, one deletes every record, one closes, a link label opens the template folder
// and a bar shows the progress. A subclass lays them out, hands them to attach() and writes
// the two actions with importRows() and deleteAll(). The opener shows its list again when
// the dialog has closed. While an import runs the window stays alive, its other buttons
// are off and a cancel button beside the bar (or Esc, or the close box) ends the import.
class WorkbookImportDialog : public ScreenDialog {
    Q_OBJECT
public:
    bool importing() const { return m_importing; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    virtual void BitBtn1Click() = 0;
    virtual void BitBtn2Click() = 0;
    void BitBtn3Click();
    void Label2Click();
    // Ends the import under way; nothing is stored.
    void cancelImport();
    void reject() override;

protected:
    using ScreenDialog::ScreenDialog;
    // Takes the subclass's controls and connects them to the handlers.
    void attach(QPushButton *import, QPushButton *deleteAll, QPushButton *back, QLabel *link, QProgressBar *bar);
    // Imports a chosen workbook through write; when stored, closes the dialog with Yes.
    void importRows(const workbookimport::RowWriter &write);
    // Asks question; on Yes runs remove, says "删除成功！" and closes the dialog with Yes.
    void deleteAll(const QString &question, const std::function<void()> &remove);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_link = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QPushButton *> m_buttons;
    bool m_importing = false;
    bool m_cancelled = false;
};
