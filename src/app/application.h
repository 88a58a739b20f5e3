#pragma once

#include <QApplication>

// The application object: the program's fonts and icon, its pictures, Qt's own texts in
// Chinese (file, print and page set-up dialogs, message-box buttons), and the general error
// report. An exception that no handler caught (sql::Error, std::exception, anything else) is
// shown through desktop::error and the program goes on.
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
