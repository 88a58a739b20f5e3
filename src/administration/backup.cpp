#include "backup.h"

#include "data/dbhouse.h"
#include "platform/db/script.h"
#include "platform/desktop/desktop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

// Outside any namespace, as Qt's resource initialiser requires.
static void initLocalSchemaResource()
{
    Q_INIT_RESOURCE(localschema);
}

namespace backup {

namespace {

// The same file, whatever form its path takes (links, "..", a trailing separator).
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString notADatabase()
{
    return QStringLiteral("文件不是本程序的数据库文件。");
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Each table's columns as "name type notnull pk", the name in small letters, sorted (their
// order is no concern: every statement names its columns): table (small letters) -> columns.
using Layout = QMap<QString, QStringList>;

Layout layoutOf(const QSqlDatabase &db)
{
    Layout layout;
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &table : tables) {
        // SQLite's own tables (sqlite_sequence) come and go with the tables' keys.
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        QSqlQuery q(db);
        if (!q.exec(
                QStringLiteral("pragma table_info(\"%1\")").arg(QString(table).replace(u'"', QStringLiteral("\"\"")))))
            continue;
        QStringList columns;
        while (q.next()) {
            columns << QStringLiteral("%1 %2 %3 %4")
                           .arg(q.value(1).toString().toLower(), q.value(2).toString().toUpper(), q.value(3).toString(),
                                q.value(5).toString());
        }
        columns.sort();
        layout.insert(table.toLower(), columns);
    }
    return layout;
}

// The tables and columns of the local file as this program makes it (schema/local.sql,
// built into the program).
const Layout &programLayout()
{
    static const Layout layout = [] {
        initLocalSchemaResource();
        const QString name = QStringLiteral("backup-local-schema");
        Layout made;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                script::runFile(db, QStringLiteral(":/localschema/local.sql"));
                made = layoutOf(db);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return made;
    }();
    return layout;
}

// The first difference between a file's tables and the program's: a table missing, or a
// table whose columns (names, types, keys) differ; empty when it has them all. Further
// tables of the file are no concern.
QString layoutDifference(const Layout &found)
{
    const Layout &known = programLayout();
    if (known.isEmpty())
        return QStringLiteral("本程序读不出本地文件应有的表。");
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        const auto table = found.constFind(it.key());
        if (table == found.cend())
            return QStringLiteral("文件中没有表 %1。").arg(it.key());
        if (*table == it.value())
            continue;
        // A column of another type or key counts as missing and as extra.
        const auto namesNotIn = [](const QStringList &columns, const QStringList &other) {
            QStringList names;
            for (const QString &c : columns) {
                if (!other.contains(c))
                    names << c.section(QLatin1Char(' '), 0, 0);
            }
            return names;
        };
        QStringList details;
        if (const QStringList missing = namesNotIn(it.value(), *table); !missing.isEmpty())
            details << QStringLiteral("缺少或不同：%1").arg(missing.join(QStringLiteral("、")));
        if (const QStringList extra = namesNotIn(*table, it.value()); !extra.isEmpty())
            details << QStringLiteral("多出或不同：%1").arg(extra.join(QStringLiteral("、")));
        return QStringLiteral("文件中表 %1 的列与本程序的不同（%2）。")
            .arg(it.key(), details.join(QStringLiteral("；")));
    }
    return QString();
}

// Why path is no sound local file of this program, or empty when it is one: an SQLite file
// whose integrity check passes and that holds the program's local tables with their
// columns. The file is opened read-only.
QString localFileFault(const QString &path)
{
    if (!isSqliteFile(path))
        return notADatabase();
    const QString name = QStringLiteral("backup-check-%1").arg(quintptr(&path));
    QString fault = QStringLiteral("文件打不开或已经损坏。");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            const bool sound = q.exec(QStringLiteral("pragma integrity_check")) && q.next()
                               && q.value(0).toString() == QLatin1String("ok") && !q.next();
            q.finish();
            if (sound)
                fault = layoutDifference(layoutOf(db));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return fault;
}

// Runs copy while the local connection is closed, then opens it again. Throws
// Error(failed) when the copy failed or the local file would not open again; with
// giveReason, the system's reason follows on a line of its own.
void withLocalClosed(Tdbhouse &data, const std::function<void()> &copy, const QString &failed, bool giveReason = false)
{
    data.closeLocal();
    QStringList reasons;
    bool done = true;
    try {
        copy();
    } catch (const Error &e) {
        done = false;
        reasons << e.message();
    }
    try {
        data.openLocal();
    } catch (const UserError &e) {
        done = false;
        reasons << e.message();
    }
    if (!done) {
        reasons.removeAll(QString());
        throw Error(giveReason && !reasons.isEmpty()
                        ? failed + QStringLiteral("\n原因：") + reasons.join(QLatin1Char('\n'))
                        : failed);
    }
}

// rename(2): replaces target as a directory entry. A symbolic link there is replaced
// itself, never written through. Throws Error with the system's reason.
void replaceEntry(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes a copy of source into a new temporary file in folder, flushed to the disk. The
// file is made afresh (never through an existing name) and given permissions. Throws Error
// with the reason.
void copyToTemporary(const QString &source, QTemporaryFile &out, QFileDevice::Permissions permissions)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(in.errorString());
    if (!out.open() || !out.setPermissions(permissions))
        throw Error(out.errorString());
    // Written through the descriptor: after a short write (a disk filling up) QFile gives
    // no reason, write(2) does.
    const auto systemError = [] { return Error(QString::fromLocal8Bit(std::strerror(errno))); };
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw Error(in.errorString());
        if (n == 0)
            break;
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::write(out.handle(), buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw systemError();
            done += w;
        }
    }
    if (::fsync(out.handle()) != 0)
        throw systemError();
    out.close();
}

