/*
 * Builds databases for one test in a temporary folder. The local SQLite file is always made. The
 * main database is either a second SQLite file or a new PostgreSQL database with a random name. An
 * ini file is written that points at the chosen main database, then the settings and data objects
 * are built from it and the settings are swapped into GlobalSettings. The destructor undoes all of
 * this and drops any PostgreSQL database it created. Server details come from the EXAMDESK_PG_*
 * variables, with local defaults. Failures are kept in m_error instead of thrown, and construction
 * stops at the first one.
 */
#include "testdb.h"

#include "platform/db/connection.h"
#include "platform/db/script.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// An empty variable counts as unset, so EXAMDESK_PG_HOST set to nothing falls back to the default.
QString env(const char *name, const QString &fallback = QString())
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

const char *const adminConnection = "testdb-admin";

// Connects to the server's postgres database rather than the test database, because the test
// database is the one being created or dropped. It runs one statement and closes again.
bool adminQuery(const QString &statement, QString *error)
{
    MainDatabaseSettings s;
    s.engine = Dialect::Engine::PostgreSQL;
    s.host = env("EXAMDESK_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = env("EXAMDESK_PG_PORT", QStringLiteral("5432"));
    s.user = env("EXAMDESK_PG_USER", QStringLiteral("postgres"));
    s.password = env("EXAMDESK_PG_PASSWORD");
    s.name = QStringLiteral("postgres");
    try {
        connection::openMain(QString::fromLatin1(adminConnection), s);
    } catch (const sql::Error &e) {
        if (error)
            *error = e.message();
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(adminConnection)));
    bool ok = q.exec(statement);
    if (!ok && error)
        *error = q.lastError().text();
    // The query is finished and released before close, so no query still holds the connection when
    // it is removed.
    q.finish();
    q = QSqlQuery();
    connection::close(QString::fromLatin1(adminConnection));
    return ok;
}

// Opening the file for writing truncates it, so each call starts from an empty database. The
// scripts then run in order on one connection. error must not be null.
bool makeSqlite(const QString &path, const QStringList &scripts, QString *error)
{
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = f.errorString();
            return false;
        }
    }
    const QString name = QStringLiteral("testdb-make");
    try {
        connection::openSqliteFile(name, path);
    } catch (const sql::Error &e) {
        *error = e.message();
        return false;
    }
    try {
        for (const QString &s : scripts)
            script::runFile(QSqlDatabase::database(name), s);
    } catch (const sql::Error &e) {
        *error = e.message();
        // The connection is closed on both paths so that the next call can reuse the name
        // testdb-make.
        connection::close(name);
        return false;
    }
    connection::close(name);
    return true;
}

} // namespace

QString TestDatabases::sourceDir()
{
    return env("EXAMDESK_SOURCE_DIR", QStringLiteral(EXAMDESK_SOURCE_DIR_DEFAULT));
}

Dialect::Engine TestDatabases::requestedEngine()
{
    return Dialect::engineFromName(env("EXAMDESK_TEST_ENGINE", QStringLiteral("sqlite")));
}

bool TestDatabases::available(QString *why)
{
    // SQLite needs nothing from outside, so only PostgreSQL can be unavailable.
    if (requestedEngine() != Dialect::Engine::PostgreSQL)
        return true;
    if (qEnvironmentVariableIsEmpty("EXAMDESK_PG_HOST")) {
        *why = QStringLiteral("no PostgreSQL server named in EXAMDESK_PG_HOST");
        return false;
    }
    return true;
}

