/*
 * Holds the program's two named connections, a main one to the configured engine and a local
 * SQLite file, together with the shared datasets. Each live module enters a process-wide list. The
 * sql connection-lost handler uses that list to find the module owning a lost connection by name
 * and reopen it through ReconnectServer. connectMain and ReconnectServer keep a readable failure
 * text for the operator and clear it on success. The scratch-line dataset computes each line's
 * amount before a post and reports the new total after it.
 */
#include "dbhouse.h"

#include "global.h"

#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "platform/text/money.h"
#include "platform/text/usererror.h"

#include <QDir>
#include <QList>
#include <QSqlError>

namespace {

// What the operator is told of a failed connect: the endpoint, then the driver's reason.
QString connectionFault(const MainDatabaseSettings &s, const QString &why)
{
    // simplified() folds the driver's line breaks and runs of blanks into single spaces, so the
    // reason stays on one line after its label.
    return connection::describeEndpoint(s) + QStringLiteral("\n原因：") + why.simplified();
}

// Whether the settings name an engine: a misspelt name must not quietly send the desk to
// the embedded database.
bool isEngineName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    // "sqlite" itself is accepted, as is any name engineFromName maps to another engine. Any other
    // name, such as "sqllite", comes back as SQLite too, so it is rejected here.
    return n == QLatin1String("sqlite") || Dialect::engineFromName(n) != Dialect::Engine::SQLite;
}

QList<Tdbhouse *> &liveDataModules()
{
    // Built on first use and shared by every module in the process. It holds plain pointers, which
    // the destructor takes out again.
    static QList<Tdbhouse *> modules;
    return modules;
}

// A server connection that went away is opened again at once on the same endpoint; the
// failed action is not repeated: the operator is told to check and do it again.
QString reconnectAfterLoss(const QSqlDatabase &db, bool outcomeUnknown)
{
    for (Tdbhouse *data : liveDataModules()) {
        // Modules are matched by connection name because several may live at once, each with its
        // own suffix.
        if (data->mainConnectionName() != db.connectionName())
            continue;
        if (!data->ReconnectServer())
            return QStringLiteral("与数据库服务器的连接已断开，重新连接没有成功，请检查网络和服务器后再试。\n")
                   + data->lastConnectionError();
        // When the caller says the lost action may have reached the server, the operator is told
        // to check the result before redoing it.
        if (outcomeUnknown)
            return QStringLiteral("与数据库服务器的连接断开过，现已重新连接。刚才的操作可能已经保存，"
                                  "请先查看结果，确实没有保存再重做。");
        return QStringLiteral("与数据库服务器的连接断开过，现已重新连接。刚才的操作没有保存，请再做一次。");
    }
    // An empty text when no live module owns the lost connection.
    return {};
}

} // namespace

