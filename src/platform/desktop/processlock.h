#pragma once

#include "platform/text/usererror.h"

#include <QString>

// A lock on a file, held by this process while the object holds it: an operating-system
// lock (flock) on the open file, which ends with the process however the process ends
// (a power cut, a kill), so a lock file left behind, empty or garbled, never blocks. The
// file holds the holder's process id, program name and host, one a line; it is removed
// when the lock is released. A lock file another system account made (and this one may
// not write) is locked all the same, through a read-only open; its content then stays.
class ProcessLock {
public:
    // The lock file could not be made or opened; message() is the system's reason.
    class Error : public UserError {
    public:
        using UserError::UserError;
    };

    explicit ProcessLock(QString path);
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Takes the lock without waiting: true when this object holds it now (or held it
    // already), false when a living process (or another ProcessLock here) holds it. Throws
    // Error when the file could not be made or opened.
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
