#include "processlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ProcessLock::ProcessLock(QString path)
    : m_path(std::move(path))
{}

ProcessLock::~ProcessLock()
{
    unlock();
}

bool ProcessLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    // A holder that releases the lock removes the file: should that happen between the open
    // and the lock here, the lock taken is on a file no longer there, and the open is made
    // again on the file now under the name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Never through a symbolic link, which would point the lock (and its content) at
        // some other file.
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        bool writable = true;
        if (fd >= 0) {
            // Readable by every account whatever the umask, so that one left behind never
            // keeps another account from taking the lock.
            static_cast<void>(::fchmod(fd, 0644));
        } else if (errno == EEXIST) {
            fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            // A file another system account made is not ours to write; flock needs no write
            // access, so the lock is taken on a read-only open of it (the holder not written).
            if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
                const int e = errno;
                fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                if (fd < 0 && errno != ENOENT)
                    throw Error(systemError(e));
                writable = false;
            }
            if (fd < 0 && errno == ENOENT)
                continue; // removed by its holder meanwhile
        }
        if (fd < 0)
            throw Error(systemError(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK)
                return false;
            throw Error(systemError(e));
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::stat(name.constData(), &named) != 0 || opened.st_dev != named.st_dev
            || opened.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        // Who holds it, as lock files of other programs say it, for a person looking at the
        // file; the lock itself does not depend on it, so a full disk changes nothing.
        const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n'
                                  + QCoreApplication::applicationName().toUtf8() + '\n'
                                  + QSysInfo::machineHostName().toUtf8() + '\n';
        const bool written = writable && ::ftruncate(fd, 0) == 0
                             && ::write(fd, holder.constData(), size_t(holder.size())) == holder.size();
        Q_UNUSED(written);
        m_fd = fd;
        return true;
    }
    throw Error(QStringLiteral("锁文件一再被删除"));
}

void ProcessLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no one takes the lock on a file about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
