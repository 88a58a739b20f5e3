#pragma once

#include "data/dbhouse.h"
#include "data/global.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Fresh databases for one test: a temporary program folder with dat/kvqdemo.db and the
// settings file examdesk.ini, and a main database that is either dat/xxsfdb.db or a fresh
// database on the PostgreSQL server named by EXAMDESK_PG_HOST/PORT/USER/PASSWORD, as
// EXAMDESK_TEST_ENGINE says. Installs its settings as GlobalSettings, and the folder as the
// program folder, while it lives.
class TestDatabases {
public:
    // connect: open the local file and connect the main database.
    explicit TestDatabases(bool connect = true);
    ~TestDatabases();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    Dialect::Engine engine() const { return m_engine; }
    QString folder() const { return m_dir.path(); }
    QString iniPath() const;
    TGlobal *settings() const { return m_settings.get(); }
    Tdbhouse *data() const { return m_data.get(); }
    QSqlDatabase main() const { return m_data->main(); }
    QSqlDatabase local() const { return m_data->local(); }

    // Another desk on the same databases, with its own connections.
    std::unique_ptr<Tdbhouse> secondDesk();

    // The engine this run tests (EXAMDESK_TEST_ENGINE), and whether it can run here.
    static Dialect::Engine requestedEngine();
    static bool available(QString *why);
    static QString sourceDir();

private:
    bool createPostgres();
    void dropPostgres();

    QTemporaryDir m_dir;
    Dialect::Engine m_engine;
    QString m_error;
    QString m_pgName;
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_data;
    TGlobal *m_previousSettings = nullptr;
    int m_desks = 0;
};

// In initTestCase() of a database test: skips the run when its engine has no server here.
#define EXAMDESK_REQUIRE_DATABASE()                                                                                    \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (!TestDatabases::available(&why_))                                                                          \
            QSKIP(qPrintable(why_));                                                                                   \
    } while (false)

// Declares a fixture `db` and fails the test when it could not be built.
#define EXAMDESK_FRESH_DATABASES(db)                                                                                   \
    TestDatabases db;                                                                                                  \
    QVERIFY2(db.ok(), qPrintable(db.error()))
