#include "data/global.h"
#include "platform/text/gbk.h"
#include "support/fakedesktop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("examdesk.ini")); }
    void write(const QByteArray &bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() { QFile::remove(path()); }

    void newFileHoldsSavedKeysInOrder()
    {
        {
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
            QCOMPARE(g.s_czy, QStringLiteral("admin"));
            QCOMPARE(g.strdyhs, QStringLiteral("5"));
            QCOMPARE(g.db_engine, QStringLiteral("sqlite"));
            QCOMPARE(g.db_port, QStringLiteral("10064"));
            QVERIFY(!QFile::exists(path()));
        }
        const QList<QByteArray> lines = read().split('\n');
        QCOMPARE(lines.first(), QByteArray("[Judge]\r"));
        QStringList keys;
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
        QCOMPARE(bytes.count('['), 1);
        QVERIFY(bytes.contains("server_name=db2\r\n"));
        TGlobal again(path());
        QCOMPARE(again.server_name, QStringLiteral("db2"));
    }

    void otherKeysAndSectionsSurvive()
    {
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
        QVERIFY(!after.contains("strjfz3"));
        QCOMPARE(after.count("strjfz2"), 1);
        TGlobal again(path());
        QCOMPARE(again.strjfz2, QStringLiteral("7"));
    }

    void gbkValuesRoundTripByteForByte()
    {
        // 体检中心 and a rare GBK character in the address.
        const QByteArray name = gbk::encode(QStringLiteral("体检中心"));
        const QByteArray address = gbk::encode(QStringLiteral("杭州市 镕基路"));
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
            g.s_gsdz = value;
        }
        TGlobal again(path());
        QCOMPARE(again.s_gsdz, value);
    }

    void badFilesGiveDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no section") << QByteArray("server_name=x\r\n");
        QTest::newRow("other section only") << QByteArray("[foo]\r\nserver_name=x\r\n");
        QTest::newRow("garbage") << QByteArrayLiteral("\x00\xff\xfe[[[=\n=\n");
        QTest::newRow("unterminated header") << QByteArray("[judge\r\nserver_name=x\r\n");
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

    void malformedLinesInSectionAreKept()
    {
        write("[judge]\r\nthis line has no equals\r\nserver_name = spaced \r\n");
        {
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("spaced"));
        }
        QVERIFY(read().contains("this line has no equals\r\n"));
    }

    void unreadableFileIsNeverReplaced()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        write("[Other]\r\nkeep=me\r\n[judge]\r\nserver_name=db1\r\n");
        QVERIFY(QFile::setPermissions(path(), QFileDevice::WriteOwner));
        {
            TGlobal g(path());
            QCOMPARE(g.server_name, QStringLiteral("127.0.0.1"));
            QVERIFY(!g.SaveSettings());
            QVERIFY(!g.lastError().isEmpty());
        }
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(read().startsWith("[Other]\r\nkeep=me\r\n"));
    }

    // The file holds db_password: others on the machine must not read it, whether the
    // program makes the file or rewrites one that was readable by all.
    void fileIsReadableByItsOwnerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("file readable by all") << true;
    }
    void fileIsReadableByItsOwnerOnly()
    {
        QFETCH(bool, existing);
        if (existing) {
            write("[judge]\r\nserver_name=db1\r\n");
            QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        TGlobal g(path());
        QVERIFY(g.SaveSettings());
        QCOMPARE(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void controlCharactersAreNeverWritten_data()
    {
        QTest::addColumn<QString>("value");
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
        QVERIFY(!g.SaveSettings());
        QVERIFY(g.lastError().contains(QStringLiteral("s_gsdz")));
        QCOMPARE(read(), before);
        g.s_gsdz = QStringLiteral("滨江路\u3000号"); // full-width space is ordinary text
        QVERIFY(g.SaveSettings());
        QCOMPARE(TGlobal(path()).db_engine, QStringLiteral("postgresql"));
    }

    void unwritableFileIsReported()
    {
        FakeDesktop desk;
        const QString path = dir.filePath(QStringLiteral("missing/folder/x.ini"));
        TGlobal g(path);
        QVERIFY(!g.SaveSettings());
        QVERIFY(!g.lastError().isEmpty());
        QVERIFY(desk.shown.isEmpty());
        QVERIFY(!g.saveAndReport());
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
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
        QTest::newRow("tab in a key never written") << QByteArray("[judge]\r\nstrjfz2=7\t8\r\n") << QString();
        QTest::newRow("tab in another section")
            << QByteArray("[Other]\r\nx=a\tb\r\n[judge]\r\ns_czy=li\r\n") << QString();
        QTest::newRow("tabs around a value") << QByteArray("[judge]\r\ns_gsmc=\tkangning\t\r\n") << QString();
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
        if (named.isEmpty())
            QVERIFY(read() != content); // saved as usual
        else
            QCOMPARE(read(), content);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