Tdbhouse::Tdbhouse(TGlobal *settings, const QString &connectionSuffix, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_mainName(QStringLiteral("adoacccon") + connectionSuffix)
    , m_localName(QStringLiteral("adobd") + connectionSuffix)
    , m_dialect(Dialect::engineFromName(settings->db_engine))
{
    setObjectName(QStringLiteral("dbhouse"));
    quserk = make("quserk");
    funk = make("funk");
    subfunk = make("subfunk");
    yhgrant = make("yhgrant");
    qygcx = make("qygcx");
    qsfxmcx = make("qsfxmcx");
    qxzxm = make("qxzxm");
    qtchz = make("qtchz");
    qtcmx = make("qtcmx");
    qbkcx = make("qbkcx");
    qkty = make("qkty");
    qdcty = make("qdcty");
    qyskcx = make("qyskcx");
    qyskhz = make("qyskhz");
    qhkmxcx = make("qhkmxcx");
    qzy = make("qzy");
    qxhmxbd = make("qxhmxbd");
    qsfmxbd = make("qsfmxbd");
    qxzxmbd = make("qxzxmbd");
    qkh = make("qkh");
    qdd = make("qdd");
    qkdst = make("qkdst");

    // Posts of the scratch lines update t_xhmxb by iid in four columns. je is among them and is
    // filled by qxhmxbdBeforePost just before.
    qxhmxbd->setPoster(
        rowUpdater(QStringLiteral("t_xhmxb"), QStringLiteral("iid"),
                   {QStringLiteral("xmmc"), QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je")}));
    connect(qxhmxbd, &Dataset::beforePost, this, &Tdbhouse::qxhmxbdBeforePost);
    connect(qxhmxbd, &Dataset::afterPost, this, &Tdbhouse::qxhmxbdAfterPost);

    liveDataModules().append(this);
    // Installed again by every module, always with the same function, which looks at all live
    // modules in any case.
    sql::setConnectionLostHandler(reconnectAfterLoss);
}

Tdbhouse::~Tdbhouse()
{
    // Removed before the connections close, so a connection-lost call during teardown cannot
    // choose this module.
    liveDataModules().removeAll(this);
    // Datasets hold no query; only the connections need closing.
    disconnectAll();
}

Dataset *Tdbhouse::make(const char *name)
{
    return new Dataset(QString::fromLatin1(name), this);
}

QSqlDatabase Tdbhouse::main() const
{
    // false asks Qt not to open the connection, only to look it up by name.
    return QSqlDatabase::database(m_mainName, false);
}

QSqlDatabase Tdbhouse::local() const
{
    return QSqlDatabase::database(m_localName, false);
}

QString Tdbhouse::localFilePath() const
{
    return desktop::programFolder() + QStringLiteral("/dat/kvqdemo.db");
}

void Tdbhouse::openLocal()
{
    connection::openSqliteFile(m_localName, localFilePath());
}

void Tdbhouse::closeLocal()
{
    connection::close(m_localName);
}

MainDatabaseSettings Tdbhouse::mainSettings(const QString &host) const
{
    MainDatabaseSettings s;
    s.engine = Dialect::engineFromName(m_settings->db_engine);
    s.host = host;
    s.port = m_settings->db_port;
    s.user = m_settings->db_user;
    s.password = m_settings->db_password;
    s.name = m_settings->db_name;
    s.sqliteFile = desktop::programFolder() + QStringLiteral("/dat/xxsfdb.db");
    return s;
}

void Tdbhouse::connectMain(const QString &host)
{
    if (!isEngineName(m_settings->db_engine)) {
        // Any earlier connection under this name is closed, so a refused engine does not leave the
        // old one in use.
        connection::close(m_mainName);
        throw sql::Error(QStringLiteral("unknown database engine: %1").arg(m_settings->db_engine));
    }
    const MainDatabaseSettings s = mainSettings(host);
    // Set before the attempt, so the dialect follows the settings even when the connect fails.
    m_dialect = Dialect(s.engine);
    try {
        // The host must be a host name or an address on every engine, as it would have to
        // be for a server; anything else fails like an unreachable server.
        if (!connection::isHostNameOrAddress(host)) {
            connection::close(m_mainName);
            throw sql::Error(QStringLiteral("not a host name or address: %1").arg(host));
        }
        connection::openMain(m_mainName, s);
    } catch (const sql::Error &e) {
        m_connectionError = connectionFault(s, e.message());
        throw;
    }
    // Reached only after openMain succeeds; every failure path above leaves through a throw.
    m_connectionError.clear();
}

bool Tdbhouse::isMainConnected() const
{
    // Before the first connect no connection of this name exists, so contains is checked first.
    return QSqlDatabase::contains(m_mainName) && main().isOpen();
}

bool Tdbhouse::ReconnectServer()
{
    // For an unusable engine name or server name, connectMain refuses them and the throw becomes
    // false. Otherwise reopenMain keeps the existing connection object.
    if (!isEngineName(m_settings->db_engine) || !connection::isHostNameOrAddress(m_settings->server_name)) {
        try {
            connectMain(m_settings->server_name);
        } catch (const sql::Error &) {
            return false;
        }
        return true;
    }
    const MainDatabaseSettings s = mainSettings(m_settings->server_name);
    m_dialect = Dialect(s.engine);
    try {
        connection::reopenMain(m_mainName, s);
    } catch (const sql::Error &e) {
        m_connectionError = connectionFault(s, e.message());
        return false;
    }
    m_connectionError.clear();
    return true;
}

QString Tdbhouse::localFileInUseMessage(const QString &folder, const QString &lockFile)
{
    return QStringLiteral("本程序已经在文件夹“%1”中运行（它持有锁文件 %2），同一文件夹不能再启动一个。\n"
                          "请使用已经打开的窗口；另一个收费台请从它自己的程序文件夹启动。")
        .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(lockFile));
}

void Tdbhouse::lockLocalFile()
{
    // A lock already held makes a second call do nothing.
    if (m_localLock && m_localLock->isLocked())
        return;
    const QString path = localFilePath() + QStringLiteral(".lock");
    m_localLock = std::make_unique<ProcessLock>(path);
    try {
        if (m_localLock->tryLock())
            return;
        // Cleared before throwing, so the module holds no lock object after a failure and a later
        // call tries again.
        m_localLock.reset();
        throw InputRefused(localFileInUseMessage(desktop::programFolder(), path));
    } catch (const ProcessLock::Error &e) {
        m_localLock.reset();
        throw InputRefused(
            QStringLiteral("不能建立锁文件：%1\n原因：%2").arg(QDir::toNativeSeparators(path), e.message()));
    }
}

void Tdbhouse::disconnectAll()
{
    connection::close(m_mainName);
    connection::close(m_localName);
}

void Tdbhouse::qxhmxbdBeforePost(Dataset &d, int row)
{
    const double sl = sql::toDouble(d.value(row, QStringLiteral("sl")));
    const double dj = sql::toDouble(d.value(row, QStringLiteral("dj")));
    // The line amount is quantity times unit price, computed here so that the poster stores it.
    // For example, sl 3 and dj 12.5 give je 37.5.
    d.setValue(row, QStringLiteral("je"), sl * dj);
}

QString Tdbhouse::scratchTotalText() const
{
    // Sums every row of t_xhmxb in the local file, not only the rows loaded in the dataset.
    return money::text(sql::number(local(), QStringLiteral("select sum(je) as expr1001 from t_xhmxb ")));
}

void Tdbhouse::qxhmxbdAfterPost(Dataset &, int)
{
    // Emitted after every post, so the total shown follows each saved line.
    emit scratchTotalChanged(scratchTotalText());
}
