/*
 * Exercises the backup module against fresh test databases: backUp copies the local database file
 * into a folder, copyReplacing puts one file in place of another, and restore swaps the live file
 * for a checked backup. Each test builds its own file layout under the test database folder or a
 * temporary directory and runs one call. It then compares file bytes, folder listings and the
 * local connection to show what changed and what stayed. Screen tests drive TFormxtbf and its
 * folder pickers through a FakeDesktop whose recorded texts and box kinds they compare. The marker
 * row written by markLocal tells copies of the local file apart.
 */
#include "administration/backup.h"
#include "administration/qdlj2.h"
#include "administration/qdljfm.h"
#include "administration/xtbf.h"

#include "support/fakedesktop.h"
#include "support/thrown.h"
#include "support/testdb.h"

#include "data/global.h"
#include "platform/db/sql.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; tests that must tell them apart check existence on their own.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper only, so a failed open records a failure while the caller
// carries on. Opening WriteOnly truncates an existing file, so the bytes replace its whole
// contents.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A row in the local file, to tell one copy of it from another.
void markLocal(const TestDatabases &db, const QString &mark)
{
    // The probe table is created on demand, so this works on a fresh database and on one just
    // restored from a backup.
    sql::exec(db.local(), QStringLiteral("create table if not exists probe (v text)"));
    // Clearing first keeps exactly one row, which the scalar read in localMark relies on.
    sql::exec(db.local(), QStringLiteral("delete from probe"));
    sql::exec(db.local(), QStringLiteral("insert into probe (v) values (:v)"), {{QStringLiteral(":v"), mark}});
}

QString localMark(const TestDatabases &db)
{
    // Reads the single probe row; after a restore it shows which copy of the local file is now
    // live.
    return sql::toText(sql::scalar(db.local(), QStringLiteral("select v from probe")));
}

} // namespace

// Each private slot is one Qt Test function; a slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all test functions, so the database requirement is checked a single time
    // for the whole case.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void backUpFolders_data();
    void backUpFolders();
    void backUpReplacesEarlierCopy();
    void backUpNeverFollowsLink_data();
    void backUpNeverFollowsLink();
    void copyReplacesLinkItself();
    void failedCopyLeavesTarget();
    void backUpOntoAFullDisk_data();
    void backUpOntoAFullDisk();
    void restoreSources_data();
    void restoreSources();
    void restoreReplacesLiveFile();
    void restoreKeepsReplacedFile();

    void screenShowsRestoreOnlyToAdmin_data();
    void screenShowsRestoreOnlyToAdmin();
    void screenBacksUpAndCloses();
    void screenSaysWhatIsWrongWithAFile();
    void pickersChooseFolder();
    void autoBackupFolderWithLineBreakIsRefused();
    void failedSettingsSavesAreReported_data();
    void failedSettingsSavesAreReported();
};

void TestBackup::backUpFolders_data()
{
    QTest::addColumn<QString>("folder");  // relative to the program folder
    QTest::addColumn<QString>("refused"); // empty: backed up
    // The refusal texts are compared whole, so any change to their wording in backup has to be
    // made here too.
    const QString missing = QStringLiteral("路径不存在，不能备份！");
    const QString wrong = QStringLiteral("备份路径不对，不能备份！");
    // Only this row succeeds; backUpFolders creates the backup folder beforehand so it exists.
    QTest::newRow("default folder, made") << "backup" << QString();
    QTest::newRow("parent missing") << "none/backup" << missing;
    QTest::newRow("the dat folder") << "dat" << wrong;
    // A path that walks out of backup into dat must be refused like dat itself, so the refusal has
    // to hold for the resolved location and not only for the spelling.
    QTest::newRow("the dat folder, another form") << "backup/../dat/" << wrong;
    // An empty row becomes a null path in backUpFolders and gets the same refusal as a missing
    // parent.
    QTest::newRow("empty") << "" << missing;
    // A folder under the backup file's name: the copy cannot take its place.
    QTest::newRow("copy fails") << "blocked"
                                << QStringLiteral("数据备份出错，请确定退出了所有应用程序！\n原因：")
                                       + QString::fromLocal8Bit(std::strerror(EISDIR));
}

