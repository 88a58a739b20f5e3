#pragma once

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/desktop/processlock.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class TGlobal;

// The data module: both connections, the shared list datasets and the login state; it
// carries no value from one screen to another. main() makes the one of the run and hands
// it to the main window, which hands it to every screen; tests may make more, each with
// its own connection names.
class Tdbhouse : public QObject {
    Q_OBJECT
public:
    // settings must outlive the data module. connectionSuffix tells apart the connections
    // of several data modules in one process (tests of two desks).
    explicit Tdbhouse(TGlobal *settings, const QString &connectionSuffix = QString(), QObject *parent = nullptr);
    ~Tdbhouse() override;

    // Connection names: "adoacccon" and "adobd" (plus the suffix).
    QString mainConnectionName() const { return m_mainName; }
    QString localConnectionName() const { return m_localName; }
    QSqlDatabase main() const;  // adoacccon
    QSqlDatabase local() const; // adobd
    const Dialect &dialect() const { return m_dialect; }

    // The local file dat/kvqdemo.db beside the program; never created by opening. Throws
    // sql::Error when it cannot be opened.
    QString localFilePath() const;
    void openLocal();
    void closeLocal();
    // Connects adoacccon to the host given (the login's) on the port of the settings. An
    // engine name the settings misspell fails like an unreachable server. Throws sql::Error
    // with the driver's reason.
    void connectMain(const QString &host);
    bool isMainConnected() const;
    // Closes and reopens adoacccon on the host and port of the settings (the endpoint the
    // login used), keeping the connection object. Errors are not shown; false when the
    // server did not answer, the reason in lastConnectionError().
    bool ReconnectServer();
    // What the last connect or reconnect of adoacccon gave: engine, host, port (or file)
    // on their own lines and the driver's reason; empty after a success.
    QString lastConnectionError() const { return m_connectionError; }
    // Takes the lock file beside the local file (dat/kvqdemo.db.lock), held while this data
    // module lives, so that a second instance started from the same folder cannot share the
    // scratch tables of the local file. A lock file that no living instance holds (left
    // behind, empty or garbled) is taken. Throws InputRefused (a plain message) when another
    // running instance holds it (localFileInUseMessage) or the lock file cannot be made.
    void lockLocalFile();
    // Shown when another instance of the program holds the local file's lock.
    static QString localFileInUseMessage(const QString &folder, const QString &lockFile);
    // Disconnects both connections, errors ignored.
    void disconnectAll();
    MainDatabaseSettings mainSettings(const QString &host) const;

    // Shared list datasets (the data source of each is the dataset itself).
    Dataset *quserk;
    Dataset *funk;
    Dataset *subfunk;
    Dataset *yhgrant;
    Dataset *qygcx;
    Dataset *qsfxmcx;
    Dataset *qxzxm;
    Dataset *qtchz;
    Dataset *qtcmx;
    Dataset *qbkcx;
    Dataset *qkty;
    Dataset *qdcty;
    Dataset *qyskcx;
    Dataset *qyskhz;
    Dataset *qhkmxcx;
    Dataset *qzy;
    Dataset *qxhmxbd; // the exam sheet's scratch lines, on the local file
    Dataset *qsfmxbd;
    Dataset *qxzxmbd;
    Dataset *qkh;   // print headers (tb_khb)
    Dataset *qdd;   // print lines (tb_mxb)
    Dataset *qkdst; // repayment receipt (x_hkbdy)

    // Login state.
    QString CurrentUserCode = QStringLiteral("admin");
    QString CurrentUserName;
    QString CurrentUserId = QStringLiteral("001");
    QString CurrentUserPassword;
    bool LoginSucceeded = false;

    // Scratch-line events: the line amount before each post, the sheet total after it.
    void qxhmxbdBeforePost(Dataset &dataset, int row);
    void qxhmxbdAfterPost(Dataset &dataset, int row);
    // Sum of je over every scratch line of the local file, as the sheet shows it.
    QString scratchTotalText() const;

signals:
    // After every post of a scratch line: the new total of all scratch lines ("合计金额").
    void scratchTotalChanged(const QString &total);

private:
    Dataset *make(const char *name);

    TGlobal *m_settings;
    std::unique_ptr<ProcessLock> m_localLock;
    QString m_connectionError;
    QString m_mainName;
    QString m_localName;
    Dialect m_dialect;
};
