#include "schemaupgrade.h"

#include "platform/db/script.h"
#include "platform/db/sql.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

// Outside any namespace, as Qt's resource initialiser requires.
static void initUpgradeResources()
{
    Q_INIT_RESOURCE(upgrade);
}

namespace schemaupgrade {

namespace {

QString engineFolder(Dialect::Engine engine)
{
    switch (engine) {
    case Dialect::Engine::PostgreSQL:
        return QStringLiteral("postgresql");
    case Dialect::Engine::SqlServer:
        return QStringLiteral("sqlserver");
    case Dialect::Engine::SQLite:
        break;
    }
    return QStringLiteral("sqlite");
}

bool hasVersionTable(const QSqlDatabase &db)
{
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &t : tables) {
        if (t.compare(QLatin1String("schema_version"), Qt::CaseInsensitive) == 0
            || t.endsWith(QLatin1String(".schema_version"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Several desks may start at once: on a server the first takes a lock for its
// transaction and the others wait for it, then find the steps done. SQLite's write
// transaction already excludes the others.
void serialise(const QSqlDatabase &db, Dialect::Engine engine)
{
    switch (engine) {
    case Dialect::Engine::PostgreSQL:
        sql::exec(db, QStringLiteral("select pg_advisory_xact_lock(72615001)"));
        break;
    case Dialect::Engine::SqlServer:
        sql::exec(db, QStringLiteral("exec sp_getapplock @Resource = 'examdesk schema upgrade', "
                                     "@LockMode = 'Exclusive', @LockOwner = 'Transaction'"));
        break;
    case Dialect::Engine::SQLite:
        break;
    }
}

QString manualInstructions(const QList<Step> &pending, Dialect::Engine engine)
{
    QString text = QStringLiteral("请数据库管理员用数据库自带的客户端，以有权修改表结构的登录，依次运行程序源码中 "
                                  "schema/upgrade/%1/ 下的：")
                       .arg(engineFolder(engine));
    for (const Step &step : pending)
        text += QLatin1Char(' ') + step.fileName;
    text += QStringLiteral("\n即以下语句：\n");
    for (const Step &step : pending) {
        for (const QString &statement : script::statements(step.text))
            text += statement + QStringLiteral(";\n");
    }
    text += QStringLiteral("然后重新登录。");
    return text;
}

} // namespace

QList<Step> steps(Dialect::Engine engine)
{
    initUpgradeResources();
    static const QRegularExpression name(QStringLiteral("^(\\d{3})-[^/]+\\.sql$"));
    QList<Step> list;
    const QDir dir(QStringLiteral(":/schema/upgrade/") + engineFolder(engine));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        list.append({m.captured(1).toInt(), file, QString::fromUtf8(f.readAll())});
    }
    return list;
}

int latestVersion(Dialect::Engine engine)
{
    const QList<Step> list = steps(engine);
    return list.isEmpty() ? 0 : list.last().number;
}

int currentVersion(const QSqlDatabase &db)
{
    if (!hasVersionTable(db))
        return 0;
    return int(sql::number(db, QStringLiteral("select max(version) from schema_version")));
}

Outcome bringUpToDate(const QSqlDatabase &db, Dialect::Engine engine)
{
    Outcome outcome;
    const QList<Step> all = steps(engine);
    QList<Step> pending;
    try {
        outcome.from = outcome.to = currentVersion(db);
        for (const Step &step : all) {
            if (step.number > outcome.from)
                pending.append(step);
        }
        if (pending.isEmpty())
            return outcome;
        sql::Transaction transaction(db);
        serialise(db, engine);
        // Another desk may have run the steps while this one waited for the lock.
        const int found = currentVersion(db);
        for (const Step &step : pending) {
            if (step.number <= found)
                continue;
            for (const QString &statement : script::statements(step.text)) {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    throw sql::Error(q.lastError().text());
            }
        }
        transaction.commit();
        outcome.to = pending.last().number;
    } catch (const sql::Error &e) {
        outcome.ok = false;
        outcome.to = outcome.from;
        if (pending.isEmpty())
            pending = all;
        outcome.message = QStringLiteral("主数据库的表结构较旧，需要升级才能使用本程序，"
                                         "但本程序的数据库登录没能完成升级，数据库什么也没有改动。\n"
                                         "数据库的回答：%1\n%2")
                              .arg(e.message(), manualInstructions(pending, engine));
    }
    return outcome;
}

} // namespace schemaupgrade