void TestBackup::backUpFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, refused);
    EXAMDESK_FRESH_DATABASES(db);
    // Besides serving the default row, this makes the backup/../dat/ row pass through a folder
    // that exists.
    QDir(db.folder()).mkdir(QStringLiteral("backup"));
    // mkpath makes kvqdemo.db a directory inside blocked, so copying to blocked/kvqdemo.db meets a
    // directory and fails with EISDIR, matching the copy-fails row.
    QVERIFY(QDir(db.folder()).mkpath(QStringLiteral("blocked/kvqdemo.db")));
    // Taken before the call so the test can show backUp leaves the live file byte for byte as it
    // was, whether it succeeds or refuses.
    const QByteArray live = contents(db.data()->localFilePath());
    // An empty row stays a null QString instead of becoming the program folder with a trailing
    // slash.
    const QString path = folder.isEmpty() ? QString() : db.folder() + QLatin1Char('/') + folder;
    // thrownMessage gives an empty string when no backup::Error is thrown, which is why an empty
    // refused column stands for a successful backup.
    QCOMPARE(thrownMessage<backup::Error>([&] { backup::backUp(*db.data(), path); }), refused);
    QCOMPARE(contents(db.data()->localFilePath()), live);
    // Only a successful row must leave a backup file equal to the live bytes.
    if (refused.isEmpty())
        QCOMPARE(contents(path + QStringLiteral("/kvqdemo.db")), live);
    // The local connection is open again and usable.
    QVERIFY(db.local().isOpen());
    markLocal(db, QStringLiteral("after"));
}

void TestBackup::backUpReplacesEarlierCopy()
{
    EXAMDESK_FRESH_DATABASES(db);
    const QString folder = db.folder() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(folder));
    // An earlier backup with other bytes, which the copy must replace whole instead of keeping
    // because a file already exists.
    writeFile(folder + QStringLiteral("/kvqdemo.db"), "old backup");
    // Changes the live file so its bytes differ from the earlier backup.
    markLocal(db, QStringLiteral("new"));
    backup::backUp(*db.data(), folder);
    QCOMPARE(contents(folder + QStringLiteral("/kvqdemo.db")), contents(db.data()->localFilePath()));
    // Only kvqdemo.db is left, so the replacement leaves no temporary or renamed file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("kvqdemo.db")});
}

// A link named like the backup file in the folder, pointing at a file elsewhere (or at
// nothing): the backup refuses it and neither the link nor its target changes.
void TestBackup::backUpNeverFollowsLink_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to another file") << false;
    QTest::newRow("dangling link") << true;
}

