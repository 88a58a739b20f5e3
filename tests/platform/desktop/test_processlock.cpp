#include "platform/desktop/processlock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a desk of another system account got from tryLock, as its exit status.
enum Outcome { Locked = 0, HeldElsewhere = 1, Failed = 2 };

int outcomeOf(const QString &path)
{
    try {
        ProcessLock lock(path);
        return lock.tryLock() ? Locked : HeldElsewhere;
    } catch (const ProcessLock::Error &e) {
        qWarning("%s", qPrintable(e.message()));
        return Failed;
    }
}

// A process of the system account uid (uid 0: root), told when to go on through pipes.
class Desk {
public:
    // Takes the lock as uid, under umask, and waits to be told to end; ends then without
    // releasing the lock, as a killed program would.
    Desk(uid_t uid, mode_t umaskBits, const QString &path)
    {
        int up[2];
        int down[2];
        QVERIFY(::pipe(up) == 0 && ::pipe(down) == 0);
        m_pid = ::fork();
        QVERIFY(m_pid >= 0);
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            becomeAccount(uid, umaskBits);
            ProcessLock lock(path);
            char result = char(Failed);
            try {
                result = char(lock.tryLock() ? Locked : HeldElsewhere);
            } catch (const ProcessLock::Error &) {}
            static_cast<void>(::write(up[1], &result, 1));
            char go = 0;
            static_cast<void>(::read(down[0], &go, 1));
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_up = up[0];
        m_down = down[1];
        char result = char(Failed);
        QCOMPARE(::read(m_up, &result, 1), ssize_t(1));
        m_outcome = result;
    }
    ~Desk() { die(); }
    int outcome() const { return m_outcome; }
    void die()
    {
        if (m_pid <= 0)
            return;
        ::close(m_down);
        ::close(m_up);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    static void becomeAccount(uid_t uid, mode_t umaskBits)
    {
        ::umask(umaskBits);
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
    }

    // tryLock in a process of the account uid, which then releases the lock and ends.
    static int startAs(uid_t uid, const QString &path)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            becomeAccount(uid, 022);
            ::_exit(outcomeOf(path));
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    pid_t m_pid = -1;
    int m_up = -1;
    int m_down = -1;
    int m_outcome = Failed;
};

const uid_t accountA = 65533;
const uid_t accountB = 65534; // nobody

} // namespace

// Two system accounts start the program from one folder: while the first runs, the second
// is told it runs already; once the first has died (its lock file left behind, made by it
// and not writable by the second), the second starts.
class TestProcessLock : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("kvqdemo.db.lock")); }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("two system accounts need root to be played");
        // The program folder, writable by both accounts.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    }
    void init() { QFile::remove(path()); }

    void twoAccounts_data()
    {
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("umaskBits");
        QTest::addColumn<uint>("second");
        QTest::newRow("root, then an account") << uint(0) << uint(022) << uint(accountB);
        QTest::newRow("an account, then another") << uint(accountA) << uint(022) << uint(accountB);
        QTest::newRow("an account under umask 077, then another") << uint(accountA) << uint(077) << uint(accountB);
        QTest::newRow("an account, then root") << uint(accountA) << uint(022) << uint(0);
    }
    void twoAccounts()
    {
        QFETCH(uint, first);
        QFETCH(uint, umaskBits);
        QFETCH(uint, second);
        {
            Desk running(first, umaskBits, path());
            QCOMPARE(running.outcome(), int(Locked));
            QCOMPARE(Desk::startAs(second, path()), int(HeldElsewhere));
            running.die();
        }
        // Left behind by the dead holder, owned by the first account.
        QVERIFY(QFile::exists(path()));
        QCOMPARE(QFileInfo(path()).ownerId(), first);
        QCOMPARE(Desk::startAs(second, path()), int(Locked));
        QVERIFY(!QFile::exists(path()));
    }

    // A lock the second account took on the first's file (read-only) keeps the first out.
    void lockTakenReadOnlyHolds()
    {
        {
            Desk dead(accountA, 022, path());
            QCOMPARE(dead.outcome(), int(Locked));
        }
        Desk second(accountB, 022, path());
        QCOMPARE(second.outcome(), int(Locked));
        QCOMPARE(Desk::startAs(accountA, path()), int(HeldElsewhere));
        QCOMPARE(Desk::startAs(0, path()), int(HeldElsewhere));
        second.die();
        QCOMPARE(Desk::startAs(accountA, path()), int(Locked));
    }
};

QTEST_GUILESS_MAIN(TestProcessLock)
#include "test_processlock.moc"
