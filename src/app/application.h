#pragma once

#include <QApplication>

// The application object: the program's fonts and icon, its pictures, Qt's own texts in
// Chinese (file, print and page set-up dialogs, message-box buttons), and the general error
// report. An exception that no handler caught is shown and the program goes on: a UserError
// as showError shows it, anything else in an error box ("未知错误" when it says nothing).
class ExamdeskApplication : public QApplication {
    Q_OBJECT
public:
    ExamdeskApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Makes the pictures of the program (the .qrc of this folder) available; safe to call often.
void loadArtwork();

// Shows an error that reached the top without being handled.
void reportUncaughtError(const QString &text);