void TestBackup::backUpNeverFollowsLink()
{
    QFETCH(bool, dangling);
    EXAMDESK_FRESH_DATABASES(db);
    // Captures the message box the screen shows in the second half of the test.
    FakeDesktop desk;
    const QString folder = db.folder() + QStringLiteral("/backup");
    QVERIFY(QDir().mkpath(folder));
    const QString victim = db.folder() + QStringLiteral("/precious.txt");
    // In the dangling row victim is never written, so the link points at nothing.
    if (!dangling)
        writeFile(victim, "someone else's file");
    // On Unix QFile::link makes a symbolic link, here named like the backup file inside the backup
    // folder.
    QVERIFY(QFile::link(victim, folder + QStringLiteral("/kvqdemo.db")));
    QCOMPARE(thrownMessage<backup::Error>([&] { backup::backUp(*db.data(), folder); }),
             QStringLiteral("备份路径下的 kvqdemo.db 是一个符号链接，不能备份到那里！"));
    // The link is still a link, so backUp neither replaced it nor wrote through it.
    QVERIFY(QFileInfo(folder + QStringLiteral("/kvqdemo.db")).isSymLink());
    // A dangling link's target must not come into being by being followed.
    QCOMPARE(QFileInfo::exists(victim), !dangling);
    if (!dangling)
        QCOMPARE(contents(victim), QByteArray("someone else's file"));
    QVERIFY(db.local().isOpen());

    // The screen names the refusal.
    TFormxtbf form(*db.data());
    form.show();
    // With RadioButton2 chosen, spb1 backs up to the folder typed in Edit1 and reaches the same
    // refusal as the direct call.
    form.RadioButton2->click();
    form.Edit1->setText(folder);
    form.spb1->click();
    QCOMPARE(desk.lastText(), QStringLiteral("备份路径下的 kvqdemo.db 是一个符号链接，不能备份到那里！"));
    // The refusal is an information box, not an error box.
    QCOMPARE(desk.shown.last().kind, desktop::BoxKind::Information);
}

// Should a link appear at the target after the check, the copy replaces the link itself.
void TestBackup::copyReplacesLinkItself()
{
    // copyReplacing is called on its own, without the link check backUp makes first.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(source, "copy");
    writeFile(victim, "untouched");
    QVERIFY(QFile::link(victim, target));
    // The copy must create a new file at the target path instead of opening through the link, or
    // victim's bytes would change.
    backup::copyReplacing(source, target);
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(contents(target), QByteArray("copy"));
    QCOMPARE(contents(victim), QByteArray("untouched"));
    // QDir::System is in the filter so that a link or other special file left over would be
    // listed; exactly three names means nothing extra remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), (QStringList{"source", "target", "victim"}));
}

// A copy that fails says why and leaves the target and the folder as they were.
void TestBackup::failedCopyLeavesTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(target, "earlier");
    // Only that a reason is given is checked, not its wording.
    QVERIFY(!thrownMessage<backup::Error>([&] {
                 // A source that does not exist makes the copy fail.
                 backup::copyReplacing(dir.filePath(QStringLiteral("missing")), target);
             }).isEmpty());
    QCOMPARE(contents(target), QByteArray("earlier"));
    // The listing shows the failed copy left no partial or temporary file next to the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("target")});
}

// A disk that fills up during the copy: the system's reason is shown, the earlier backup
// stays whole and nothing is left beside it.
void TestBackup::backUpOntoAFullDisk_data()
{
    QTest::addColumn<int>("free"); // bytes left on a small disk; -1: a file size limit stops the copy
    QTest::addColumn<int>("error");
    // With no bytes free the very first write of the copy fails.
    QTest::newRow("full disk") << 0 << ENOSPC;
    // 8192 free bytes let the copy start and then fail part way, since the live file is checked to
    // be larger.
    QTest::newRow("disk filling up during the copy") << 8192 << ENOSPC;
    // This row mounts no disk; a 4096-byte file size limit makes the write fail with EFBIG
    // instead.
    QTest::newRow("file size limit") << -1 << EFBIG;
}

