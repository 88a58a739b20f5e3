#include "backup.h"

#include "app/dbhouse.h"
#include "platform/desktop/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace backup {

namespace {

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

} // namespace

QString defaultFolder()
{
    return desktop::programFolder() + QStringLiteral("/backup");
}

bool copyReplacing(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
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
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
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
    const bool ok = withLocalClosed(data, [&] { return copyReplacing(live, target, error); }, error);
    return ok ? Result::Done : Result::CopyFailed;
}

Result restore(Tdbhouse &data, const QString &source, QString *error)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return Result::SourceMissing;
    const QString live = data.localFilePath();
    if (sameFile(source, live) || !isSqliteFile(source))
        return Result::WrongSource;
    const bool ok = withLocalClosed(data, [&] { return copyReplacing(source, live, error); }, error);
    return ok ? Result::Done : Result::CopyFailed;
}

} // namespace backup