QFileDevice::Permissions permissionsFor(const QString &source, const QString &target)
{
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isSymLink())
        return existing.permissions();
    return QFileInfo(source).permissions();
}

// The name the replaced live file keeps beside it: kvqdemo-20261212-181700.db, with a
// counter should a copy of that second exist already.
QString keptCopyPath(const QString &live)
{
    const QFileInfo info(live);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
                         + desktop::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = QLatin1Char('.') + info.suffix();
    QString path = stem + suffix;
    for (int n = 2; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return path;
}

} // namespace

QString defaultFolder()
{
    return desktop::programFolder() + QStringLiteral("/backup");
}

void copyReplacing(const QString &source, const QString &target)
{
    QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
    copyToTemporary(source, out, permissionsFor(source, target));
    replaceEntry(out.fileName(), target);
    out.setAutoRemove(false);
}

void backUp(Tdbhouse &data, const QString &folder)
{
    const QString folderMissing = QStringLiteral("路径不存在，不能备份！");
    const QFileInfo dir(folder);
    if (folder.isEmpty())
        throw Error(folderMissing);
    if (!dir.isDir())
        QDir().mkdir(dir.absoluteFilePath());
    if (!QFileInfo(folder).isDir())
        throw Error(folderMissing);
    const QString live = data.localFilePath();
    const QString target = QDir(folder).filePath(QFileInfo(live).fileName());
    if (sameFile(folder, QFileInfo(live).absolutePath()) || sameFile(target, live))
        throw Error(QStringLiteral("备份路径不对，不能备份！"));
    // A link there would point the copy at some other file: it is not followed.
    if (QFileInfo(target).isSymLink())
        throw Error(QStringLiteral("备份路径下的 kvqdemo.db 是一个符号链接，不能备份到那里！"));
    withLocalClosed(
        data, [&] { copyReplacing(live, target); }, QStringLiteral("数据备份出错，请确定退出了所有应用程序！"), true);
}

void restore(Tdbhouse &data, const QString &source)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        throw Error(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"));
    // Beneath it, what is wrong with a file that is not one of the program's.
    const auto wrongSource = [](const QString &fault) {
        return Error(QStringLiteral("以前备份的路径或文件不对，不能备份！")
                     + (fault.isEmpty() ? QString() : QLatin1Char('\n') + fault));
    };
    const QString failed = QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!");
    const QString live = data.localFilePath();
    if (sameFile(source, live))
        throw wrongSource(QString());
    if (!isSqliteFile(source))
        throw wrongSource(notADatabase());
    // The copy that will become the live file is what gets checked, so a source that
    // changes meanwhile cannot slip past the check.
    QTemporaryFile incoming(live + QStringLiteral(".XXXXXX"));
    try {
        copyToTemporary(source, incoming, permissionsFor(source, live));
    } catch (const Error &) {
        throw Error(failed);
    }
    const QString fault = localFileFault(incoming.fileName());
    if (!fault.isEmpty())
        throw wrongSource(fault);
    withLocalClosed(
        data,
        [&] {
            // The replaced file stays beside the new one under a dated name.
            if (QFileInfo::exists(live))
                copyReplacing(live, keptCopyPath(live));
            replaceEntry(incoming.fileName(), live);
            incoming.setAutoRemove(false);
        },
        failed);
}

} // namespace backup