void TestBackup::backUpOntoAFullDisk()
{
    QFETCH(int, free);
    QFETCH(int, error);
    // Rows with free at zero or above mount a small disk over the folder; the limit row uses the
    // folder as it is.
    const bool fullDisk = free >= 0;
    EXAMDESK_FRESH_DATABASES(db);
    const QString folder = db.folder() + QStringLiteral("/disk");
    QVERIFY(QDir().mkpath(folder));
    // The mount calls take the folder as an 8-bit path in the local file name encoding.
    const QByteArray disk = QFile::encodeName(folder);
    // unshare gives this process its own mount namespace, and remounting / recursively private
    // keeps the new mount from spreading outside it; a tmpfs of 256 KiB then covers the folder.
    // Without the rights any of the three steps fails and the row is skipped.
    if (fullDisk) {
        // A small disk of its own, in a mount namespace of this process only.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("mounting a small disk needs root (CAP_SYS_ADMIN)");
    }
    // The guard detaches the tmpfs on every way out, including early returns from QVERIFY and
    // QCOMPARE, so later tests see the plain folder again.
    const auto unmount = qScopeGuard([&] {
        if (fullDisk)
            ::umount2(disk.constData(), MNT_DETACH);
    });
    // The earlier backup is written on the small disk before it is filled, so it fits.
    writeFile(folder + QStringLiteral("/kvqdemo.db"), "earlier backup");
    if (fullDisk) {
        // Unbuffered 4096-byte writes go straight to the disk until one comes back short, which
        // means it is full.
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        // Shrinking the filler by free hands back that many bytes; with 8192 two blocks become
        // free, with 0 none.
        QVERIFY(filler.resize(filler.size() - free));
    }
    const QByteArray live = contents(db.data()->localFilePath());
    // The live file must be larger than the room left and than the 4096-byte limit, so the copy
    // cannot finish and the row cannot pass by accident.
    QVERIFY(live.size() > qMax(free, 4096));
    // The previous file size limit and SIGXFSZ handler are kept so both can be put back after the
    // call.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    const auto sigxfsz = std::signal(SIGXFSZ, SIG_IGN);
    if (!fullDisk) {
        struct rlimit limit = before;
        // Only the soft limit is lowered, so setrlimit can raise it back to before without extra
        // rights.
        limit.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    // The limit and the signal handler are put back right after the call, before any comparison
    // can return early with them still in force.
    const QString message = thrownMessage<backup::Error>([&] { backup::backUp(*db.data(), folder); });
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, sigxfsz);
    // The reason is strerror of the expected errno, so the expected text follows the local C
    // library's wording, read through fromLocal8Bit.
    QCOMPARE(message, QStringLiteral("数据备份出错，请确定退出了所有应用程序！\n原因：")
                          + QString::fromLocal8Bit(std::strerror(error)));
    // The earlier backup must read exactly as it was written before the failed copy.
    QCOMPARE(contents(folder + QStringLiteral("/kvqdemo.db")), QByteArray("earlier backup"));
    // filler is the test's own file; apart from it only kvqdemo.db may remain, so no partial copy
    // is left beside the earlier backup.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::System);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{QStringLiteral("kvqdemo.db")});
    // The failure leaves the live file and its connection as they were, and a write still
    // succeeds.
    QCOMPARE(contents(db.data()->localFilePath()), live);
    QVERIFY(db.local().isOpen());
    markLocal(db, QStringLiteral("after"));
}

