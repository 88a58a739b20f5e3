#pragma once

#include "platform/desktop/desktop.h"

#include <QList>
#include <QStringList>

#include <functional>

// A desktop for tests: records every message, answers questions and file dialogs from
// queues, shows modal dialogs and runs them through a handler. Installed while it lives.
class FakeDesktop : public desktop::Backend {
public:
    struct Shown {
        desktop::BoxKind kind;
        QString title;
        QString text;
    };

    FakeDesktop();
    ~FakeDesktop() override;

    QList<Shown> shown;
    QList<bool> answers; // questions and OK/Cancel boxes, in order; when empty, defaultAnswer
    bool defaultAnswer = true;
    QList<desktop::FileAnswer> files; // open and save dialogs, in order; empty: cancelled
    QList<desktop::FileRequest> fileRequests;
    QStringList directories; // folder pickers; empty: cancelled
    QStringList inputs;      // input boxes; empty: cancelled
    // Runs a modal dialog while it is shown (its FormShow has run); the default rejects it at
    // once. The dialog is hidden when the handler returns.
    std::function<int(QDialog *)> dialogHandler;
    QStringList openedPaths;
    QDateTime clock = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    int quitCalls = 0;

    // Every message text shown, in order.
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

    bool messageBox(desktop::BoxKind kind, const QString &title, const QString &text) override;
    desktop::FileAnswer openFile(const desktop::FileRequest &request) override;
    desktop::FileAnswer saveFile(const desktop::FileRequest &request) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) override;
    bool inputText(QWidget *parent, const QString &title, const QString &label, QString &value) override;
    int execDialog(QDialog *dialog) override;
    bool openLocalPath(const QString &path) override;
    QDateTime now() override { return clock; }
    void quit() override { ++quitCalls; }
};
