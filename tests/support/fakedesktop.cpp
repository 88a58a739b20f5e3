/*
 * Implements a desktop backend for tests. It records each message box, file request and opened
 * path, and answers prompts from queues that the test fills beforehand. Constructing it installs
 * it as the desktop backend, and destroying it installs none. Queued answers are taken from the
 * front. An empty queue means the prompt was cancelled, except for questions, which fall back to
 * defaultAnswer.
 */
#include "fakedesktop.h"

#include <QDialog>
#include <QPointer>

FakeDesktop::FakeDesktop()
{
    desktop::setBackend(this);
}
FakeDesktop::~FakeDesktop()
{
    desktop::setBackend(nullptr);
}

QStringList FakeDesktop::texts() const
{
    QStringList list;
    for (const Shown &s : shown)
        list << s.text;
    return list;
}

bool FakeDesktop::messageBox(desktop::BoxKind kind, const QString &title, const QString &text)
{
    shown.append({kind, title, text});
    // Only Question and Confirm boxes consume a queued answer; every other kind is recorded and
    // reports true.
    if (kind != desktop::BoxKind::Question && kind != desktop::BoxKind::Confirm)
        return true;
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

desktop::FileAnswer FakeDesktop::openFile(const desktop::FileRequest &request)
{
    fileRequests << request;
    return files.isEmpty() ? desktop::FileAnswer{} : files.takeFirst();
}

desktop::FileAnswer FakeDesktop::saveFile(const desktop::FileRequest &request)
{
    fileRequests << request;
    return files.isEmpty() ? desktop::FileAnswer{} : files.takeFirst();
}

QString FakeDesktop::existingDirectory(QWidget *, const QString &, const QString &)
{
    return directories.isEmpty() ? QString() : directories.takeFirst();
}

bool FakeDesktop::inputText(QWidget *, const QString &, const QString &, QString &value)
{
    if (inputs.isEmpty())
        return false;
    value = inputs.takeFirst();
    return true;
}

int FakeDesktop::execDialog(QDialog *dialog)
{
    // Shown modally as exec() shows it, so its show events (and a screen dialog's FormShow) run
    // before the handler; hidden afterwards as when it closes, if the handler left it open.
    const QPointer<QDialog> guard(dialog);
    // Kept so that a dialog that was not modal before gets its old state back once the handler is
    // done.
    const bool wasModal = dialog->testAttribute(Qt::WA_ShowModal);
    dialog->setAttribute(Qt::WA_ShowModal, true);
    dialog->setResult(0);
    dialog->show();
    const int result = dialogHandler ? dialogHandler(dialog) : int(QDialog::Rejected);
    // The handler may delete the dialog. The QPointer then reads null and the dialog is not
    // touched again.
    if (guard) {
        dialog->hide();
        dialog->setAttribute(Qt::WA_ShowModal, wasModal);
    }
    return result;
}

bool FakeDesktop::openLocalPath(const QString &path)
{
    openedPaths << path;
    return true;
}
