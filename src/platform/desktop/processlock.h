#pragma once

#include <QString>

// A lock on a file, held by this process while the object holds it: an operating-system
// lock (flock) on the open file, which ends with the process however the process ends
// (a power cut, a kill), so a lock file left behind, empty or garbled, never blocks. The
// file holds the holder's process id, program name and host, one a line; it is removed
// when the lock is released.
class ProcessLock {
public:
    enum class Result {
        Locked,        // this object holds the lock now (or held it already)
        HeldElsewhere, // a living process (or another ProcessLock here) holds it
        Failed         // the file could not be made or opened: see the error text
    };

    explicit ProcessLock(QString path);
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Takes the lock without waiting. *error gets the system's reason for Failed.
    Result tryLock(QString *error = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