void TestBackup::restoreSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("refused"); // the first line of the refusal
    QTest::addColumn<QString>("fault");   // beneath it, what is wrong with the file
    const QString missing = QStringLiteral("以前备份的路径或文件找不到,不能恢复！");
    const QString wrong = QStringLiteral("以前备份的路径或文件不对，不能备份！");
    // No backup has been made, so there is no file at this path.
    QTest::newRow("missing file") << "backup/kvqdemo.db" << missing << "";
    // Restoring the live file onto itself is refused, also through a spelling with . and .. that
    // resolves to it.
    QTest::newRow("the live file") << "dat/kvqdemo.db" << wrong << "";
    QTest::newRow("the live file, another form") << "dat/./../dat/kvqdemo.db" << wrong << "";
    // notes.db is plain text written by restoreSources.
    QTest::newRow("not a database") << "notes.db" << wrong << "不是本程序的数据库文件";
    // A folder is reported as missing, not as a wrong file.
    QTest::newRow("a folder") << "dat" << missing << "";
    // other.db has only t_xhmxb, so the fault names a program table the file lacks.
    QTest::newRow("another program's database") << "other.db" << wrong << "文件中没有表 t_jcxmlsb";
    // six.db has all six table names but other columns; the fault is only the start of the
    // message, matched by contains, so only the first names listed are checked.
    QTest::newRow("the six tables with other columns")
        << "six.db" << wrong << "文件中表 t_jcxmlsb 的列与本程序的不同（缺少或不同：bzsm、je";
    // dropped, retyped and added each change one column in a copy of the live file: a dropped
    // column shows on the missing side, a retyped one on both sides, an extra one on the extra
    // side.
    QTest::newRow("a column missing") << "dropped.db" << wrong
                                      << "文件中表 tb_khb 的列与本程序的不同（缺少或不同：gsdz）";
    QTest::newRow("a column of another type")
        << "retyped.db" << wrong << "文件中表 t_sftjb 的列与本程序的不同（缺少或不同：zje；多出或不同：zje）";
    QTest::newRow("a column more") << "added.db" << wrong << "文件中表 x_hkbdy 的列与本程序的不同（多出或不同：extra）";
    // The main database is a real database without the local tables, so only the start of the
    // fault is matched.
    QTest::newRow("the main database") << "dat/xxsfdb.db" << wrong << "文件中没有表";
    // Broken copies of the live file made in restoreSources: its first half, and a copy with 4096
    // bytes overwritten from the middle.
    QTest::newRow("a truncated backup") << "truncated.db" << wrong << "已经损坏";
    QTest::newRow("a damaged backup") << "damaged.db" << wrong << "已经损坏";
}

void TestBackup::restoreSources()
{
    QFETCH(QString, source);
    QFETCH(QString, refused);
    QFETCH(QString, fault);
    EXAMDESK_FRESH_DATABASES(db);
    // The plain text file for the not-a-database row.
    writeFile(db.folder() + QStringLiteral("/notes.db"), "plain text, no database");
    // The marker shows, after each refusal, that the live file is still the one in use.
    markLocal(db, QStringLiteral("live"));
    // Fill the file so that it spans many pages, then make broken copies of it.
    {
        // One transaction for the 400 inserts; each value repeats a numbered label twenty times,
        // so the table spans many pages and halving or overwriting the file hits stored data.
        sql::Transaction fill(db.local());
        for (int i = 0; i < 400; ++i)
            sql::exec(db.local(), QStringLiteral("insert into t_jcxmlsb (tjmc) values (:x)"),
                      {{QStringLiteral(":x"), QStringLiteral("项目%1").arg(i).repeated(20)}});
        fill.commit();
    }
    const QByteArray live = contents(db.data()->localFilePath());
    // Keeps only the first half of the live bytes.
    writeFile(db.folder() + QStringLiteral("/truncated.db"), live.left(live.size() / 2));
    QByteArray damaged = live;
    // Overwrites up to 4096 bytes from the middle with one fixed byte value; the bound on
    // damaged.size() keeps the loop inside a small file.
    for (qsizetype i = live.size() / 2; i < live.size() / 2 + 4096 && i < damaged.size(); ++i)
        damaged[i] = char(0x5a);
    writeFile(db.folder() + QStringLiteral("/damaged.db"), damaged);
    // Files made by hand, and copies of the live file with one table changed.
    const auto makeFile = [&](const QString &name, const QByteArray &from, const QStringList &statements) {
        const QString path = db.folder() + QLatin1Char('/') + name;
        writeFile(path, from);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            for (const QString &statement : statements)
                sql::exec(other, statement);
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    };
    // A database holding a single table.
    makeFile(QStringLiteral("other.db"), {}, {QStringLiteral("create table t_xhmxb (iid integer)")});
    QStringList six;
    // Each of the six table names with only iid and tjmc as columns.
    for (const char *table : {"t_xhmxb", "tb_khb", "tb_mxb", "t_jcxmlsb", "t_sftjb", "x_hkbdy"})
        six << QStringLiteral("create table %1 (iid integer primary key autoincrement, tjmc TEXT)").arg(table);
    makeFile(QStringLiteral("six.db"), {}, six);
    // Dropping a column needs an SQLite build that supports ALTER TABLE DROP COLUMN.
    makeFile(QStringLiteral("dropped.db"), live, {QStringLiteral("alter table tb_khb drop column gsdz")});
    // Dropping zje and adding it back as TEXT keeps the name but changes the type.
    makeFile(QStringLiteral("retyped.db"), live,
             {QStringLiteral("alter table t_sftjb drop column zje"),
              QStringLiteral("alter table t_sftjb add column zje TEXT")});
    makeFile(QStringLiteral("added.db"), live, {QStringLiteral("alter table x_hkbdy add column extra TEXT")});
    // The dat listing before the call, to show a refused restore leaves no copy or kept file
    // beside the live one.
    const QStringList before = QDir(db.folder() + QStringLiteral("/dat")).entryList(QDir::Files);

    // Every row is refused, so the message is never empty here.
    const QString error = thrownMessage<backup::Error>(
        [&] { backup::restore(*db.data(), db.folder() + QLatin1Char('/') + source); });
    // The first line is compared exactly, the rest only has to contain the fault; an empty fault
    // is contained in any text, so those rows check the first line alone.
    QCOMPARE(error.section(QLatin1Char('\n'), 0, 0), refused);
    // On failure the whole message is printed.
    QVERIFY2(error.section(QLatin1Char('\n'), 1).contains(fault), qPrintable(error));
    QCOMPARE(localMark(db), QStringLiteral("live"));
    // Nothing is left behind beside the live file.
    QCOMPARE(QDir(db.folder() + QStringLiteral("/dat")).entryList(QDir::Files), before);
}

