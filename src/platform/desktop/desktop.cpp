/*
 * Sends every desktop interaction through one Backend. The free functions call backend(), which
 * returns the object installed by setBackend when there is one, and otherwise this file's
 * RealBackend, which opens Qt dialogs. RealBackend parents its message boxes to the active window
 * and maps each BoxKind to a Qt box; Plain falls through to a box with no icon and only OK. The
 * program folder can be overridden in the same way, and WaitCursor pushes Qt's override cursor for
 * as long as it lives.
 */
#include "desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace desktop {

namespace {

class RealBackend final : public Backend {
public:
    bool messageBox(BoxKind kind, const QString &title, const QString &text) override
    {
        // May be null when no window of the program is active; the box then has no parent.
        QWidget *parent = QApplication::activeWindow();
        switch (kind) {
        case BoxKind::Question:
            // No is the default button, so pressing Enter declines; only Yes returns true.
            return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   == QMessageBox::Yes;
        case BoxKind::Confirm:
            // OK is the default button; Cancel, or closing the box, returns false.
            return QMessageBox::information(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
                   == QMessageBox::Ok;
        case BoxKind::Information:
            QMessageBox::information(parent, title, text);
            return true;
        case BoxKind::Error:
            QMessageBox::critical(parent, title, text);
            return true;
        case BoxKind::Warning:
            QMessageBox::warning(parent, title, text);
            return true;
        case BoxKind::Plain:
            // Plain leaves the switch for the box built below, and so does any value not listed
            // here.
            break;
        }
        // The title is whatever the caller passed; message() passes applicationTitle().
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        return true;
    }

    FileAnswer openFile(const FileRequest &r) override
    {
        FileAnswer a;
        // Seeded with the request's filter so the dialog starts on it; Qt writes the user's choice
        // back through the pointer.
        a.selectedFilter = r.selectedFilter;
        a.path = QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter, &a.selectedFilter);
        return a;
    }

    FileAnswer saveFile(const FileRequest &r) override
    {
        FileAnswer a;
        a.selectedFilter = r.selectedFilter;
        // The program asks its own overwrite question.
        a.path = QFileDialog::getSaveFileName(r.parent, r.caption, r.directory, r.filter, &a.selectedFilter,
                                              QFileDialog::DontConfirmOverwrite);
        return a;
    }

    QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    }

    bool inputText(QWidget *parent, const QString &title, const QString &label, QString &value) override
    {
        bool ok = false;
        // value is shown as the starting text and is overwritten only on OK, so a cancel leaves
        // the caller's text as it was.
        QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    }

    int execDialog(QDialog *dialog) override { return dialog->exec(); }

    // The path becomes a file URL so the desktop opens it with its associated program; false when
    // that fails.
    bool openLocalPath(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    QDateTime now() override { return QDateTime::currentDateTime(); }

    void quit() override
    {
        // Windows are closed before the event loop is told to exit with code 0.
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    }
};

RealBackend realBackend;
// Null means the real desktop; an installed backend is not owned and must outlive its use here.
Backend *current = nullptr;
// Empty means the executable's own folder.
QString folderOverride;

QString applicationTitle()
{
    QString title = QApplication::applicationDisplayName();
    // Falls back to the application name when no display name is set.
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace

Backend &backend()
{
    return current ? *current : realBackend;
}
void setBackend(Backend *b)
{
    current = b;
}

void message(const QString &text)
{
    backend().messageBox(BoxKind::Plain, applicationTitle(), text);
}
bool ask(const QString &text, const QString &title)
{
    return backend().messageBox(BoxKind::Question, title, text);
}
bool confirm(const QString &text, const QString &title)
{
    return backend().messageBox(BoxKind::Confirm, title, text);
}
void information(const QString &text, const QString &title)
{
    backend().messageBox(BoxKind::Information, title, text);
}
void error(const QString &text, const QString &title)
{
    backend().messageBox(BoxKind::Error, title, text);
}
void warning(const QString &text, const QString &title)
{
    backend().messageBox(BoxKind::Warning, title, text);
}

FileAnswer openFile(const FileRequest &request)
{
    return backend().openFile(request);
}
FileAnswer saveFile(const FileRequest &request)
{
    return backend().saveFile(request);
}
QString existingDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    return backend().existingDirectory(parent, caption, start);
}
bool inputText(QWidget *parent, const QString &title, const QString &label, QString &value)
{
    return backend().inputText(parent, title, label, value);
}
int execDialog(QDialog *dialog)
{
    return backend().execDialog(dialog);
}
bool openLocalPath(const QString &path)
{
    return backend().openLocalPath(path);
}
QDateTime now()
{
    return backend().now();
}
QDate today()
{
    // Derived from now(), so a test backend's clock also fixes the date.
    return backend().now().date();
}
void quit()
{
    backend().quit();
}

QString programFolder()
{
    if (!folderOverride.isEmpty())
        return folderOverride;
    // cleanPath drops a trailing separator, as the header promises.
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString &folder)
{
    folderOverride = folder;
}

WaitCursor::WaitCursor()
{
    // Qt stacks override cursors, so nested WaitCursors each push one and pop one in reverse
    // order.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace desktop
