#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// Everything that talks to the person at the desk or to the desktop goes through here,
// so tests can answer questions, pick files and read every message that was shown.
namespace desktop {

enum class BoxKind {
    Plain,       // the application's own box: application title, OK
    Question,    // "询问": Yes / No
    Information, // "提示": OK
    Error,       // "错误": OK
    Warning,     // a warning with its own title: OK
    Confirm      // information icon, OK / Cancel
};

struct FileRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString directory; // start folder, or a proposed file path
    QString filter;    // "Excel (*.xls);;Text (*.txt)"
    QString selectedFilter;
};

struct FileAnswer {
    QString path; // empty: cancelled
    QString selectedFilter;
};

// The real desktop, or a test double.
class Backend {
public:
    virtual ~Backend() = default;
    // Returns true for Yes (question) or OK (confirm), and true for every other kind once shown.
    virtual bool messageBox(BoxKind kind, const QString &title, const QString &text) = 0;
    virtual FileAnswer openFile(const FileRequest &request) = 0;
    virtual FileAnswer saveFile(const FileRequest &request) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) = 0;
    // An input box; returns false when cancelled.
    virtual bool inputText(QWidget *parent, const QString &title, const QString &label, QString &value) = 0;
    // Runs a modal dialog and returns its result code (QDialog::Accepted, Rejected or a custom one).
    virtual int execDialog(QDialog *dialog) = 0;
    // Opens a folder or file with the desktop's own program.
    virtual bool openLocalPath(const QString &path) = 0;
    virtual QDateTime now() = 0;
    // Ends the program: closes every window and leaves the event loop.
    virtual void quit() = 0;
};

// The backend in use; the real desktop until another is installed.
Backend &backend();
// Installs a backend (tests); nullptr goes back to the real desktop. Not owned.
void setBackend(Backend *backend);

// The application's plain box.
void message(const QString &text);
// "询问": Yes/No; true for Yes.
bool ask(const QString &text, const QString &title = QStringLiteral("询问"));
// Information icon with OK and Cancel; true for OK.
bool confirm(const QString &text, const QString &title);
// "提示"
void information(const QString &text, const QString &title = QStringLiteral("提示"));
// "错误", with an error's own text
void error(const QString &text, const QString &title = QStringLiteral("错误"));
void warning(const QString &text, const QString &title);

FileAnswer openFile(const FileRequest &request);
FileAnswer saveFile(const FileRequest &request);
QString existingDirectory(QWidget *parent, const QString &caption, const QString &start);
bool inputText(QWidget *parent, const QString &title, const QString &label, QString &value);
int execDialog(QDialog *dialog);
bool openLocalPath(const QString &path);
QDateTime now();
QDate today();
void quit();

// The folder of the executable, ending without a separator.
QString programFolder();
// Overrides the program folder (tests); empty goes back to the executable's folder.
void setProgramFolder(const QString &folder);

// The wait cursor while it lives; restored on every path out, exceptions included.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace desktop