void TestBackup::restoreReplacesLiveFile()
{
    EXAMDESK_FRESH_DATABASES(db);
    markLocal(db, QStringLiteral("saved"));
    const QString folder = db.folder() + QStringLiteral("/backup");
    // The backup holds the saved marker; the later change must be gone after the restore, with the
    // connection open on the restored file.
    backup::backUp(*db.data(), folder);
    markLocal(db, QStringLiteral("changed later"));
    backup::restore(*db.data(), folder + QStringLiteral("/kvqdemo.db"));
    QVERIFY(db.local().isOpen());
    QCOMPARE(localMark(db), QStringLiteral("saved"));
}

// The file a restore replaces stays beside it under a dated name, also on a second
// restore within the same second.
void TestBackup::restoreKeepsReplacedFile()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    markLocal(db, QStringLiteral("saved"));
    const QString folder = db.folder() + QStringLiteral("/backup");
    backup::backUp(*db.data(), folder);
    markLocal(db, QStringLiteral("first"));
    // The bytes the first restore is about to replace.
    const QByteArray first = contents(db.data()->localFilePath());
    backup::restore(*db.data(), folder + QStringLiteral("/kvqdemo.db"));
    markLocal(db, QStringLiteral("second"));
    // The bytes the second restore replaces, still within the same second as the first.
    const QByteArray second = contents(db.data()->localFilePath());
    backup::restore(*db.data(), folder + QStringLiteral("/kvqdemo.db"));
    QCOMPARE(localMark(db), QStringLiteral("saved"));
    const QString dat = db.folder() + QStringLiteral("/dat/");
    // Both kept files carry the same timestamp; the second gets a -2 suffix instead of overwriting
    // the first.
    QCOMPARE(contents(dat + QStringLiteral("kvqdemo-20240315-103000.db")), first);
    QCOMPARE(contents(dat + QStringLiteral("kvqdemo-20240315-103000-2.db")), second);
}

void TestBackup::screenShowsRestoreOnlyToAdmin_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("restore");
    QTest::newRow("admin") << "admin" << true;
    // Codes are compared after trimming blanks and ignoring case, as this row shows.
    QTest::newRow("mixed case with blanks") << " Admin " << true;
    QTest::newRow("another operator") << "zs" << false;
}

