#include "data/dbhouse.h"
#include "app/loginfm.h"
#include "business/examsheet/examsheet.h"
#include "business/recharge/recharge.h"
#include "studentfees/repayments.h"
#include "platform/desktop/errors.h"
#include "platform/db/sql.h"
#include "support/refusal.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include "desklog.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>

// Several desks on one database: waiting for each other's writes, one instance per program
// folder, and what happens when the server connection goes away or cannot be made.
class TestDesks : public QObject {
    Q_OBJECT

    static void addCard(const TestDatabases &db, const QString &tjkh, double zczje)
    {
        sql::exec(db.main(),
                  "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, lb, zczje, zxhje, ye) "
                  "values (:tjkh, :kbh, '张三', '139', '男', '30', '正常', :z, 0, :z)",
                  {{":tjkh", tjkh}, {":kbh", "S" + tjkh}, {":z", zczje}});
    }
    static recharge::Entry entry(const QString &tjkh, const QString &amount)
    {
        recharge::Entry e;
        e.tjkh = tjkh;
        e.kbh = "S" + tjkh;
        e.czrq = "2024-03-15";
        e.xm = "张三";
        e.kyye = "0";
        e.czje = amount;
        e.kxye = amount;
        return e;
    }
    static double number(const TestDatabases &db, const QString &statement)
    {
        return sql::number(db.main(), statement);
    }

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // A second desk's read-then-write transaction (deleting a recharge) waits for the
    // first desk's open write on the same card and then succeeds, instead of failing at once.
    void secondDeskWaitsForTheFirstDesksWrite()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addCard(db, "K1", 0);
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entry("K1", "30")); }), QString());
        const qint64 iid = sql::scalar(db.main(), "select iid from t_czb").toLongLong();

        QString deskTwoError;
        bool deskTwoRemoved = false;
        std::atomic<bool> deskTwoStarted = false;
        std::unique_ptr<sql::Transaction> first = std::make_unique<sql::Transaction>(db.main());
        sql::exec(db.main(), "update t_fkb set zczje=zczje+ 5, ye=ye+ 5 where tjkh='K1'");

        QThread *deskTwo = QThread::create([&] {
            // A desk's connections belong to the thread that made them.
            std::unique_ptr<Tdbhouse> desk = db.secondDesk();
            deskTwoStarted = true;
            try {
                deskTwoRemoved = recharge::remove(*desk, iid);
            } catch (const sql::Error &e) {
                deskTwoError = e.message();
            }
            desk.reset();
        });
        deskTwo->start();
        QTRY_VERIFY_WITH_TIMEOUT(deskTwoStarted.load(), 10000);
        if (db.engine() == Dialect::Engine::PostgreSQL) {
            // The other desk is seen waiting for the lock the first desk holds.
            const std::unique_ptr<Tdbhouse> observer = db.secondDesk();
            QTRY_VERIFY_WITH_TIMEOUT(
                sql::number(observer->main(),
                            "select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                            "where not l.granted and a.datname = current_database()")
                    > 0,
                10000);
        } else {
            // SQLite shows no waiter; give the other desk the moment to reach its begin.
            QTest::qWait(300);
        }
        first->commit();
        first.reset();
        QVERIFY(deskTwo->wait(20000));
        delete deskTwo;

        QCOMPARE(deskTwoError, QString());
        QVERIFY(deskTwoRemoved);
        QCOMPARE(number(db, "select count(*) from t_czb"), 0.0);
        QCOMPARE(number(db, "select zczje from t_fkb where tjkh='K1'"), 5.0);
        QCOMPARE(number(db, "select ye from t_fkb where tjkh='K1'"), 5.0);
    }

    // A second instance started from the same folder is refused; once the first has ended,
    // a new one may start.
    void secondInstanceInTheSameFolderIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        auto first = std::make_unique<Tdbhouse>(db.settings(), "#first");
        QCOMPARE(refusalOf([&] { first->lockLocalFile(); }), QString());
        QCOMPARE(refusalOf([&] { first->lockLocalFile(); }), QString()); // holding it already is no refusal
        QVERIFY(QFile::exists(db.folder() + "/dat/kvqdemo.db.lock"));
        const QString lockFile = db.folder() + "/dat/kvqdemo.db.lock";
        {
            Tdbhouse second(db.settings(), "#second");
            const QString message = refusalOf([&] { second.lockLocalFile(); });
            QCOMPARE(message, Tdbhouse::localFileInUseMessage(db.folder(), lockFile));
            QVERIFY(message.contains(QDir::toNativeSeparators(db.folder())));
            QVERIFY(message.contains(QDir::toNativeSeparators(lockFile)));
        }
        first.reset();
        QVERIFY(!QFile::exists(lockFile));
        Tdbhouse third(db.settings(), "#third");
        QCOMPARE(refusalOf([&] { third.lockLocalFile(); }), QString());
    }

    // A lock file that no living instance holds (left by a power cut or a killed program,
    // empty, garbled or naming some process) never blocks the start.
    void lockFileLeftBehindIsTaken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbled") << QByteArray("\xff\xfe\x00\x01garbage\n\n\n");
        QTest::newRow("a process that has ended") << QByteArray("2147483000\nexamdesk\n\n");
        QTest::newRow("a living process that holds no lock") << QByteArray::number(QCoreApplication::applicationPid())
                                                                    + "\nexamdesk\n"
                                                                    + QSysInfo::machineHostName().toUtf8() + "\n";
    }
    void lockFileLeftBehindIsTaken()
    {
        QFETCH(QByteArray, content);
        EXAMDESK_FRESH_DATABASES(db);
        const QString lockFile = db.folder() + "/dat/kvqdemo.db.lock";
        {
            QFile f(lockFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        {
            Tdbhouse data(db.settings(), "#desk");
            QCOMPARE(refusalOf([&] { data.lockLocalFile(); }), QString());
            QFile f(lockFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
            Tdbhouse second(db.settings(), "#second");
            QVERIFY(!refusalOf([&] { second.lockLocalFile(); }).isEmpty());
        }
        QVERIFY(!QFile::exists(lockFile));
    }

    // The lock ends with the process that holds it, however it ends: while another program
    // holds it the start is refused, naming the lock file; once that program is killed the
    // next start takes it.
    void lockEndsWithItsProcess()
    {
        EXAMDESK_FRESH_DATABASES(db);
        const QString lockFile = db.folder() + "/dat/kvqdemo.db.lock";
        QProcess holder;
        holder.start("python3", {"-c",
                                 "import fcntl, sys, time\n"
                                 "f = open(sys.argv[1], 'a')\n"
                                 "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "print('held', flush=True)\n"
                                 "time.sleep(120)\n",
                                 lockFile});
        // Generous waits: python3 starts slowly on a loaded machine.
        if (!holder.waitForStarted(120000))
            QSKIP("python3 is not installed");
        QVERIFY(holder.waitForReadyRead(180000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        Tdbhouse data(db.settings(), "#desk");
        QCOMPARE(refusalOf([&] { data.lockLocalFile(); }), Tdbhouse::localFileInUseMessage(db.folder(), lockFile));
        holder.kill();
        QVERIFY(holder.waitForFinished(120000));
        QVERIFY(QFile::exists(lockFile)); // left behind by the killed holder
        QCOMPARE(refusalOf([&] { data.lockLocalFile(); }), QString());
    }

    // A lock file that cannot be made is no "already running": the message says which
    // file and why.
    void lockFileThatCannotBeMadeIsNamed()
    {
        EXAMDESK_FRESH_DATABASES(db);
        const QString lockFile = db.folder() + "/dat/kvqdemo.db.lock";
        QVERIFY(QFile::link(db.folder() + "/elsewhere", lockFile));
        Tdbhouse data(db.settings(), "#desk");
        const QString message = refusalOf([&] { data.lockLocalFile(); });
        QVERIFY2(message.startsWith(QStringLiteral("不能建立锁文件：") + QDir::toNativeSeparators(lockFile)),
                 qPrintable(message));
        QVERIFY(!QFile::exists(db.folder() + "/elsewhere"));
    }

    // The server ends the desk's session: the action fails, says so, the desk reconnects at
    // once, the failed action stored nothing, and the next action works.
    void droppedConnectionIsRecoveredForTheNextAction()
    {
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("an embedded file has no connection to lose");
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desktop;
        addCard(db, "K1", 0);
        const QSqlDatabase held = db.main(); // copies that screens keep work again afterwards

        auto terminate = [&] {
            const QVariant pid = sql::scalar(db.main(), "select pg_backend_pid()");
            std::unique_ptr<Tdbhouse> other = db.secondDesk();
            QVERIFY(sql::scalar(other->main(), "select pg_terminate_backend(:pid)", {{":pid", pid}}).toBool());
        };

        terminate();
        QVERIFY(!reportErrors([&] { recharge::save(*db.data(), entry("K1", "30")); }));
        QCOMPARE(desktop.shown.size(), 1);
        QVERIFY2(desktop.lastText().contains("现已重新连接") && desktop.lastText().contains("请再做一次"),
                 qPrintable(desktop.lastText()));
        QVERIFY(db.data()->isMainConnected());

        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entry("K1", "40")); }), QString());
        QCOMPARE(sql::number(held, "select count(*) from t_czb"), 1.0);
        QCOMPARE(sql::number(held, "select zczje from t_fkb where tjkh='K1'"), 40.0);

        // A read fails the same way and is told the same; the error says the link was lost.
        terminate();
        try {
            sql::number(held, "select count(*) from t_czb");
            QFAIL("the read ran on a terminated session");
        } catch (const sql::Error &e) {
            QVERIFY(e.connectionLost());
            QVERIFY(e.message().contains("现已重新连接"));
        }
        QCOMPARE(sql::number(held, "select count(*) from t_czb"), 1.0);
    }

    // The link drops right after a commit took effect: the operator hears that the action
    // may be stored and must look first; the program never repeats it by itself.
    void commitOutcomeUnknownIsNeverRepeated_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("recharge") << "recharge";
        QTest::newRow("exam sheet save") << "sheet";
        QTest::newRow("repayment") << "repayment";
    }
    void commitOutcomeUnknownIsNeverRepeated()
    {
        QFETCH(QString, action);
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("an embedded file has no connection to lose");
        auto setup = [&](TestDatabases &db) {
            addCard(db, "K1", 500);
            sql::exec(db.local(), "insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je) "
                                  "values ('TJ1', '', '', '', '', '血常规', 1, 20, 20)");
            sql::exec(db.main(),
                      "insert into s_sfhzb (djh, drq, xsxm, zyhhje, zysfje, zwsfje, sfxz, djlx) "
                      "values ('D1', :q, '李四', 100, 0, 100, :f, '批量收费')",
                      {{":q", QDate(2024, 3, 10)}, {":f", false}});
            sql::exec(db.main(),
                      "insert into s_sfmxb (djh, drq, xmmc, dj, yhje, yhhje, ysfje, wsfje, sfxz) "
                      "values ('D1', :q, '学费', 100, 0, 100, 0, 100, :f)",
                      {{":q", QDate(2024, 3, 10)}, {":f", true}});
        };
        auto run = [&](TestDatabases &db) {
            if (action == "recharge") {
                try {
                    recharge::save(*db.data(), entry("K1", "30"));
                } catch (const recharge::Refused &refused) {
                    throw sql::Error(refused.message());
                }
            } else if (action == "sheet") {
                examsheet::Sheet s;
                s.date = "2024-03-15";
                s.number = "TJ1";
                s.cardNo = "K1";
                s.serial = "SK1";
                s.name = "张三";
                s.total = s.deduction = "20";
                s.balance = "500";
                s.balanceAfter = "480";
                s.cash = s.change = "0";
                try {
                    examsheet::save(*db.data(), s, false);
                } catch (const examsheet::Refused &refused) {
                    throw sql::Error(refused.message());
                }
            } else {
                repayments::Entry e;
                e.djh = "D1";
                e.xsxm = "李四";
                e.zyhhje = e.zwsfje = e.hkje = "100";
                e.zysfje = "0";
                e.zddh = "HK24031501000001";
                e.djrq = "2024-03-15";
                try {
                    repayments::save(*db.data(), e, {sql::scalar(db.main(), "select iid from s_sfmxb").toLongLong()});
                } catch (const repayments::Refused &refused) {
                    throw sql::Error(refused.message());
                }
            }
        };
        auto stored = [&](TestDatabases &db) {
            if (action == "recharge")
                return number(db, "select count(*) from t_czb");
            if (action == "sheet")
                return number(db, "select count(*) from t_xhhzb");
            return number(db, "select count(*) from x_hkb");
        };

        // Where the commit comes among the action's writes.
        int commitAt = 0;
        {
            EXAMDESK_FRESH_DATABASES(db);
            setup(db);
            sql::faults::failWrite(0);
            run(db);
            commitAt = sql::faults::writesSeen();
            if (action == "sheet")
                commitAt -= 2; // the scratch lines tidied after the commit
        }

        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desktop;
        setup(db);
        sql::faults::dropAfterWrite(commitAt);
        const bool ok = reportErrors([&] { run(db); });
        sql::faults::failWrite(0);
        QVERIFY(!ok);
        QVERIFY2(desktop.lastText().contains("可能已经保存"), qPrintable(desktop.lastText()));
        QVERIFY(db.data()->isMainConnected());
        QCOMPARE(stored(db), 1.0);
        QCOMPARE(number(db, "select zxhje + zczje from t_fkb where tjkh='K1'"), action == "recharge" ? 530.0
                                                                                : action == "sheet"  ? 520.0
                                                                                                     : 500.0);
    }

    // An ordinary refusal by the database is not taken for a lost connection.
    void refusedStatementIsNoLostConnection()
    {
        EXAMDESK_FRESH_DATABASES(db);
        try {
            sql::Transaction t(db.main());
            sql::exec(db.main(), "insert into no_such_table values (1)");
            QFAIL("the statement ran");
        } catch (const sql::Error &e) {
            QVERIFY(!e.connectionLost());
            QVERIFY(!e.message().contains("重新连接"));
        }
        QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb"), 0.0);
    }

    // A server that does not answer: the login keeps its message and adds engine, host,
    // port and the driver's reason beneath it; a reconnect to it fails quietly.
    void unreachableServerNamesEngineHostPortAndReason()
    {
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("the embedded file has no server");
        TestDatabases db(false);
        QVERIFY2(db.ok(), qPrintable(db.error()));
        FakeDesktop desktop;
        db.settings()->db_port = "9"; // nothing listens there
        QCOMPARE(logIn(*db.data(), *db.settings(), "127.0.0.1", "admin", "x"), LoginResult::NoConnection);
        const QString problem = db.data()->lastConnectionError();
        QVERIFY2(problem.contains("postgresql") && problem.contains("127.0.0.1") && problem.contains("端口：9")
                     && problem.contains("原因：") && problem.section("原因：", 1).trimmed().size() > 0,
                 qPrintable(problem));

        Tloginfm login(*db.data(), nullptr);
        login.findChild<QLineEdit *>("Edit1")->setText("admin");
        login.findChild<QLineEdit *>("Edit2")->setText("x");
        login.findChild<QLineEdit *>("Edit3")->setText("127.0.0.1");
        login.BitBtn1Click();
        QVERIFY(!desktop.shown.isEmpty());
        QVERIFY(desktop.shown.first().text.startsWith("SQL数据库连接不对！\n"));
        QVERIFY2(desktop.shown.first().text.contains("端口：9"), qPrintable(desktop.shown.first().text));

        QVERIFY(!db.data()->ReconnectServer());
        QVERIFY(!db.data()->isMainConnected());
        QVERIFY(db.data()->lastConnectionError().contains("原因："));
    }

    // A desk stalls inside a save, holding the card: another desk's recharge of that card
    // waits no longer than the lock wait allows, then says another desk is using the card and
    // that nothing was saved; and nothing was.
    void stalledDeskEndsTheWaitWithAMessage()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desktop;
        addCard(db, "K1", 0);
        std::unique_ptr<Tdbhouse> stalled = db.secondDesk();
        auto held = std::make_unique<sql::Transaction>(stalled->main());
        sql::exec(stalled->main(), "update t_fkb set zczje=zczje+ 5, ye=ye+ 5 where tjkh='K1'");

        QVERIFY(!reportErrors([&] { recharge::save(*db.data(), entry("K1", "30")); }));
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.lastText(), sql::lockWaitMessage());
        QVERIFY(desktop.lastText().contains("另一台收费台正在使用同一张卡或同一张单据")
                && desktop.lastText().contains("什么也没有保存"));
        QVERIFY(db.data()->isMainConnected());

        held.reset(); // the stalled desk's save never completes
        QCOMPARE(number(db, "select count(*) from t_czb"), 0.0);
        QCOMPARE(number(db, "select zczje from t_fkb where tjkh='K1'"), 0.0);
        // The wait over, the same recharge goes through.
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entry("K1", "30")); }), QString());
        QCOMPARE(number(db, "select ye from t_fkb where tjkh='K1'"), 30.0);
    }

    // Every PostgreSQL session of the program bounds its lock waits, is ended by the server
    // when it sits idle inside a transaction, and keeps its link alive on both ends, also
    // after a reconnect.
    void serverSessionsAreBounded()
    {
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("settings of a server session");
        EXAMDESK_FRESH_DATABASES(db);
        auto setting = [&](const char *name) {
            return sql::toText(sql::scalar(db.main(), QStringLiteral("select current_setting(:n)"), {{":n", name}}));
        };
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(setting("lock_timeout"), QStringLiteral("5s"));
            QCOMPARE(setting("idle_in_transaction_session_timeout"), QStringLiteral("1min"));
            QCOMPARE(setting("tcp_keepalives_idle"), QStringLiteral("30"));
            QCOMPARE(setting("tcp_keepalives_interval"), QStringLiteral("10"));
            QCOMPARE(setting("tcp_keepalives_count"), QStringLiteral("3"));
            const QString options = db.main().connectOptions();
            QVERIFY2(options.contains("keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3"),
                     qPrintable(options));
            QVERIFY(db.data()->ReconnectServer());
        }
    }

    // A desk that stops inside a transaction (frozen, suspended) loses its session to the
    // server, which rolls its work back and frees the card for the desk that waits for it.
    void serverEndsAStalledSession()
    {
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("the embedded file has no server session");
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desktop;
        addCard(db, "K1", 0);
        std::unique_ptr<Tdbhouse> stalled = db.secondDesk();
        // The server's time-out, shortened below the other desk's lock wait.
        sql::direct(stalled->main(), "set idle_in_transaction_session_timeout = '300ms'");
        auto held = std::make_unique<sql::Transaction>(stalled->main());
        sql::exec(stalled->main(), "update t_fkb set zczje=zczje+ 5, ye=ye+ 5 where tjkh='K1'");

        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entry("K1", "30")); }), QString());
        QCOMPARE(number(db, "select zczje from t_fkb where tjkh='K1'"), 30.0);
        QCOMPARE(number(db, "select count(*) from t_czb"), 1.0);

        // The stalled desk learns at its next statement that its link was ended, and is
        // connected again.
        try {
            sql::exec(stalled->main(), "update t_fkb set zczje=zczje+ 5, ye=ye+ 5 where tjkh='K1'");
            QFAIL("the ended session ran a statement");
        } catch (const sql::Error &e) {
            QVERIFY(e.connectionLost());
            QVERIFY2(e.message().contains("现已重新连接"), qPrintable(e.message()));
        }
        held.reset();
        QVERIFY(stalled->isMainConnected());
        QCOMPARE(number(db, "select zczje from t_fkb where tjkh='K1'"), 30.0);
    }

    // Every way a statement runs meets a lost link the same way: the desk reconnects and the
    // operator is told to do the action again.
    void everyStatementPathMeetsALostLink_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("exec") << "exec";
        QTest::newRow("prepare") << "prepare";
        QTest::newRow("run a prepared statement") << "run";
        QTest::newRow("direct") << "direct";
        QTest::newRow("transaction") << "transaction";
        QTest::newRow("list dataset") << "dataset";
    }
    void everyStatementPathMeetsALostLink()
    {
        QFETCH(QString, path);
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("an embedded file has no connection to lose");
        EXAMDESK_FRESH_DATABASES(db);
        const QSqlDatabase held = db.main();
        QSqlQuery prepared = sql::prepare(held, "insert into t_kwhb (tjkh, kbh) values (:k, :b)");
        {
            const QVariant pid = sql::scalar(held, "select pg_backend_pid()");
            std::unique_ptr<Tdbhouse> other = db.secondDesk();
            QVERIFY(sql::scalar(other->main(), "select pg_terminate_backend(:pid)", {{":pid", pid}}).toBool());
        }
        try {
            if (path == "exec") {
                sql::exec(held, "select count(*) from t_kwhb");
            } else if (path == "prepare") {
                sql::prepare(held, "select count(*) from t_kwhb");
            } else if (path == "run") {
                prepared.bindValue(":k", "K1");
                prepared.bindValue(":b", "S1");
                sql::run(prepared);
            } else if (path == "direct") {
                sql::direct(held, "set lock_timeout = '5s'");
            } else if (path == "transaction") {
                sql::Transaction t(held);
            } else {
                db.data()->qkty->open(held, "select * from t_kwhb");
            }
            QFAIL("a statement ran on the terminated session");
        } catch (const sql::Error &e) {
            QVERIFY(e.connectionLost());
            QVERIFY2(e.message().contains("现已重新连接"), qPrintable(e.message()));
        }
        QVERIFY(db.data()->isMainConnected());
        QCOMPARE(sql::number(held, "select count(*) from t_kwhb"), 0.0);
    }

    // When the server stays away, the reason the reconnect failed is told once.
    void failedReconnectTellsItsReasonOnce()
    {
        if (TestDatabases::requestedEngine() != Dialect::Engine::PostgreSQL)
            QSKIP("an embedded file has no connection to lose");
        EXAMDESK_FRESH_DATABASES(db);
        const QSqlDatabase held = db.main();
        const QVariant pid = sql::scalar(held, "select pg_backend_pid()");
        {
            std::unique_ptr<Tdbhouse> other = db.secondDesk();
            QVERIFY(sql::scalar(other->main(), "select pg_terminate_backend(:pid)", {{":pid", pid}}).toBool());
        }
        db.settings()->db_port = "9"; // the server is away: nothing listens there
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                sql::exec(held, "select count(*) from t_kwhb");
                QFAIL("a statement ran without a server");
            } catch (const sql::Error &e) {
                QVERIFY(e.connectionLost());
                const QString text = e.message();
                QVERIFY2(text.contains("重新连接没有成功") && text.count("原因：") == 1, qPrintable(text));
                const QString reason = text.section("原因：", 1).trimmed();
                QVERIFY(!reason.isEmpty());
                QVERIFY2(text.count(reason.left(30)) == 1, qPrintable(text));
            }
        }
    }

    // Four desks (separate processes) run random seeded work on one database at once;
    // afterwards every money invariant holds and the logs agree with what is stored.
    void fourDesksKeepEveryInvariant()
    {
        EXAMDESK_FRESH_DATABASES(db);
        for (int i = 1; i <= 8; ++i)
            addCard(db, QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), 0);
        for (int d = 1; d <= 12; ++d) {
            const QString djh = QStringLiteral("F%1").arg(d, 2, 10, QLatin1Char('0'));
            const QList<double> lines = d % 2 ? QList<double>{200, 100.5} : QList<double>{80, 45.25, 30};
            double total = 0;
            for (double a : lines) {
                total += a;
                sql::exec(db.main(),
                          "insert into s_sfmxb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, xmmc, dj, yhje, "
                          "yhhje, ysfje, wsfje, skr, kpr, bzsm, sfxz) values (:d, :q, '2024春', '一中', '一年级', "
                          "'一班', :b, '李四', '', '学费', :a, 0, :a, 0, :a, '', 'admin', '', :f)",
                          {{":d", djh}, {":q", QDate(2024, 3, 10)}, {":b", djh}, {":a", a}, {":f", false}});
            }
            sql::exec(db.main(),
                      "insert into s_sfhzb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, zdj, zyhje, zyhhje, "
                      "zysfje, zwsfje, skr, kpr, bzsm, sfxz, djlx) values (:d, :q, '2024春', '一中', '一年级', '一班', "
                      ":d, '李四', '', :t, 0, :t, 0, :t, '', 'admin', '', :f, '批量收费')",
                      {{":d", djh}, {":q", QDate(2024, 3, 10)}, {":t", total}, {":f", false}});
        }

        const int desks = 4;
        const int operations = 150;
        QList<QProcess *> running;
        for (int desk = 1; desk <= desks; ++desk) {
            const QString folder = QStringLiteral("%1/desk%2").arg(db.folder()).arg(desk);
            QVERIFY(QDir().mkpath(folder + "/dat"));
            QVERIFY(QFile::copy(db.folder() + "/dat/kvqdemo.db", folder + "/dat/kvqdemo.db"));
            QVERIFY(QFile::copy(db.iniPath(), folder + "/examdesk.ini"));
            // Desks on one machine share the embedded file through a link in each folder.
            if (db.engine() == Dialect::Engine::SQLite)
                QVERIFY(QFile::link(db.folder() + "/dat/xxsfdb.db", folder + "/dat/xxsfdb.db"));
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Two desks share each operator id, so their numbers meet.
            p->start(QStringLiteral(DESKDRIVER),
                     {folder, QString::number(desk), QString::number(1000 + desk), QString::number(operations),
                      desk <= 2 ? "01" : "02", folder + "/desk.log"});
            running << p;
        }
        for (QProcess *p : running) {
            QVERIFY2(p->waitForFinished(400000), "a desk did not finish");
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        QList<desklog::Entry> log;
        for (int desk = 1; desk <= desks; ++desk)
            log += desklog::read(QStringLiteral("%1/desk%2/desk.log").arg(db.folder()).arg(desk), desk);
        QCOMPARE(log.size(), desks * operations);

        // Figures: operations by kind and outcome, refusals by reason.
        QMap<QString, int> figures;
        QMap<QString, int> reasons;
        for (const desklog::Entry &e : log) {
            ++figures[e.kind + " " + e.outcome];
            if (e.outcome != "done" || !e.reason.isEmpty())
                ++reasons[e.kind + ": " + e.reason.left(60)];
        }
        for (auto it = figures.cbegin(); it != figures.cend(); ++it)
            qInfo("%-20s %4d", qPrintable(it.key()), it.value());
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            qInfo("  %4d  %s", it.value(), qPrintable(it.key()));

        checkInvariants(db, log);
    }

