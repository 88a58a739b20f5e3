#include "backup.h"

#include "data/dbhouse.h"
#include "platform/desktop/desktop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace backup {

namespace {

// The tables of the local file (schema/local.sql): a file without them is not one of ours.
const char *const localTables[] = {"t_xhmxb", "tb_khb", "tb_mxb", "t_jcxmlsb", "t_sftjb", "x_hkbdy"};

// The same file, whatever form its path takes (links, "..", a trailing separator).
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Whether path is a sound local file of this program: an SQLite file holding the local
// tables whose integrity check passes. The file is opened read-only.
bool isSoundLocalFile(const QString &path)
{
    if (!isSqliteFile(path))
        return false;
    const QString name = QStringLiteral("backup-check-%1").arg(quintptr(&path));
    bool sound = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            sound = q.exec(QStringLiteral("pragma integrity_check")) && q.next()
                    && q.value(0).toString() == QLatin1String("ok") && !q.next();
            const QStringList tables = db.tables();
            for (const char *table : localTables)
                sound = sound && tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive);
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return sound;
}

// Runs copy while the local connection is closed, then opens it again.
bool withLocalClosed(Tdbhouse &data, const std::function<bool()> &copy, QString *error)
{
    data.closeLocal();
    const bool copied = copy();
    QString reopenError;
    if (!data.openLocal(&reopenError) && copied) {
        if (error)
            *error = reopenError;
        return false;
    }
    return copied;
}

// rename(2): replaces target as a directory entry. A symbolic link there is replaced
// itself, never written through.
bool replaceEntry(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Writes a copy of source into a new temporary file in folder, flushed to the disk. The
// file is made afresh (never through an existing name) and given permissions.
bool copyToTemporary(const QString &source, QTemporaryFile &out, QFileDevice::Permissions permissions, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    if (!out.open() || !out.setPermissions(permissions)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            if (error)
                *error = n < 0 ? in.errorString() : out.errorString();
            return false;
        }
        if (n == 0)
            break;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        if (error)
            *error = out.errorString();
        return false;
    }
    out.close();
    return true;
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

bool copyReplacing(const QString &source, const QString &target, QString *error)
{
    QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
    if (!copyToTemporary(source, out, permissionsFor(source, target), error))
        return false;
    if (!replaceEntry(out.fileName(), target, error))
        return false;
    out.setAutoRemove(false);
    return true;
}

Result backUp(Tdbhouse &data, const QString &folder, QString *error)
{
    const QFileInfo dir(folder);
    if (folder.isEmpty())
        return Result::FolderMissing;
    if (!dir.isDir())
        QDir().mkdir(dir.absoluteFilePath());
    if (!QFileInfo(folder).isDir())
        return Result::FolderMissing;
    const QString live = data.localFilePath();
    if (sameFile(folder, QFileInfo(live).absolutePath()))
        return Result::WrongFolder;
    const QString target = QDir(folder).filePath(QFileInfo(live).fileName());
    if (sameFile(target, live))
        return Result::WrongFolder;
    // A link there would point the copy at some other file: it is not followed.
    if (QFileInfo(target).isSymLink())
        return Result::TargetIsLink;
    const bool ok = withLocalClosed(
        data, [&] { return copyReplacing(live, target, error); }, error);
    return ok ? Result::Done : Result::CopyFailed;
}

Result restore(Tdbhouse &data, const QString &source, QString *error)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return Result::SourceMissing;
    const QString live = data.localFilePath();
    if (sameFile(source, live) || !isSqliteFile(source))
        return Result::WrongSource;
    // The copy that will become the live file is what gets checked, so a source that
    // changes meanwhile cannot slip past the check.
    QTemporaryFile incoming(live + QStringLiteral(".XXXXXX"));
    if (!copyToTemporary(source, incoming, permissionsFor(source, live), error))
        return Result::CopyFailed;
    if (!isSoundLocalFile(incoming.fileName()))
        return Result::WrongSource;
    bool ok = withLocalClosed(
        data,
        [&] {
            // The replaced file stays beside the new one under a dated name.
            if (QFileInfo::exists(live) && !copyReplacing(live, keptCopyPath(live), error))
                return false;
            if (!replaceEntry(incoming.fileName(), live, error))
                return false;
            incoming.setAutoRemove(false);
            return true;
        },
        error);
    return ok ? Result::Done : Result::CopyFailed;
}

} // namespace backup