void TestBackup::screenShowsRestoreOnlyToAdmin()
{
    QFETCH(QString, code);
    QFETCH(bool, restore);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    // The current operator code decides whether the restore controls are visible.
    db.data()->CurrentUserCode = code;
    // Cleared so the form has to fill in the default folder itself.
    db.settings()->strautopath.clear();
    TFormxtbf form(*db.data());
    form.show();
    QCOMPARE(form.spb2->isVisible(), restore);
    QCOMPARE(form.rb3->isVisible(), restore);
    QCOMPARE(form.Edit2->isVisible(), restore);
    // An empty auto-backup folder is replaced by backup::defaultFolder in both edits and written
    // back into strautopath.
    QCOMPARE(form.Edit1->text(), backup::defaultFolder());
    QCOMPARE(form.Edit213->text(), backup::defaultFolder());
    QCOMPARE(db.settings()->strautopath, backup::defaultFolder());
}

void TestBackup::screenBacksUpAndCloses()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    // The QPointer becomes null once the form is deleted, which the end of the test waits for.
    QPointer<TFormxtbf> form = new TFormxtbf(*db.data());
    form->show();
    // With rb3 chosen and no source typed, spb2 refuses at once, and spb1 refuses for want of a
    // backup folder.
    form->rb3->click();
    form->spb2->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("请您先选择需恢复的源数据路径！")});
    form->spb1->click();
    QCOMPARE(desk.lastText(), QStringLiteral("请您先选择备份路径！"));

    desk.clear();
    // RadioButton1 backs up to the default folder; a single completion box follows.
    form->RadioButton1->click();
    form->spb1->click();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("数据备份完毕")});
    QCOMPARE(contents(backup::defaultFolder() + QStringLiteral("/kvqdemo.db")), contents(db.data()->localFilePath()));
    // QTRY_VERIFY keeps the event loop running, so a deferred delete of the form can take place.
    QTRY_VERIFY(form.isNull());
}

// A file holding the six table names with other columns is refused, the first difference
// named, and the live file stays.
void TestBackup::screenSaysWhatIsWrongWithAFile()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    markLocal(db, QStringLiteral("live"));
    const QString path = db.folder() + QStringLiteral("/foreign.db");
    {
        // Each table has only name and value, so every program column of t_jcxmlsb is missing and
        // both of these are extra.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        for (const char *table : {"t_xhmxb", "tb_khb", "tb_mxb", "t_jcxmlsb", "t_sftjb", "x_hkbdy"})
            sql::exec(other, QStringLiteral("create table %1 (name text, value text)").arg(table));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    // Restore is offered only to admin.
    db.data()->CurrentUserCode = QStringLiteral("admin");
    QPointer<TFormxtbf> form = new TFormxtbf(*db.data());
    form->show();
    form->rb3->click();
    form->Edit2->setText(path);
    desk.clear();
    // FakeDesktop's default answer meets the question, and the refusal comes after it.
    form->spb2->click();
    QCOMPARE(desk.texts().size(), 2); // the question, then the refusal
    // The missing names come first and the extra ones second, each side in alphabetical order.
    QCOMPARE(desk.lastText(),
             QStringLiteral("以前备份的路径或文件不对，不能备份！\n文件中表 t_jcxmlsb 的列与本程序的不同"
                            "（缺少或不同：bzsm、iid、je、lb、pyzjh、sfxz、tjmc；多出或不同：name、value）。"));
    QCOMPARE(desk.shown.last().kind, desktop::BoxKind::Information);
    // The form stays open after a refused restore.
    QVERIFY(form);
    QCOMPARE(localMark(db), QStringLiteral("live"));
    delete form;
}