private:
    static void checkInvariants(const TestDatabases &db, const QList<desklog::Entry> &log)
    {
        const double cent = 0.005;
        // Per card: ye = zczje - zxhje = recharges stored - deductions stored.
        {
            QSqlQuery q = sql::exec(db.main(), "select tjkh, zczje, zxhje, ye from t_fkb order by tjkh");
            while (q.next()) {
                const QString tjkh = q.value(0).toString();
                const double zczje = sql::toDouble(q.value(1));
                const double zxhje = sql::toDouble(q.value(2));
                const double ye = sql::toDouble(q.value(3));
                const double recharged = sql::number(db.main(), "select sum(czje) from t_czb where tjkh=:k",
                                                     {{":k", tjkh}});
                const double charged = sql::number(db.main(), "select sum(kzkkje) from t_xhhzb where tjkh=:k",
                                                   {{":k", tjkh}});
                QVERIFY2(qAbs(ye - (zczje - zxhje)) < cent, qPrintable(tjkh + " ye"));
                QVERIFY2(qAbs(zczje - recharged) < cent,
                         qPrintable(QStringLiteral("%1 zczje %2, recharges %3").arg(tjkh).arg(zczje).arg(recharged)));
                QVERIFY2(qAbs(zxhje - charged) < cent,
                         qPrintable(QStringLiteral("%1 zxhje %2, deductions %3").arg(tjkh).arg(zxhje).arg(charged)));
            }
        }
        // No number twice.
        QCOMPARE(
            sql::number(db.main(), "select count(*) from (select djh from t_xhhzb group by djh having count(*) > 1) d"),
            0.0);
        QCOMPARE(
            sql::number(db.main(), "select count(*) from (select zddh from x_hkb group by zddh having count(*) > 1) d"),
            0.0);
        // Fee documents agree with their lines.
        {
            QSqlQuery q = sql::exec(db.main(), "select djh, zysfje, zwsfje from s_sfhzb");
            while (q.next()) {
                const QString djh = q.value(0).toString();
                const double paid = sql::number(db.main(), "select sum(ysfje) from s_sfmxb where djh=:d",
                                                {{":d", djh}});
                const double open = sql::number(db.main(), "select sum(wsfje) from s_sfmxb where djh=:d",
                                                {{":d", djh}});
                QVERIFY2(qAbs(sql::toDouble(q.value(1)) - paid) < cent, qPrintable(djh + " zysfje"));
                QVERIFY2(qAbs(sql::toDouble(q.value(2)) - open) < cent, qPrintable(djh + " zwsfje"));
            }
        }

        // Recharges: what was done and not deleted is stored, nothing refused is; a
        // recharge is deleted (and refunded) once at most.
        QSet<QString> recharges, repaid;
        QMap<QString, int> rechargeDeletes, reversals;
        // number -> deduction, replayed from each desk's own log: a desk re-saves and deletes only
        // its own sheets, and a number freed by one desk's delete may be taken by another's new
        // sheet, so the logs of different desks are not in the order their commits were.
        QMap<int, QMap<QString, double>> sheetsOfDesk;
        QSet<QString> refusedTags;
        for (const desklog::Entry &e : log) {
            const bool done = e.outcome == "done";
            if (!done) {
                if (e.kind == "recharge" || e.kind == "sheet" || e.kind == "repay" || e.kind == "resave")
                    refusedTags << e.tag;
                continue;
            }
            if (e.kind == "recharge")
                recharges << e.tag;
            else if (e.kind == "rdelete")
                ++rechargeDeletes[e.tag];
            else if (e.kind == "sheet" || e.kind == "resave")
                sheetsOfDesk[e.desk][e.key] = e.amount;
            else if (e.kind == "sdelete")
                sheetsOfDesk[e.desk].remove(e.key);
            else if (e.kind == "repay")
                repaid << e.tag;
            else if (e.kind == "reverse")
                ++reversals[e.tag];
        }
        for (auto it = rechargeDeletes.cbegin(); it != rechargeDeletes.cend(); ++it) {
            QVERIFY2(it.value() == 1, qPrintable("recharge deleted twice: " + it.key()));
            recharges.remove(it.key());
        }
        QMap<QString, double> sheets;
        for (const QMap<QString, double> &own : std::as_const(sheetsOfDesk)) {
            for (auto it = own.cbegin(); it != own.cend(); ++it) {
                QVERIFY2(!sheets.contains(it.key()), qPrintable("sheet stored by two desks: " + it.key()));
                sheets.insert(it.key(), it.value());
            }
        }
        for (auto it = reversals.cbegin(); it != reversals.cend(); ++it) {
            QVERIFY2(it.value() == 1, qPrintable("repayment reversed twice: " + it.key()));
            repaid.remove(it.key());
        }
        auto column = [&](const QString &statement) {
            QSet<QString> values;
            QSqlQuery q = sql::exec(db.main(), statement);
            while (q.next())
                values << sql::toText(q.value(0));
            return values;
        };
        QCOMPARE(column("select bzsm from t_czb"), recharges);
        QCOMPARE(column("select zy from x_hkb"), repaid);
        QMap<QString, double> storedSheets;
        {
            QSqlQuery q = sql::exec(db.main(), "select djh, kzkkje from t_xhhzb");
            while (q.next())
                storedSheets.insert(q.value(0).toString(), sql::toDouble(q.value(1)));
        }
        for (const QString &djh : storedSheets.keys()) {
            if (!sheets.contains(djh))
                qWarning("stored, not counted done: %s", qPrintable(djh));
        }
        QCOMPARE(storedSheets.keys(), sheets.keys());
        for (auto it = sheets.cbegin(); it != sheets.cend(); ++it)
            QVERIFY2(qAbs(storedSheets.value(it.key()) - it.value()) < cent, qPrintable("deduction of " + it.key()));
        // A sheet is stored with the remark of its last save; no refused save left a mark.
        const QSet<QString> marks = column("select bzsm from t_xhhzb") + column("select bzsm from t_czb")
                                    + column("select zy from x_hkb");
        for (const QString &tag : std::as_const(refusedTags))
            QVERIFY2(!marks.contains(tag), qPrintable("refused but stored: " + tag));
    }
};

QTEST_MAIN(TestDesks)
#include "test_desks.moc"