TestDatabases::TestDatabases(bool connect)
    : m_engine(requestedEngine())
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString schema = sourceDir() + QStringLiteral("/schema/");
    // dat must exist before makeSqlite creates files in it.
    QDir(m_dir.path()).mkpath(QStringLiteral("dat"));
    if (!makeSqlite(m_dir.path() + QStringLiteral("/dat/kvqdemo.db"), {schema + QStringLiteral("local.sql")}, &m_error))
        return;

    // Set before the settings are read, so the program finds its folder in the temporary
    // directory.
    desktop::setProgramFolder(m_dir.path());
    QFile ini(iniPath());
    if (!ini.open(QIODevice::WriteOnly)) {
        m_error = ini.errorString();
        return;
    }
    QByteArray content = "[Judge]\r\n";
    if (m_engine == Dialect::Engine::PostgreSQL) {
        // The process id plus 24 random bits as six hex digits. For example, pid 4321 and 0x0a1b2c
        // give edt_4321_0a1b2c, so parallel test processes, and several fixtures in one process,
        // rarely choose the same name.
        m_pgName = QStringLiteral("edt_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        // m_pgName is already set, so the destructor drops the database even when creation fails
        // part way.
        if (!createPostgres())
            return;
        content += "db_engine=postgresql\r\n";
        content += "server_name=" + env("EXAMDESK_PG_HOST", QStringLiteral("127.0.0.1")).toUtf8() + "\r\n";
        content += "db_port=" + env("EXAMDESK_PG_PORT", QStringLiteral("5432")).toUtf8() + "\r\n";
        content += "db_user=" + env("EXAMDESK_PG_USER", QStringLiteral("postgres")).toUtf8() + "\r\n";
        content += "db_password=" + env("EXAMDESK_PG_PASSWORD").toUtf8() + "\r\n";
        content += "db_name=" + m_pgName.toUtf8() + "\r\n";
    } else {
        if (!makeSqlite(m_dir.path() + QStringLiteral("/dat/xxsfdb.db"),
                        {schema + QStringLiteral("sqlite.sql"), schema + QStringLiteral("seed.sql")}, &m_error))
            return;
        content += "db_engine=sqlite\r\n";
    }
    ini.write(content);
    ini.close();

    // Reached only when every file step succeeded. An early return leaves m_data null, which the
    // destructor checks before it restores anything.
    m_settings = std::make_unique<TGlobal>(iniPath());
    m_data = std::make_unique<Tdbhouse>(m_settings.get());
    // The old pointer is kept so that the destructor can put it back.
    m_previousSettings = GlobalSettings;
    GlobalSettings = m_settings.get();
    if (connect) {
        // step tells in the error message which of the two connections failed.
        QString step = QStringLiteral("local file: ");
        try {
            m_data->openLocal();
            step = QStringLiteral("main database: ");
            m_data->connectMain(m_settings->server_name);
        } catch (const sql::Error &e) {
            m_error = step + e.message();
        }
    }
}

TestDatabases::~TestDatabases()
{
    // The previous settings come back only if this fixture's settings are still installed, so
    // settings that a test installed later stay in place.
    if (m_data) {
        m_data->disconnectAll();
        if (GlobalSettings == m_settings.get())
            GlobalSettings = m_previousSettings;
    }
    // The data object goes before the settings because it was given a pointer to m_settings.
    m_data.reset();
    m_settings.reset();
    // Dropped after all of this fixture's connections are closed. with (force) also ends any other
    // sessions still on the database.
    if (!m_pgName.isEmpty())
        dropPostgres();
    desktop::setProgramFolder(QString());
}

QString TestDatabases::iniPath() const
{
    return m_dir.path() + QStringLiteral("/examdesk.ini");
}

std::unique_ptr<Tdbhouse> TestDatabases::secondDesk()
{
    // Each extra desk is named #desk1, #desk2 and so on, from a counter that only grows.
    auto desk = std::make_unique<Tdbhouse>(m_settings.get(), QStringLiteral("#desk%1").arg(++m_desks));
    // A desk that cannot connect shows it in the test that uses it.
    try {
        desk->openLocal();
    } catch (const sql::Error &) {}
    try {
        desk->connectMain(m_settings->server_name);
    } catch (const sql::Error &) {}
    return desk;
}

bool TestDatabases::createPostgres()
{
    // template0 with UTF8 keeps the encoding independent of the server's default template. The
    // name is quoted as an identifier.
    if (!adminQuery(QStringLiteral("create database \"%1\" encoding 'UTF8' template template0").arg(m_pgName),
                    &m_error))
        return false;
    MainDatabaseSettings s;
    s.engine = Dialect::Engine::PostgreSQL;
    s.host = env("EXAMDESK_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = env("EXAMDESK_PG_PORT", QStringLiteral("5432"));
    s.user = env("EXAMDESK_PG_USER", QStringLiteral("postgres"));
    s.password = env("EXAMDESK_PG_PASSWORD");
    s.name = m_pgName;
    const QString name = QStringLiteral("testdb-schema");
    try {
        connection::openMain(name, s);
    } catch (const sql::Error &e) {
        m_error = e.message();
        return false;
    }
    const QString schema = sourceDir() + QStringLiteral("/schema/");
    try {
        // Schema first, then seed. The first failure is kept in m_error, and the connection is
        // closed either way.
        script::runFile(QSqlDatabase::database(name), schema + QStringLiteral("postgresql.sql"));
        script::runFile(QSqlDatabase::database(name), schema + QStringLiteral("seed.sql"));
    } catch (const sql::Error &e) {
        m_error = e.message();
    }
    connection::close(name);
    return m_error.isEmpty();
}

void TestDatabases::dropPostgres()
{
    QString ignored;
    adminQuery(QStringLiteral("drop database if exists \"%1\" with (force)").arg(m_pgName), &ignored);
}
