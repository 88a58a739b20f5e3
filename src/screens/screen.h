#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

class Dataset;
class Tdbhouse;

// An MDI screen. It frees itself when closed and runs FormShow once, on its first show: a
// restore after minimising shows it again without FormShow, so what was typed stays. The
// datasets it shows are closed when it is closed. The screen table (src/app) opens screens
// with the data module of the run and finds the open one; no screen keeps a global pointer
// to itself. A screen reaches the data only through m_data, and hands it on to its logic
// and to the dialogs it opens.
//
//     class TFormxyz : public Screen, private Ui::TFormxyz { ... };
//     TFormxyz::TFormxyz(Tdbhouse &data, QWidget *parent) : Screen(data, parent)
//     {
//         setupUi(this);
//         closeOnClose(m_data->qxyz);
//         connect(BitBtn1, &QPushButton::clicked, this, &TFormxyz::BitBtn1Click);
//     }
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    // Runs once, when the screen is first shown.
    virtual void FormShow();

protected:
    // The screen shows dataset: it is closed when the screen is closed.
    void closeOnClose(Dataset *dataset);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The data module the screen was opened with; never null.
    Tdbhouse *const m_data;

private:
    QList<QPointer<Dataset>> m_datasets;
    bool m_shown = false;
};

// A modal dialog of a screen. Enter in one of its fields never clicks a button: no button is
// a default one (set on the first show, after the layout made its buttons). FormShow runs
// once, on the first show, as a screen's does: a dialog is made for one question and shown
// once, so its set-up belongs there; what must follow every show (a position) stays in the
// dialog's own showEvent. The opener hands it the data module, as the screen table hands it
// to a screen.
class ScreenDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScreenDialog(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    // Runs once, when the dialog is first shown.
    virtual void FormShow();

protected:
    // A title bar without buttons: the dialog closes through its own buttons only.
    void noTitleButtons();

    void showEvent(QShowEvent *event) override;

    // The data module the dialog was opened with; never null.
    Tdbhouse *const m_data;

private:
    bool m_shown = false;
};

// Whether a list screen may act on its dataset's current row (open and not empty).
bool hasRows(const Dataset *dataset);

// Enter in a field of dialog must not click a button: no button is a default one.
void noDefaultButtons(QDialog *dialog);
