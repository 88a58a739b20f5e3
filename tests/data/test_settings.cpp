/*
 * Tests TGlobal, the settings object loaded from and saved to an INI file with a [Judge] section,
 * against files written byte for byte into a temporary folder. A slot writes the file with
 * write(), constructs TGlobal on path(), changes fields and then calls SaveSettings() or lets the
 * object end. Finally it checks the bytes with read(). An object also saves as it is destroyed, so
 * the braced blocks end its life before the file is read. The slots pin down key order, encodings,
 * what is kept untouched, the refusals of misplaced keys and control characters, and the file
 * mode.
 */
#include "data/global.h"
#include "platform/text/gbk.h"
#include "support/fakedesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSettings : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole class; init() removes the file before each slot, so every
    // slot starts with none.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("examdesk.ini")); }
    // Replaces the whole file with the given bytes; a failed open records the failure and returns
    // from this helper only.
    void write(const QByteArray &bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // An unopenable file reads as an empty array, the same as an empty one.
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Qt calls init before every test slot, and each data row counts as its own run.
    void init() { QFile::remove(path()); }

    void newFileHoldsSavedKeysInOrder()
    {
        {
            // Defaults are in force and nothing is written while the object lives; the file only
            // appears once the block ends.
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
            QCOMPARE(g.s_czy, QStringLiteral("admin"));
            QCOMPARE(g.strdyhs, QStringLiteral("5"));
            QCOMPARE(g.db_engine, QStringLiteral("sqlite"));
            QCOMPARE(g.db_port, QStringLiteral("10064"));
            QVERIFY(!QFile::exists(path()));
        }
        const QList<QByteArray> lines = read().split('\n');
        // Lines are written with CRLF and split here on line feeds only, so each line keeps its
        // trailing carriage return.
        QCOMPARE(lines.first(), QByteArray("[Judge]\r"));
        QStringList keys;
        // Collects the text before '=' on every non-blank line after the header, giving the saved
        // keys in the order they are written.
        for (const QByteArray &l : lines.mid(1)) {
            if (!l.trimmed().isEmpty())
                keys << QString::fromLatin1(l.left(l.indexOf('=')));
        }
        const QStringList expected = {"server_name", "strfd",   "strlab1",     "strlab2",     "strlab3", "strlab4",
                                      "strlab5",     "strjfz",  "stryjezjf",   "strqy_dy",    "strfdxr", "strdxgg",
                                      "icom",        "strdxnr", "strbtl",      "strautopath", "s_czy",   "strdyhs",
                                      "str_gsmc",    "strdybt", "s_hd",        "s_gsmc",      "s_gsdz",  "db_engine",
                                      "db_port",     "db_user", "db_password", "db_name"};
        QCOMPARE(keys, expected);
    }

    void sectionFoundInAnyCase_data()
    {
        QTest::addColumn<QByteArray>("header");
        // Section names are matched regardless of case and of blanks inside the brackets; the
        // header is written back exactly as found.
        QTest::newRow("small letters") << QByteArray("[judge]");
        QTest::newRow("capitals") << QByteArray("[JUDGE]");
        QTest::newRow("blanks inside") << QByteArray("[ Judge ]");
    }
    void sectionFoundInAnyCase()
    {
        QFETCH(QByteArray, header);
        write(header + "\r\nserver_name=db1\r\ns_czy=zhang\r\n");
        {
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("db1"));
            QCOMPARE(g.s_czy, QStringLiteral("zhang"));
            g.server_name = QStringLiteral("db2");
            QVERIFY(g.SaveSettings());
        }
        const QByteArray bytes = read();
        QVERIFY(bytes.startsWith(header + "\r\n"));
        // A single '[' shows the save updated the existing section instead of adding a [Judge] of
        // its own.
        QCOMPARE(bytes.count('['), 1);
        QVERIFY(bytes.contains("server_name=db2\r\n"));
        TGlobal again(path());
        QCOMPARE(again.server_name, QStringLiteral("db2"));
    }

    void otherKeysAndSectionsSurvive()
    {
        // A comment, a section before and one after, an unknown key inside, and a key that is read
        // but never saved; all of these must come through byte for byte, the raw bytes of the
        // [Other] value included.
        const QByteArray before = "; centre settings\r\n[Printer]\r\nport=LPT1\r\n\r\n[judge]\r\nmykey=keep me\r\n"
                                  "strjfz2=7\r\nstrjfz=7\r\n\r\n[Other]\r\na=\xC4\xFA\xBA\xC3\r\n";
        write(before);
        {
            TGlobal g(path());
            QCOMPARE(g.strjfz2, QStringLiteral("7"));
            QCOMPARE(g.strjfz, QStringLiteral("7"));
            g.strjfz2 = QStringLiteral("9"); // never written
        }
        const QByteArray after = read();
        QVERIFY(after.startsWith("; centre settings\r\n[Printer]\r\nport=LPT1\r\n\r\n[judge]\r\nmykey=keep me\r\n"
                                 "strjfz2=7\r\nstrjfz=7\r\n"));
        QVERIFY(after.endsWith("\r\n[Other]\r\na=\xC4\xFA\xBA\xC3\r\n"));
        // strjfz3 is not among the saved keys, so the save must not add it.
        QVERIFY(!after.contains("strjfz3"));
        QCOMPARE(after.count("strjfz2"), 1);
        TGlobal again(path());
        // The change to strjfz2 was dropped: the file still reads 7.
        QCOMPARE(again.strjfz2, QStringLiteral("7"));
    }

    void gbkValuesRoundTripByteForByte()
    {
        // 体检中心 and a rare GBK character in the address.
        const QByteArray name = gbk::encode(QStringLiteral("体检中心"));
        const QByteArray address = gbk::encode(QStringLiteral("杭州市 镕基路"));
        // No byte-order mark, so the values are read as GBK and must be written back with the same
        // bytes.
        write("[Judge]\r\ns_gsmc=" + name + "\r\ns_gsdz=" + address + "\r\n");
        {
            TGlobal g(path());
            QCOMPARE(g.s_gsmc, QStringLiteral("体检中心"));
            QCOMPARE(g.s_gsdz, QStringLiteral("杭州市 镕基路"));
        }
        const QByteArray after = read();
        QVERIFY(after.contains("\r\ns_gsmc=" + name + "\r\n"));
        QVERIFY(after.contains("\r\ns_gsdz=" + address + "\r\n"));
    }

    void valuesSurviveSave_data()
    {
        QTest::addColumn<QString>("value");
        // Blanks, quotes, semicolons, '=' and characters GBK cannot encode must all read back as
        // set, although a value written by hand with blanks around it is read trimmed.
        QTest::newRow("blanks inside") << QStringLiteral("a b  c");
        QTest::newRow("blanks around") << QStringLiteral("  padded ");
        QTest::newRow("semicolon") << QStringLiteral("x;y; z");
        QTest::newRow("double quotes") << QStringLiteral("\"quoted\"");
        QTest::newRow("single quotes") << QStringLiteral("'single'");
        QTest::newRow("one quote") << QStringLiteral("it's");
        QTest::newRow("equals sign") << QStringLiteral("a=b");
        QTest::newRow("empty") << QString();
        QTest::newRow("chinese") << QStringLiteral("体检 ;\"中心\"");
        QTest::newRow("beyond gbk") << QStringLiteral("€ 😀");
    }
    void valuesSurviveSave()
    {
        QFETCH(QString, value);
        {
            TGlobal g(path());
            // Only set here; the save happens as g is destroyed at the end of the block.
            g.s_gsdz = value;
        }
        TGlobal again(path());
        QCOMPARE(again.s_gsdz, value);
    }

    void badFilesGiveDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // None of these holds a usable section; the load falls back to defaults and a save still
        // succeeds.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other section only, none of the keys") << QByteArray("[foo]\r\nport=LPT1\r\n");
        QTest::newRow("garbage") << QByteArrayLiteral("\x00\xff\xfe[[[=\n=\n");
    }
    void badFilesGiveDefaults()
    {
        QFETCH(QByteArray, content);
        write(content);
        TGlobal g(path());
        QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
        QCOMPARE(g.strfd, QStringLiteral("01"));
        QVERIFY(g.SaveSettings());
        TGlobal again(path());
        QCOMPARE(again.server_name, QStringLiteral("127.0.0.1"));
    }

    // Where the file puts the keys decides what the desk reads: the engine, or a refusal that
    // names the lines whose keys would go unread. A refused file is never written to.
    void whereTheKeysStand_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("engine"); // read; empty when the start is refused
        QTest::addColumn<QString>("named");  // the lines named by the refusal
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("as the program writes it")
            << QByteArray("[Judge]\r\ndb_engine=postgresql\r\n") << "postgresql" << QString();
        QTest::newRow("byte-order mark") << bom + "[Judge]\r\ndb_engine=postgresql\r\n"
                                         << "postgresql" << QString();
        QTest::newRow("byte-order mark, line feeds, small letters")
            << bom + "[judge]\nserver_name=db1\ndb_engine=postgresql\n"
            << "postgresql" << QString();
        QTest::newRow("byte-order mark, other section first")
            << bom + "[Printer]\r\nport=LPT1\r\n[Judge]\r\ndb_engine=postgresql\r\n"
            << "postgresql" << QString();
        QTest::newRow("no file") << QByteArray() << "sqlite" << QString();
        QTest::newRow("comments only") << QByteArray("; examdesk\r\n\r\n") << "sqlite" << QString();
        // Keys outside any section are named one per line, as 第 N 行：key, with N counted from 1 in
        // the file.
        QTest::newRow("no section line") << QByteArray("db_engine=postgresql\r\nserver_name=db1\r\n") << QString()
                                         << QStringLiteral("\n第 1 行：db_engine\n第 2 行：server_name\n");
        QTest::newRow("byte-order mark, no section line") << bom + "db_engine=postgresql\r\n"
                                                          << QString() << QStringLiteral("\n第 1 行：db_engine\n");
        QTest::newRow("key in capitals, no section line") << QByteArray("; by hand\nDB_Engine = postgresql\n")
                                                          << QString() << QStringLiteral("\n第 2 行：db_engine\n");
        QTest::newRow("keys before the section") << QByteArray("db_engine=postgresql\r\n[Judge]\r\nserver_name=db1\r\n")
                                                 << QString() << QStringLiteral("\n第 1 行：db_engine\n");
        QTest::newRow("defaults appended after keys without a section")
            << QByteArray("db_engine=postgresql\r\n\r\n[Judge]\r\ndb_engine=sqlite\r\n") << QString()
            << QStringLiteral("\n第 1 行：db_engine\n");
        QTest::newRow("in another section") << QByteArray("[Printer]\r\ndb_engine=postgresql\r\n") << QString()
                                            << QStringLiteral("\n第 2 行：db_engine\n");
        QTest::newRow("misspelt section line") << QByteArray("[Jugde]\r\ndb_engine=postgresql\r\n") << QString()
                                               << QStringLiteral("\n第 2 行：db_engine\n");
        QTest::newRow("broken section line") << QByteArray("[Judge\r\ndb_engine=postgresql\r\n") << QString()
                                             << QStringLiteral("\n第 2 行：db_engine\n");
        QTest::newRow("second section of the same name")
            << QByteArray("[Judge]\r\ndb_engine=postgresql\r\n[Other]\r\nx=1\r\n[judge]\r\nserver_name=db2\r\n")
            << QString() << QStringLiteral("\n第 6 行：server_name\n");
        // A key that is read but never saved is named too when it stands outside the section.
        QTest::newRow("key read only, outside") << QByteArray("strjfz2=7\r\n[Judge]\r\ndb_engine=postgresql\r\n")
                                                << QString() << QStringLiteral("\n第 1 行：strjfz2\n");
        // A UTF-16 file is refused with a message mentioning UTF-16.
        QTest::newRow("UTF-16") << QByteArrayLiteral("\xFF\xFE[\0J\0u\0d\0g\0e\0]\0\r\0\n\0") << QString()
                                << QStringLiteral("UTF-16");
    }
    void whereTheKeysStand()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, engine);
        QFETCH(QString, named);
        // Rows with no content write nothing, as init() has already removed the file.
        if (!content.isEmpty())
            write(content);
        {
            TGlobal g(path());
            if (engine.isEmpty()) {
                QVERIFY2(g.loadError().contains(named), qPrintable(g.loadError()));
                // A refusal begins with the file path, SaveSettings refuses too with the same
                // text, and the checks after the block find the file exactly as written.
                QVERIFY(g.loadError().startsWith(QStringLiteral("设置文件 %1 ").arg(path())));
                QVERIFY(!g.SaveSettings());
                QCOMPARE(g.lastError(), g.loadError());
            } else {
                QCOMPARE(g.loadError(), QString());
                QCOMPARE(g.db_engine, engine);
                g.s_czy = QStringLiteral("zhang");
                QVERIFY(g.SaveSettings());
            }
        }
        // The refused object was destroyed without writing, so the bytes are still the ones
        // written above.
        if (engine.isEmpty()) {
            QCOMPARE(read(), content);
            return;
        }
        // Saved into the section read, which the file holds once.
        const QByteArray after = read();
        // A byte-order mark stays exactly when the file had one, and the save adds no second
        // section and no second db_engine line.
        QCOMPARE(after.startsWith("\xEF\xBB\xBF"), content.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(after.toLower().count("[judge]"), 1);
        QCOMPARE(after.count("db_engine="), 1);
        TGlobal again(path());
        QCOMPARE(again.loadError(), QString());
        QCOMPARE(again.db_engine, engine);
        QCOMPARE(again.s_czy, QStringLiteral("zhang"));
    }

    void keysOutsideTheSectionAreNamed()
    {
        write("db_engine=postgresql\r\nserver_name=db1\r\n");
        TGlobal g(path());
        // Pins the whole refusal: the path, one 第 N 行：key line per misplaced key, and the advice
        // to move them into the first [Judge] section.
        QCOMPARE(
            g.loadError(),
            QStringLiteral("设置文件 %1 中下列设置不在程序读取的 [Judge] 节内，程序读不到它们，不能启动：\n"
                           "第 1 行：db_engine\n第 2 行：server_name\n"
                           "请用文本编辑器把它们移到文件中第一个 [Judge] 节内（文件中没有这一节时，在它们前面加一行 "
                           "[Judge]），每个设置只写一次，然后再启动。")
                .arg(path()));
    }

    // An editor's "UTF-8 with BOM" file holds UTF-8 text: read as such and written back so.
    void fileWithByteOrderMarkStaysUtf8()
    {
        // UTF-8 bytes behind a byte-order mark; the slot expects them read as UTF-8.
        const QByteArray name = QStringLiteral("体检中心").toUtf8();
        write("\xEF\xBB\xBF[Judge]\r\ns_gsmc=" + name + "\r\ndb_engine=postgresql\r\n");
        {
            TGlobal g(path());
            QCOMPARE(g.s_gsmc, QStringLiteral("体检中心"));
            g.s_gsdz = QStringLiteral("滨江路 8 号");
            QVERIFY(g.SaveSettings());
        }
        const QByteArray after = read();
        // The existing lines come back untouched and the new address is written as UTF-8, not GBK.
        QVERIFY(after.startsWith("\xEF\xBB\xBF[Judge]\r\ns_gsmc=" + name + "\r\ndb_engine=postgresql\r\n"));
        QVERIFY(after.contains("\r\ns_gsdz=" + QStringLiteral("滨江路 8 号").toUtf8() + "\r\n"));
        TGlobal again(path());
        QCOMPARE(again.s_gsdz, QStringLiteral("滨江路 8 号"));
    }

    // A line the program does not change keeps its bytes, also those that are no GBK text;
    // a line whose key changed is written from the new value.
    void unchangedLinesKeepTheirBytes_data()
    {
        QTest::addColumn<bool>("changeIt");
        QTest::newRow("key not changed") << false;
        QTest::newRow("key changed") << true;
    }
    void unchangedLinesKeepTheirBytes()
    {
        QFETCH(bool, changeIt);
        // Raw bytes and a trailing blank; when s_gsdz is left alone its line must be copied
        // unchanged, trailing blank included.
        const QByteArray odd = "s_gsdz=\x80\xFF\xA1 \xD6\xD0 ";
        write("[Judge]\r\n" + odd + "\r\nserver_name=db1\r\n");
        {
            TGlobal g(path());
            g.server_name = QStringLiteral("db2");
            if (changeIt)
                g.s_gsdz = QStringLiteral("中心");
            QVERIFY(g.SaveSettings());
        }
        const QByteArray after = read();
        QVERIFY(after.contains("\r\nserver_name=db2\r\n"));
        if (changeIt)
            QVERIFY(after.contains("\r\ns_gsdz=" + gbk::encode(QStringLiteral("中心")) + "\r\n"));
        else
            QVERIFY(after.startsWith("[Judge]\r\n" + odd + "\r\n"));
        // A second run changes nothing further.
        {
            // Loading and destroying again without a change must leave the bytes exactly as the
            // first save left them.
            TGlobal g(path());
        }
        QCOMPARE(read(), after);
    }

    void malformedLinesInSectionAreKept()
    {
        // A line without '=' inside the section is kept, and blanks around the key and the value
        // are dropped when read.
        write("[judge]\r\nthis line has no equals\r\nserver_name = spaced \r\n");
        {
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("spaced"));
        }
        QVERIFY(read().contains("this line has no equals\r\n"));
    }

    void unreadableFileIsNeverReplaced()
    {
        // Root can read the file whatever its mode, so the refusal below could not be shown.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        write("[Other]\r\nkeep=me\r\n[judge]\r\nserver_name=db1\r\n");
        // Write-only for its owner: the load keeps the defaults and the save refuses rather than
        // replace a file it could not read.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::WriteOwner));
        {
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
            QVERIFY(!g.SaveSettings());
            QVERIFY(!g.lastError().isEmpty());
        }
        // Read permission is given back so the original bytes can be checked.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(read().startsWith("[Other]\r\nkeep=me\r\n"));
    }

    // The file holds db_password: others on the machine must not read it, whether the
    // program makes the file or rewrites one that was readable by all.
    // A group the centre let read and write it (two system accounts of one desk) keeps that.
    void fileIsReadableByItsOwnerOnly_data()
    {
        using P = QFileDevice;
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QFileDevice::Permissions>("before");
        QTest::addColumn<QFileDevice::Permissions>("after");
        // Expected modes: a new file is owner-only; an existing file loses every bit for others
        // and keeps its owner and group bits.
        const QFileDevice::Permissions owner = P::ReadOwner | P::WriteOwner;
        QTest::newRow("new file") << false << QFileDevice::Permissions() << owner;
        QTest::newRow("file readable by all")
            << true << (owner | P::ReadGroup | P::ReadOther) << (owner | P::ReadGroup);
        QTest::newRow("file the group may write")
            << true << (owner | P::ReadGroup | P::WriteGroup | P::WriteOther) << (owner | P::ReadGroup | P::WriteGroup);
        QTest::newRow("file others may read") << true << (owner | P::ReadOther) << owner;
    }
    void fileIsReadableByItsOwnerOnly()
    {
        QFETCH(bool, existing);
        QFETCH(QFileDevice::Permissions, before);
        QFETCH(QFileDevice::Permissions, after);
        if (existing) {
            write("[judge]\r\nserver_name=db1\r\n");
            QVERIFY(QFile::setPermissions(path(), before));
        }
        TGlobal g(path());
        QVERIFY(g.SaveSettings());
        // The User flags are masked off because QFile::permissions reports them for the current
        // user beside the Owner flags.
        QCOMPARE(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), after);
    }

    // Two system accounts of one desk in one group, the file readable and writable by the
    // group: each reads what the other saved.
    void twoAccountsShareTheFile()
    {
        if (geteuid() != 0)
            QSKIP("two system accounts need root to be played");
        // Fixed ids for two accounts and a group they share; the folder is opened to all so either
        // account can create files in it.
        const uid_t first = 65533;
        const uid_t second = 65534;
        const gid_t group = 65533;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        write("[Judge]\r\ndb_engine=postgresql\r\ns_czy=admin\r\n");
        // The file starts owned by the first account and readable and writable by the group only,
        // mode 0660.
        QVERIFY(::chown(QFile::encodeName(path()).constData(), first, group) == 0);
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0660) == 0);
        // Reads the file as uid (group: the shared one), checks the last operator and saves
        // its own; the exit status says what went wrong.
        const auto runAs = [&](uid_t uid, const char *expected, const char *operatorCode) {
            // Each run is a child process so that setuid leaves the test process as it was; the
            // child leaves through _exit, so no test teardown runs in it.
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Extra groups are dropped and the shared group is taken before the user id, since
                // after setuid the process could no longer change them.
                if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(uid) != 0)
                    ::_exit(10);
                int rc = 0;
                {
                    TGlobal g(path());
                    if (!g.loadError().isEmpty())
                        rc = 11;
                    else if (g.db_engine != QLatin1String("postgresql") || g.s_czy != QLatin1String(expected))
                        rc = 12;
                    g.s_czy = QString::fromLatin1(operatorCode);
                    if (rc == 0 && !g.SaveSettings())
                        rc = 13;
                }
                ::_exit(rc);
            }
            int status = -1;
            ::waitpid(pid, &status, 0);
            // -1 when the child did not exit normally; otherwise its code says which step failed.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        // Three saves by alternating accounts, each checking the operator the one before wrote:
        // admin, then li, then wang.
        QCOMPARE(runAs(second, "admin", "li"), 0);
        // After the second account saves, the file belongs to it, so the save puts a new file in
        // place rather than writing into the old one.
        QCOMPARE(QFileInfo(path()).ownerId(), second);
        QCOMPARE(runAs(first, "li", "wang"), 0);
        QCOMPARE(runAs(second, "wang", "li"), 0);
        // After the rewrites the group may still read and write, so mode 0660 is carried over to
        // each new file.
        QCOMPARE(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    }

    // A file that is there but cannot be read stops the start: defaults in its place would
    // move the desk to the embedded database.
    void fileThatCannotBeReadIsRefused()
    {
        // A folder named like the file: it exists but cannot be read as one.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("examdesk.ini")));
        // Removes the folder when the slot returns, a failed check included.
        const auto cleanup = qScopeGuard([&] { QDir(dir.path()).rmdir(QStringLiteral("examdesk.ini")); });
        TGlobal g(path());
        QVERIFY2(g.loadError().startsWith(QStringLiteral("设置文件 %1 读不出来（").arg(path())),
                 qPrintable(g.loadError()));
        QVERIFY(
            g.loadError().endsWith(QStringLiteral("），程序不能启动。\n请让启动程序的系统账户能读这个文件后再启动。")));
        QVERIFY(!g.SaveSettings());
        // The refused save left the folder in place.
        QVERIFY(QFileInfo(path()).isDir());
    }

    void controlCharactersAreNeverWritten_data()
    {
        QTest::addColumn<QString>("value");
        // A line feed would add a db_engine line of its own; a carriage return, a tab, the C1
        // next-line character and the paragraph separator must be refused the same way.
        QTest::newRow("line feed and another key") << QStringLiteral("x\ndb_engine=sqlite");
        QTest::newRow("carriage return") << QStringLiteral("x\ry");
        QTest::newRow("tab") << QStringLiteral("x\ty");
        QTest::newRow("next line (C1)") << QString::fromUtf16(u"x\u0085y");
        QTest::newRow("paragraph separator") << QString::fromUtf16(u"x\u2029y");
    }
    void controlCharactersAreNeverWritten()
    {
        QFETCH(QString, value);
        write("[judge]\r\ndb_engine=postgresql\r\n");
        const QByteArray before = read();
        QVERIFY(TGlobal::holdsControlCharacter(value));
        TGlobal g(path());
        g.s_gsdz = value;
        // The save refuses, names the key and leaves the file untouched.
        QVERIFY(!g.SaveSettings());
        QVERIFY(g.lastError().contains(QStringLiteral("s_gsdz")));
        QCOMPARE(read(), before);
        g.s_gsdz = QStringLiteral("滨江路\u3000号"); // full-width space is ordinary text
        QVERIFY(g.SaveSettings());
        // A fresh load still finds postgresql, so no added line took effect.
        QCOMPARE(TGlobal(path()).db_engine, QStringLiteral("postgresql"));
    }

    void unwritableFileIsReported()
    {
        // FakeDesktop records message boxes instead of showing them: SaveSettings alone shows
        // none, and each saveAndReport call shows one error box.
        FakeDesktop desk;
        // The folders do not exist, so the save cannot create the file.
        const QString path = dir.filePath(QStringLiteral("missing/folder/x.ini"));
        TGlobal g(path);
        QVERIFY(!g.SaveSettings());
        QVERIFY(!g.lastError().isEmpty());
        QVERIFY(desk.shown.isEmpty());
        QVERIFY(!g.saveAndReport());
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
        // The box gives the path and then, on its own line, the same text as lastError.
        QCOMPARE(desk.lastText(), QStringLiteral("设置没有保存到文件 %1：\n%2").arg(path, g.lastError()));
        QVERIFY(g.saveAndReport() == false && desk.shown.size() == 2);
    }

    // A saved key whose value in the file holds a control character could never be written
    // back: the load names the line and the key, for the start to refuse, and nothing is
    // written. A key that is never written, or blanks around a value, are no fault.
    void badValueInTheFileIsNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named"); // the lines and keys named, empty for none
        QTest::newRow("tab in the address")
            << QByteArray("[judge]\r\nserver_name=db1\r\ns_gsdz=a\tb\r\n") << QStringLiteral("\n第 3 行：s_gsdz\n");
        QTest::newRow("control character in the host")
            << QByteArray("; note\r\n[Judge]\r\nserver_name=db\x01x\r\n") << QStringLiteral("\n第 3 行：server_name\n");
        QTest::newRow("two of them") << QByteArray("[judge]\ns_czy=a\tb\nstrautopath=/x\ty\n")
                                     << QStringLiteral("\n第 2 行：s_czy\n第 3 行：strautopath\n");
        // strjfz2 is read but never saved, so its tab does no harm.
        QTest::newRow("tab in a key never written") << QByteArray("[judge]\r\nstrjfz2=7\t8\r\n") << QString();
        QTest::newRow("tab in another section")
            << QByteArray("[Other]\r\nx=a\tb\r\n[judge]\r\ns_czy=li\r\n") << QString();
        // The tabs around the value are trimmed when read, leaving no control character in it.
        QTest::newRow("tabs around a value") << QByteArray("[judge]\r\ns_gsmc=\tkangning\t\r\n") << QString();
        // Only the first line of a key is read; the second, tab included, is ignored.
        QTest::newRow("second line of a key, not read")
            << QByteArray("[judge]\r\ns_czy=li\r\ns_czy=a\tb\r\n") << QString();
    }
    void badValueInTheFileIsNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        write(content);
        {
            TGlobal g(path());
            if (named.isEmpty()) {
                QCOMPARE(g.loadError(), QString());
            } else {
                QVERIFY2(g.loadError().contains(named), qPrintable(g.loadError()));
                QVERIFY(g.loadError().contains(path()));
                QVERIFY(!g.SaveSettings());
            }
        }
        // With nothing named, the load succeeds and the save on destruction adds the missing keys,
        // so the bytes change; after a refusal the file is left as written.
        if (named.isEmpty())
            QVERIFY(read() != content); // saved as usual
        else
            QCOMPARE(read(), content);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
