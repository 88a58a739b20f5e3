#include "schemaupgrade.h"

#include "platform/db/script.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

// Outside any namespace, as Qt's resource initialiser requires.
static void initUpgradeResources()
{
    Q_INIT_RESOURCE(upgrade);
}

namespace schemaupgrade {

namespace {

std::function<void()> lockedHook;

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

bool hasTable(const QSqlDatabase &db, const QString &name)
{
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &t : tables) {
        if (t.compare(name, Qt::CaseInsensitive) == 0 || t.endsWith(QLatin1Char('.') + name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// On SQLite, while an upgrade waits for another desk: the connection gives up on that desk's
// lock after a moment instead of the busy time-out, so that each round of the wait (the
// version read and the try for the write lock) ends at once and the desk shows its wait
// between rounds. The busy time-out comes back for the steps and when the wait ends.
class ShortBusyWait {
public:
    ShortBusyWait(const QSqlDatabase &db, Dialect::Engine engine)
        : m_db(db)
        , m_sqlite(engine == Dialect::Engine::SQLite)
    {}
    ~ShortBusyWait()
    {
        try {
            restore();
        } catch (const sql::Error &) {
            // The connection is unusable anyway; its next statement says so.
        }
    }
    void shorten()
    {
        if (!m_sqlite || m_short)
            return;
        if (!m_known) {
            m_previous = int(sql::number(m_db, QStringLiteral("pragma busy_timeout")));
            m_known = true;
        }
        sql::direct(m_db, QStringLiteral("pragma busy_timeout = %1").arg(shortBusyTimeoutMs));
        m_short = true;
    }
    void restore()
    {
        if (!m_short)
            return;
        m_short = false;
        sql::direct(m_db, QStringLiteral("pragma busy_timeout = %1").arg(m_previous));
    }
    ShortBusyWait(const ShortBusyWait &) = delete;
    ShortBusyWait &operator=(const ShortBusyWait &) = delete;

private:
    static constexpr int shortBusyTimeoutMs = 200;
    QSqlDatabase m_db;
    bool m_sqlite = false;
    bool m_known = false;
    bool m_short = false;
    int m_previous = 0;
};

// Takes the upgrade for this transaction without waiting; false when another desk holds it.
// SQLite's write transaction already excludes every other desk.
bool takeUpgradeLock(const QSqlDatabase &db, Dialect::Engine engine)
{
    switch (engine) {
    case Dialect::Engine::PostgreSQL:
        return sql::scalar(db, QStringLiteral("select pg_try_advisory_xact_lock(72615001)")).toBool();
    case Dialect::Engine::SqlServer:
        return sql::scalar(db, QStringLiteral("set nocount on; declare @r int; "
                                              "exec @r = sp_getapplock @Resource = 'examdesk schema upgrade', "
                                              "@LockMode = 'Exclusive', @LockOwner = 'Transaction', "
                                              "@LockTimeout = 0; select @r"))
                   .toInt()
               >= 0;
    case Dialect::Engine::SQLite:
        break;
    }
    return true;
}

// Rows that share the values of a unique key about to be added.
struct Duplicate {
    UniqueKey key;
    QVariantList values;
    int rows = 0;
    QList<qint64> iids; // when the table has iid
};

struct Duplicates {
    QList<Duplicate> listed; // the first few
    int groups = 0;          // all of them
};

const int listedDuplicates = 8;

bool isIdentifier(const QString &text)
{
    static const QRegularExpression identifier(QRegularExpression::anchoredPattern(QStringLiteral("\\w+")));
    return identifier.match(text).hasMatch();
}

// The key's table and columns as they stand now (a table that an earlier step of the same
// run creates is empty, and has nothing to check).
bool present(const QSqlDatabase &db, const UniqueKey &key, bool *hasIid)
{
    if (!hasTable(db, key.table))
        return false;
    const QSqlRecord record = db.record(key.table);
    for (const QString &column : key.columns) {
        if (!record.contains(column))
            return false;
    }
    *hasIid = record.contains(QStringLiteral("iid"));
    return true;
}

// Whether the table's primary key is already the key: nothing can break it.
bool isPrimaryKey(const QSqlDatabase &db, const UniqueKey &key)
{
    const QSqlIndex primary = db.primaryIndex(key.table);
    if (primary.count() != key.columns.size())
        return false;
    for (int i = 0; i < primary.count(); ++i) {
        if (primary.fieldName(i).compare(key.columns[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Names and columns come from the program's own steps, never from outside.
Duplicates findDuplicates(const QSqlDatabase &db, Dialect::Engine engine, const QList<UniqueKey> &keys)
{
    Duplicates found;
    for (const UniqueKey &key : keys) {
        bool hasIid = false;
        if (!present(db, key, &hasIid) || isPrimaryKey(db, key))
            continue;
        const QString columns = key.columns.join(QStringLiteral(", "));
        // A unique index lets rows without a value be on PostgreSQL and SQLite, not on SQL Server.
        QStringList filled;
        for (const QString &c : key.columns)
            filled << c + QStringLiteral(" is not null");
        const QString where = engine == Dialect::Engine::SqlServer
                                  ? QString()
                                  : QStringLiteral(" where ") + filled.join(QStringLiteral(" and "));
        QList<Duplicate> groups;
        {
            // Read to the end and closed before the next statement.
            QSqlQuery q = sql::exec(db, QStringLiteral("select %1, count(*) from %2%3 group by %1 "
                                                       "having count(*) > 1 order by %1")
                                            .arg(columns, key.table, where));
            while (q.next()) {
                ++found.groups;
                if (found.listed.size() + groups.size() >= listedDuplicates)
                    continue;
                Duplicate d;
                d.key = key;
                for (int i = 0; i < key.columns.size(); ++i)
                    d.values << q.value(i);
                d.rows = q.value(int(key.columns.size())).toInt();
                groups << d;
            }
            sql::checkFetched(q);
        }
        for (Duplicate &d : groups) {
            if (hasIid && key.columns != QStringList{QStringLiteral("iid")}) {
                QStringList conditions;
                QVariantMap params;
                for (int i = 0; i < key.columns.size(); ++i) {
                    const QString name = QStringLiteral(":v%1").arg(i);
                    if (d.values[i].isNull()) {
                        conditions << key.columns[i] + QStringLiteral(" is null");
                    } else {
                        conditions << key.columns[i] + QStringLiteral("=") + name;
                        params.insert(name, d.values[i]);
                    }
                }
                QSqlQuery rows = sql::exec(db,
                                           QStringLiteral("select iid from %1 where %2 order by iid")
                                               .arg(key.table, conditions.join(QStringLiteral(" and "))),
                                           params);
                while (rows.next())
                    d.iids << rows.value(0).toLongLong();
                sql::checkFetched(rows);
                rows.finish();
            }
            found.listed << d;
        }
    }
    return found;
}

QString caption(const UniqueKey &key)
{
    const QString name = key.table + QLatin1Char('.') + key.columns.join(QLatin1Char(','));
    static const QList<std::pair<QString, QString>> captions = {
        {QStringLiteral("t_fkb.tjkh"), QStringLiteral("体检卡号")},
        {QStringLiteral("t_xhhzb.djh"), QStringLiteral("体检单号")},
        {QStringLiteral("x_hkb.zddh"), QStringLiteral("还款单号")},
        {QStringLiteral("x_hkdh.zddh"), QStringLiteral("还款单号")},
        {QStringLiteral("userk.dm"), QStringLiteral("用户代码")},
    };
    for (const auto &c : captions) {
        if (c.first == name)
            return QStringLiteral("%1（%2）").arg(c.second, name);
    }
    if (key.columns == QStringList{QStringLiteral("iid")})
        return QStringLiteral("行号（%1）").arg(name);
    return name;
}

QString duplicatesMessage(const Duplicates &found)
{
    QString text = QStringLiteral("主数据库需要升级，但下面这些行的编号重复，加不上唯一键，所以没有升级，"
                                  "数据库什么也没有改动。\n"
                                  "请先用数据库的客户端改正这些行（给多出的行换一个编号，或删去重复登记的行），"
                                  "再重新登录：");
    for (const Duplicate &d : found.listed) {
        QStringList values;
        for (const QVariant &v : d.values)
            values << (v.isNull() ? QStringLiteral("（空）") : QStringLiteral("“%1”").arg(v.toString()));
        text += QStringLiteral("\n%1 %2：%3 行").arg(caption(d.key), values.join(QLatin1Char(' '))).arg(d.rows);
        if (!d.iids.isEmpty()) {
            QStringList iids;
            for (qint64 iid : d.iids)
                iids << QString::number(iid);
            text += QStringLiteral("，iid 为 ") + iids.join(QStringLiteral("、"));
        }
    }
    if (found.groups > found.listed.size())
        text += QStringLiteral("\n另有 %1 处重复没有列出。").arg(found.groups - found.listed.size());
    return text;
}

// Whether a failure says that the login (or the file) may not change the tables.
bool mayNotAlter(const sql::Error &e, Dialect::Engine engine)
{
    const QString code = e.nativeCode().trimmed();
    switch (engine) {
    case Dialect::Engine::PostgreSQL:
        // insufficient_privilege (not the owner, no right), read_only_sql_transaction
        return code == QLatin1String("42501") || code == QLatin1String("25006");
    case Dialect::Engine::SqlServer: {
        // permission denied on the object or the statement, object not found or no right,
        // read-only database
        static const QStringList refusals = {QStringLiteral("229"),  QStringLiteral("262"),  QStringLiteral("297"),
                                             QStringLiteral("1088"), QStringLiteral("3701"), QStringLiteral("3906"),
                                             QStringLiteral("4902"), QStringLiteral("15247")};
        const QStringList parts = code.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
        for (const QString &p : parts) {
            if (refusals.contains(p))
                return true;
        }
        return false;
    }
    case Dialect::Engine::SQLite:
        break;
    }
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && ((n & 0xff) == 8 || (n & 0xff) == 23); // SQLITE_READONLY, SQLITE_AUTH
}

QString howToRun(const QSqlDatabase &db, Dialect::Engine engine, const QString &path)
{
    switch (engine) {
    case Dialect::Engine::PostgreSQL:
        return QStringLiteral("psql -v ON_ERROR_STOP=1 -h %1 -p %2 -U 表的所有者 -d %3 -f \"%4\"")
            .arg(db.hostName())
            .arg(db.port())
            .arg(db.databaseName(), path);
    case Dialect::Engine::SqlServer:
        return QStringLiteral("sqlcmd -b -S 服务器,端口 -U 表的所有者 -d 数据库名 -i \"%1\"").arg(path);
    case Dialect::Engine::SQLite:
        break;
    }
    return QStringLiteral("sqlite3 \"%1\" < \"%2\"").arg(QDir::toNativeSeparators(db.databaseName()), path);
}

// The tables a script creates, in order.
QStringList createdTables(const QString &scriptText)
{
    static const QRegularExpression create(QStringLiteral("create\\s+table\\s+(?:if\\s+not\\s+exists\\s+)?(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const QString &statement : script::statements(scriptText)) {
        auto it = create.globalMatch(statement);
        while (it.hasNext()) {
            const QString table = it.next().captured(1).toLower();
            if (!tables.contains(table))
                tables << table;
        }
    }
    return tables;
}

QStringList createdTables(const QList<Step> &steps)
{
    QStringList tables;
    for (const Step &step : steps) {
        for (const QString &table : createdTables(step.text)) {
            if (!tables.contains(table))
                tables << table;
        }
    }
    return tables;
}

// What a desk's login does with a table the steps create: it only reads the version.
QStringList rightsNeeded(const QString &table)
{
    if (table == QLatin1String("schema_version"))
        return {QStringLiteral("select")};
    return {QStringLiteral("select"), QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")};
}

// The name the server gives the rights of this connection's login to.
QString grantee(const QSqlDatabase &db, Dialect::Engine engine)
{
    try {
        switch (engine) {
        case Dialect::Engine::PostgreSQL:
            return sql::toText(sql::scalar(db, QStringLiteral("select current_user")));
        case Dialect::Engine::SqlServer:
            return sql::toText(sql::scalar(db, QStringLiteral("select user_name()")));
        case Dialect::Engine::SQLite:
            break;
        }
    } catch (const sql::Error &) {
        return db.userName();
    }
    return {};
}

bool holdsControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// text as an SQL Server N'...' expression; control characters go through nchar(), so that
// no line of the script is ever a piece of the name.
QString sqlServerText(const QString &text)
{
    QStringList parts;
    QString run;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            if (!run.isEmpty())
                parts << QStringLiteral("N'%1'").arg(run.replace(QLatin1Char('\''), QStringLiteral("''")));
            run.clear();
            parts << QStringLiteral("nchar(%1)").arg(c.unicode());
        } else {
            run += c;
        }
    }
    if (!run.isEmpty() || parts.isEmpty())
        parts << QStringLiteral("N'%1'").arg(run.replace(QLatin1Char('\''), QStringLiteral("''")));
    return parts.join(QStringLiteral(" + "));
}

// The tables among the given ones on which the connection's login lacks a right it needs
// (rightsNeeded). Tables the database does not have are left out.
QStringList tablesWithoutRights(const QSqlDatabase &db, Dialect::Engine engine, const QStringList &tables)
{
    QStringList lacking;
    for (const QString &table : tables) {
        for (const QString &right : rightsNeeded(table)) {
            const QVariant held =
                engine == Dialect::Engine::PostgreSQL
                    ? sql::scalar(db,
                                  QStringLiteral("select has_table_privilege(c.oid, :r) from pg_class c "
                                                 "where c.oid = to_regclass(:t)"),
                                  {{QStringLiteral(":r"), right.toUpper()}, {QStringLiteral(":t"), table}})
                    : sql::scalar(db, QStringLiteral("select has_perms_by_name(:t, 'OBJECT', :r)"),
                                  {{QStringLiteral(":t"), table}, {QStringLiteral(":r"), right.toUpper()}});
            if (!held.isNull() && !held.toBool()) {
                lacking << table;
                break;
            }
        }
    }
    return lacking;
}

// The statements of the steps a database lacks, in one transaction, for the database's
// administrator to run with the engine's own client.
QString manualScript(const QSqlDatabase &db, const QList<Step> &pending, Dialect::Engine engine, const QString &path,
                     const QStringList &grants)
{
    const bool sqlServer = engine == Dialect::Engine::SqlServer;
    const QString who = engine == Dialect::Engine::SQLite
                            ? QStringLiteral("请让有权写数据库文件的用户运行")
                            : QStringLiteral("请以有权修改表结构的登录（表的所有者）运行");
    QString text = QStringLiteral("-- 主数据库升级语句（%1），第 %2 步到第 %3 步，由本程序在登录被拒时写出。\n"
                                  "-- %4，例如：\n"
                                  "-- %5\n"
                                  "-- 全部语句在一个事务中：出错时数据库什么也不改动。运行完后再登录本程序。\n")
                       .arg(engineFolder(engine))
                       .arg(pending.first().number)
                       .arg(pending.last().number)
                       .arg(who, howToRun(db, engine, path));
    if (engine == Dialect::Engine::SQLite)
        text += QStringLiteral(".bail on\n");
    text += sqlServer ? QStringLiteral("set xact_abort on;\nbegin transaction;\nGO\n") : QStringLiteral("begin;\n");
    for (const Step &step : pending) {
        text += QStringLiteral("-- %1\n").arg(step.fileName);
        for (const QString &statement : script::statements(step.text))
            text += statement + (sqlServer ? QStringLiteral("\nGO\n") : QStringLiteral(";\n"));
    }
    if (!grants.isEmpty())
        text += QStringLiteral("-- 新建的表的权限，给要求升级的登录\n");
    for (const QString &statement : grants)
        text += statement + (sqlServer ? QStringLiteral("\nGO\n") : QStringLiteral(";\n"));
    text += sqlServer ? QStringLiteral("commit;\nGO\n") : QStringLiteral("commit;\n");
    return text;
}

bool writeFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

// The answer of the database, short enough for a message box.
QString answer(const sql::Error &e)
{
    QString text = e.message().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("…");
    return text;
}

// The grants that end the statements for the owner: the login's rights on the tables the
// pending steps create, and on those an earlier upgrade made that it has no right on yet.
QStringList grantsForLogin(const QSqlDatabase &db, Dialect::Engine engine, const QList<Step> &all,
                           const QList<Step> &pending)
{
    if (engine == Dialect::Engine::SQLite)
        return {};
    const QStringList created = createdTables(all);
    QStringList lacking;
    try {
        lacking = tablesWithoutRights(db, engine, created);
    } catch (const sql::Error &) {
        // The tables the steps create are granted all the same.
    }
    const QStringList creating = createdTables(pending);
    QStringList tables;
    for (const QString &table : created) {
        if (creating.contains(table) || lacking.contains(table))
            tables << table;
    }
    return grantStatements(engine, tables, grantee(db, engine));
}

void refuseWithoutRight(Outcome &outcome, const QSqlDatabase &db, Dialect::Engine engine, const QList<Step> &all,
                        const QList<Step> &pending, const sql::Error &e)
{
    outcome.status = Outcome::Status::NoRight;
    QString path = manualScriptPath(engine);
    QString why;
    const QStringList grants = grantsForLogin(db, engine, all, pending);
    bool written = writeFile(path, manualScript(db, pending, engine, path, grants), &why);
    if (!written) {
        // The program's folder may be read-only; the temporary folder never is.
        path = QDir(QDir::tempPath()).filePath(QFileInfo(path).fileName());
        written = writeFile(path, manualScript(db, pending, engine, path, grants), &why);
    }
    const QString where = written ? QDir::toNativeSeparators(path)
                                  : QStringLiteral("（没能写出语句文件：%1）").arg(why);
    if (written)
        outcome.scriptPath = path;
    const QString who = engine == Dialect::Engine::SQLite
                            ? QStringLiteral("主数据库文件是只读的，本程序不能升级它，数据库没有改动。\n"
                                             "请让有权写这个文件的用户运行下面文件中的语句，然后再登录：")
                            : QStringLiteral("本程序使用的数据库登录没有修改表结构的权限，数据库没有改动。\n"
                                             "请数据库管理员以表的所有者运行下面文件中的语句，然后再登录：");
    outcome.message = QStringLiteral("主数据库的表结构较旧，需要升级。%1\n%2\n例如：%3\n数据库的回答：%4")
                          .arg(who, where, howToRun(db, engine, QDir::toNativeSeparators(path)), answer(e));
}

// The login reads no version: the schema may well be current, and the login lacks the rights
// on tables an upgrade made (run by the tables' owner, who gave nobody else a right on them).
void refuseWithoutGrant(Outcome &outcome, const QSqlDatabase &db, Dialect::Engine engine, const QList<Step> &all,
                        const sql::Error &e)
{
    outcome.status = Outcome::Status::NoGrant;
    const QString login = grantee(db, engine);
    QStringList lacking;
    try {
        lacking = tablesWithoutRights(db, engine, createdTables(all));
    } catch (const sql::Error &) {
        // The database's answer below is all there is to say.
    }
    if (lacking.isEmpty()) {
        outcome.message = QStringLiteral("本程序使用的数据库登录“%1”读不到主数据库的版本（表 schema_version），"
                                         "不能登录，数据库没有改动。\n"
                                         "请数据库管理员给这个登录读写本程序各表的权限，然后再登录。\n"
                                         "数据库的回答：%2")
                              .arg(login, answer(e));
        return;
    }
    outcome.message = QStringLiteral("本程序使用的数据库登录“%1”没有这些表的权限：%2，不能登录，数据库没有改动。\n"
                                     "请数据库管理员以表的所有者运行下面的语句，然后再登录：\n%3\n"
                                     "数据库的回答：%4")
                          .arg(login, lacking.join(QStringLiteral("、")),
                               grantStatements(engine, lacking, login).join(QStringLiteral(";\n")) + QLatin1Char(';'),
                               answer(e));
}

struct Attempt {
    bool busy = false;
    bool ran = false;
    int to = 0;
    Duplicates duplicates;
};

// One try: takes the database for the upgrade and runs the steps it still lacks. The short
// busy wait of the round ends once this desk holds the database.
Attempt runSteps(const QSqlDatabase &db, Dialect::Engine engine, const QList<Step> &pending, ShortBusyWait &shortWait)
{
    Attempt attempt;
    sql::Transaction transaction(db);
    if (!takeUpgradeLock(db, engine)) {
        attempt.busy = true;
        return attempt;
    }
    shortWait.restore();
    if (lockedHook)
        lockedHook();
    // Another desk may have run the steps while this one waited.
    const int found = currentVersion(db);
    attempt.to = found;
    for (const Step &step : pending) {
        if (step.number <= found)
            continue;
        attempt.duplicates = findDuplicates(db, engine, uniqueKeys(step.text));
        if (attempt.duplicates.groups > 0)
            return attempt; // rolled back: nothing stays
        for (const QString &statement : script::statements(step.text))
            sql::direct(db, statement);
        attempt.to = step.number;
        attempt.ran = true;
    }
    transaction.commit();
    return attempt;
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
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Asked of the file, so that another desk's lock on it is an error, not a missing table.
        if (sql::number(db, QStringLiteral("select count(*) from sqlite_master "
                                           "where type = 'table' and lower(name) = 'schema_version'"))
            == 0)
            return 0;
    } else if (!hasTable(db, QStringLiteral("schema_version"))) {
        return 0;
    }
    return int(sql::number(db, QStringLiteral("select max(version) from schema_version")));
}

QList<UniqueKey> uniqueKeys(const QString &scriptText)
{
    static const QRegularExpression index(
        QStringLiteral(
            "create\\s+unique\\s+index\\s+(?:if\\s+not\\s+exists\\s+)?\\w+\\s+on\\s+(\\w+)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression constraint(
        QStringLiteral("alter\\s+table\\s+(\\w+)\\s+add\\s+(?:constraint\\s+\\w+\\s+)?(?:primary\\s+key|unique)\\s*"
                       "\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<UniqueKey> keys;
    for (const QString &statement : script::statements(scriptText)) {
        for (const QRegularExpression *re : {&index, &constraint}) {
            auto it = re->globalMatch(statement);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                UniqueKey key;
                key.table = m.captured(1).toLower();
                bool plain = true;
                for (const QString &c : m.captured(2).split(QLatin1Char(','))) {
                    const QString column = c.trimmed().toLower();
                    plain = plain && isIdentifier(column);
                    key.columns << column;
                }
                if (plain && !key.columns.isEmpty()) // an expression cannot be checked here
                    keys << key;
            }
        }
    }
    return keys;
}

QString manualScriptPath(Dialect::Engine engine)
{
    return desktop::programFolder() + QStringLiteral("/upgrade-%1.sql").arg(engineFolder(engine));
}

void setLockedHook(std::function<void()> hook)
{
    lockedHook = std::move(hook);
}

QStringList grantStatements(Dialect::Engine engine, const QStringList &tables, const QString &login)
{
    QStringList statements;
    if (login.isEmpty() || tables.isEmpty())
        return statements;
    switch (engine) {
    case Dialect::Engine::PostgreSQL: {
        QString quoted = login;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
        // One statement for each set of rights, its tables in order.
        QList<QStringList> kinds;
        for (const QString &table : tables) {
            if (!kinds.contains(rightsNeeded(table)))
                kinds << rightsNeeded(table);
        }
        for (const QStringList &rights : kinds) {
            QStringList on;
            for (const QString &table : tables) {
                if (rightsNeeded(table) == rights)
                    on << table;
            }
            statements << QStringLiteral("grant %1 on %2 to %3")
                              .arg(rights.join(QStringLiteral(", ")), on.join(QStringLiteral(", ")), quoted);
        }
        break;
    }
    case Dialect::Engine::SqlServer:
        for (const QString &table : tables) {
            const QString grant =
                QStringLiteral("grant %1 on %2 to ").arg(rightsNeeded(table).join(QStringLiteral(", ")), table);
            if (holdsControlCharacter(login)) {
                statements << QStringLiteral("exec (N'%1' + quotename(%2))").arg(grant, sqlServerText(login));
            } else {
                QString quoted = login;
                quoted.replace(QLatin1Char(']'), QStringLiteral("]]"));
                statements << grant + QLatin1Char('[') + quoted + QLatin1Char(']');
            }
        }
        break;
    case Dialect::Engine::SQLite:
        break;
    }
    return statements;
}

Outcome bringUpToDate(const QSqlDatabase &db, Dialect::Engine engine, const Waiting &waiting)
{
    Outcome outcome;
    const QList<Step> all = steps(engine);
    QElapsedTimer waited;
    ShortBusyWait shortWait(db, engine);
    for (;;) {
        QList<Step> pending;
        Attempt attempt;
        bool versionRead = false;
        try {
            shortWait.shorten();
            outcome.from = outcome.to = currentVersion(db);
            versionRead = true;
            for (const Step &step : all) {
                if (step.number > outcome.from)
                    pending.append(step);
            }
            if (pending.isEmpty())
                return outcome;
            attempt = runSteps(db, engine, pending, shortWait);
        } catch (const sql::Error &e) {
            if (e.lockWait()) {
                attempt.busy = true;
            } else {
                outcome.ok = false;
                outcome.to = outcome.from;
                if (!versionRead && engine != Dialect::Engine::SQLite && mayNotAlter(e, engine)) {
                    // A refused read: the login lacks a right on a table, whatever the schema.
                    refuseWithoutGrant(outcome, db, engine, all, e);
                } else if (mayNotAlter(e, engine)) {
                    refuseWithoutRight(outcome, db, engine, all, pending.isEmpty() ? all : pending, e);
                } else {
                    outcome.status = Outcome::Status::Failed;
                    outcome.message = QStringLiteral("主数据库的表结构较旧，需要升级，但升级没有成功，"
                                                     "数据库什么也没有改动。\n数据库的回答：%1\n"
                                                     "请稍后再登录；仍不成功时，请把这段话告诉维护人员。")
                                          .arg(e.message());
                }
                return outcome;
            }
        }
        if (attempt.busy) {
            if (!waited.isValid())
                waited.start();
            if (waiting && waiting(int(waited.elapsed() / 1000)))
                continue;
            outcome.ok = false;
            outcome.status = Outcome::Status::Busy;
            outcome.message = QStringLiteral("另一台收费台正在升级主数据库，本台没有等到它升级完，"
                                             "数据库没有改动。请稍后再登录。");
            return outcome;
        }
        if (attempt.duplicates.groups > 0) {
            outcome.ok = false;
            outcome.status = Outcome::Status::Duplicates;
            outcome.message = duplicatesMessage(attempt.duplicates);
            return outcome;
        }
        outcome.to = attempt.to;
        outcome.status = attempt.ran ? Outcome::Status::Upgraded : Outcome::Status::Current;
        return outcome;
    }
}

} // namespace schemaupgrade