void TestBackup::pickersChooseFolder()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    QLineEdit target;
    target.setText(db.folder());
    {
        // Tqdljfm starts in the folder given and reports it as an absolute path.
        Tqdljfm picker(*db.data(), target.text());
        QCOMPARE(picker.currentFolder(), QFileInfo(db.folder()).absoluteFilePath());
        // The next input box is answered with this name, and BitBtn1 makes that folder under the
        // current one.
        desk.inputs = {QStringLiteral("新备份")};
        picker.BitBtn1->click();
        QVERIFY(QFileInfo(db.folder() + QStringLiteral("/新备份")).isDir());
        picker.setFolder(db.folder() + QStringLiteral("/dat"));
        // The fresh dat folder gives two entries.
        QCOMPARE(picker.FileListBox1->count(), 2);
        // BitBtn2 accepts the dialog with the folder now shown.
        picker.BitBtn2->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.currentFolder(), db.folder() + QStringLiteral("/dat"));
    }
    {
        // TFormqdlj2 writes the chosen folder into the settings it is given; rereading the ini
        // file shows the value also reached the disk.
        TFormqdlj2 picker(*db.data(), target.text(), *db.settings());
        picker.setFolder(db.folder() + QStringLiteral("/新备份"));
        picker.BitBtn2->click();
        QCOMPARE(db.settings()->strautopath, db.folder() + QStringLiteral("/新备份"));
        TGlobal reread(db.iniPath());
        reread.LoadSettings();
        QCOMPARE(reread.strautopath, db.settings()->strautopath);
    }
}

void TestBackup::autoBackupFolderWithLineBreakIsRefused()
{
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    auto *form = new TFormxtbf(*db.data());
    form->show();
    const QString shown = form->Edit213->text();
    // A line break followed by a bracketed name would start a new section if written into the ini
    // file.
    form->Edit213->setText(QStringLiteral("/tmp/x\n[总部]"));
    desk.clear();
    // Closing the form is what saves the auto-backup folder and so meets the refusal.
    form->close();
    QCOMPARE(desk.texts(), QStringList{QStringLiteral("自动备份目录不能含有换行符或其他控制字符！")});
    // The setting keeps the folder the form first showed.
    QCOMPARE(db.settings()->strautopath, shown);
    TGlobal reread(db.iniPath());
    // The file on disk holds no control character in the folder either.
    QVERIFY(!TGlobal::holdsControlCharacter(reread.strautopath));
}

// The screen and its folder picker save the auto-backup folder: where the settings file
// cannot be written (a tab in another value, as typed into the file), each save says so.
void TestBackup::failedSettingsSavesAreReported_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("screen shown") << "show";
    QTest::newRow("folder picked") << "pick";
    QTest::newRow("screen closed") << "close";
}

void TestBackup::failedSettingsSavesAreReported()
{
    QFETCH(QString, step);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop desk;
    const QByteArray before = contents(db.iniPath());
    // A tab in strdxgg makes every save of the settings fail.
    db.settings()->strdxgg = QStringLiteral("体检中心\t0571");
    QPointer<TFormxtbf> form = new TFormxtbf(*db.data());
    form->show();
    // The show row checks only the save made when the form is shown; the other rows clear that box
    // first, so each row checks exactly one save.
    if (step != QLatin1String("show")) {
        desk.clear();
        if (step == QLatin1String("pick")) {
            // The picker saves on BitBtn2; the value in memory changes although writing the file
            // fails.
            TFormqdlj2 picker(*db.data(), db.folder(), *db.settings());
            picker.BitBtn2->click();
            QCOMPARE(db.settings()->strautopath, db.folder());
        } else {
            form->Edit213->setText(db.folder() + QStringLiteral("/别处"));
            form->close();
        }
    }
    // Exactly one box, with the settings' own failure text, shown as an error.
    QCOMPARE(desk.texts(), QStringList{db.settings()->saveErrorMessage()});
    QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
    // The ini file is byte for byte as before, so a failed save writes nothing.
    QCOMPARE(contents(db.iniPath()), before);
    delete form;
}

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
