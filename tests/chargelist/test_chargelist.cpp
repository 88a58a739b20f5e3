/*
 * Tests the charge list, which searches stored sheets and opens their lines, deletes a sheet and
 * refunds its deduction to the card, and prepares a stored sheet for editing. Each test starts
 * from fresh databases. The helpers in the anonymous namespace write cards and sheets straight
 * through SQL, the way a save stores them, so the list code is checked against known rows.
 * CrosswiseDesk runs a second connection on its own thread to set up a deadlock with the tested
 * desk. Tests that install the card-locked hooks clear them with a scope guard when they end.
 */
#include "data/dbhouse.h"
#include "business/chargelist/chargelist.h"
#include "business/examsheet/examsheet.h"
#include "screens/fieldvalue.h"
#include "../recharge/cardaccounts.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlError>
#include <QThread>
#include <QtTest>

#include <thread>

namespace {

using cardaccounts::Totals;
using cardaccounts::totals;

// The serial is always "S" followed by the card number, so K001 gets S1… no: K001 gets "SK001",
// the serial the edit in the deadlock test uses. The two amounts go through to the card record
// unchanged.
void addCard(const TestDatabases &db, const QString &tjkh, double zczje, double zxhje)
{
    cardaccounts::add(db, tjkh, "S" + tjkh, "张三", "正常", zczje, zxhje);
}

// Holds one sheet's header values and its lines. kzkkje is the amount charged to the card when the
// sheet is stored.
struct Sheet {
    QString djh;
    QDate drq;
    QString tjkh;
    QString kbh;
    QString xm;
    QString lxdh;
    double kzkkje = 0;
    QList<double> lines; // amounts, one line each
};

// Stores a sheet as a save does: header, lines, and the deduction charged to its card.
void addSheet(const TestDatabases &db, const Sheet &s)
{
    // zje is the sum of the line amounts. For example, the lines {60, 40, 20} give 120, the sum
    // linesInStoredOrder expects.
    double total = 0;
    for (int i = 0; i < s.lines.size(); ++i) {
        total += s.lines.at(i);
        // Each line is stored with sl 1, dj equal to je, an empty zdjh and the name 项目1, 项目2 and
        // so on in order. The scratch and edit tests read these values back.
        sql::exec(db.main(),
                  "insert into t_xhmxb (djh, drq, tjkh, kbh, xm, lxdh, xb, nl, xmmc, sl, dj, je, czy, zdjh) "
                  "values (:djh, :drq, :tjkh, :kbh, :xm, :lxdh, '男', '30', :xmmc, 1, :je, :je, 'admin', '')",
                  {{":djh", s.djh},
                   {":drq", s.drq},
                   {":tjkh", s.tjkh},
                   {":kbh", s.kbh},
                   {":xm", s.xm},
                   {":lxdh", s.lxdh},
                   {":xmmc", QStringLiteral("项目%1").arg(i + 1)},
                   {":je", s.lines.at(i)}});
    }
    // jyje is fixed at 500, so kxje = 500 − kzkkje and xjje = total − kzkkje. For the 2024-02-01
    // sheet, 500 − 0.125 = 499.875 and 10 − 0.125 = 9.875, the texts storedHeaderAsTexts expects.
    sql::exec(db.main(),
              "insert into t_xhhzb (djh, drq, tjkh, kbh, xm, xb, nl, lxdh, dwmc, ysxm, bzsm, zje, jyje, kzkkje, "
              "kxje, xjje, zlje, czy) values (:djh, :drq, :tjkh, :kbh, :xm, '男', '30', :lxdh, '一中', '李医生', "
              "'复查', :zje, 500, :kzkkje, :kxje, :xjje, 0, 'admin')",
              {{":djh", s.djh},
               {":drq", s.drq},
               {":tjkh", s.tjkh},
               {":kbh", s.kbh},
               {":xm", s.xm},
               {":lxdh", s.lxdh},
               {":zje", total},
               {":kzkkje", s.kzkkje},
               {":kxje", 500 - s.kzkkje},
               {":xjje", total - s.kzkkje}});
    // The deduction is added to zxhje first, and only then is ye recomputed from it. Reversed, ye
    // would miss this sheet's charge. After all three sheets, K001 stands at zxhje 100.125 and ye
    // 899.875.
    sql::exec(db.main(), "update t_fkb set zxhje=zxhje+:t0 where tjkh=:k", {{":t0", s.kzkkje}, {":k", s.tjkh}});
    sql::exec(db.main(), "update t_fkb set ye=zczje-zxhje where tjkh=:k", {{":k", s.tjkh}});
}

// Three sheets on two cards.
void addThreeSheets(const TestDatabases &db)
{
    // K001 carries two sheets, with deductions 100 and 0.125; AB002 carries one of 30. The sheets
    // are inserted out of number and date order, so any order a search returns comes from the
    // search and not from insertion.
    addCard(db, "K001", 1000, 0);
    addCard(db, "AB002", 1000, 0);
    addSheet(db, {"TJ240314010002", QDate(2024, 3, 14), "AB002", "S2", "李小四", "13900000002", 30, {30, 5}});
    addSheet(db, {"TJ240315010001", QDate(2024, 3, 15), "K001", "S1", "张三", "13900000001", 100, {60, 40, 20}});
    addSheet(db, {"TJ240201010001", QDate(2024, 2, 1), "K001", "S1", "张三", "13900000001", 0.125, {10}});
}

// Returns the field as text for every row, in the dataset's row order. It is empty for an empty
// dataset.
QStringList column(const Dataset &d, const QString &field)
{
    QStringList values;
    for (int r = 0; r < d.count(); ++r)
        values << sql::toText(d.value(r, field));
    return values;
}

// The statement must bind :djh, the only value passed.
int count(const QSqlDatabase &db, const QString &statement, const QString &djh)
{
    return int(sql::number(db, statement, {{":djh", djh}}));
}

// The stored header of sheet djh, as a list row carries it.
qint64 iidOf(const TestDatabases &db, const QString &djh)
{
    // The iid is the key that remove, prepareEdit and storedHeader take, not the sheet number.
    return sql::scalar(db.main(), "select iid from t_xhhzb where djh=:djh", {{":djh", djh}}).toLongLong();
}

// A desk of its own thread that locks a sheet and then its card, the order opposite to the
// program's. Its connection is a clone of the tested desk's, made in that thread. It waits
// for deadlocks longer than the tested desk, so the server picks the tested desk's
// transaction to end.
class CrosswiseDesk {
public:
    // The connection settings are copied into a Link on the calling thread, because a Qt database
    // connection may only be used on the thread that made it. The constructor then blocks until
    // the thread has locked the sheet or given up. m_thread is the last member declared, so the
    // semaphores and strings the thread uses already exist when it starts.
    CrosswiseDesk(const QSqlDatabase &like, qint64 sheetIid, const QString &card)
        : m_thread([this,
                    like = Link{like.driverName(), like.hostName(), like.port(), like.databaseName(), like.userName(),
                                like.password(), like.connectOptions()},
                    sheetIid, card] { run(like, sheetIid, card); })
    {
        m_sheetLocked.acquire();
    }
    // Releasing m_go lets a thread still waiting go on to its card request and its rollback, so
    // the join cannot hang. After cardRequest has joined, joinable is false and nothing more
    // happens.
    ~CrosswiseDesk()
    {
        m_go.release();
        if (m_thread.joinable())
            m_thread.join();
    }
    // An empty error means the connection opened, the deadlock timeout was set, the transaction
    // began and the sheet row was locked.
    bool ready() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Lets it ask for the card, and returns once it waits for it (the wait seen on db).
    bool askForTheCard(const QSqlDatabase &db)
    {
        // Called from the tested desk's hook while it holds the card. The other desk's request for
        // the card then blocks, and this loop polls pg_locks on the tested connection for an
        // ungranted lock under the other desk's backend pid. It tries 30000 times with a 1 ms
        // sleep, so it waits at least 30 seconds, and returns false if no such lock ever shows.
        m_go.release();
        for (int i = 0; i < 30000; ++i) {
            if (sql::number(db, "select count(*) from pg_locks where pid=:p and not granted", {{":p", m_pid}}) > 0)
                return true;
            QThread::msleep(1);
        }
        return false;
    }
    // What its request for the card came to, once it has ended.
    QString cardRequest()
    {
        // The second release is harmless if the thread is already past its wait. Joining ensures
        // m_cardRequest is final: "locked" when the card was granted, otherwise the driver's
        // native error code.
        m_go.release();
        if (m_thread.joinable())
            m_thread.join();
        return m_cardRequest;
    }

private:
    // What its connection is made of, read in the tested desk's thread.
    struct Link {
        QString driver, host;
        int port;
        QString database, user, password, options;
    };

    // The connection and query live in an inner block so they are destroyed before removeDatabase.
    // Qt expects no handle to a connection to remain when it is removed.
    void run(const Link &like, qint64 sheetIid, const QString &card)
    {
        const QString name = QStringLiteral("crosswise desk");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(like.driver, name);
            c.setHostName(like.host);
            c.setPort(like.port);
            c.setDatabaseName(like.database);
            c.setUserName(like.user);
            c.setPassword(like.password);
            c.setConnectOptions(like.options);
            QSqlQuery q(c);
            // Prepares, binds the values positionally and executes, returning exec's result. The
            // same query object is reused, so q.next() reads the result of the last step run.
            const auto step = [&](const QString &statement, QVariantList values = {}) {
                q.prepare(statement);
                for (const QVariant &v : values)
                    q.addBindValue(v);
                return q.exec();
            };
            // Setting deadlock_timeout to 60 s delays this backend's deadlock check, so the tested
            // desk's server process checks first and its transaction is the one ended. On any
            // failure, both error texts are kept and m_sheetLocked is still released so the
            // constructor does not block forever.
            if (!c.open() || !step("set deadlock_timeout = '60s'") || !step("begin") || !step("select pg_backend_pid()")
                || !q.next()) {
                m_error = c.lastError().text() + q.lastError().text();
                m_sheetLocked.release();
                return;
            }
            // Kept so askForTheCard can pick this connection's waits out of pg_locks.
            m_pid = q.value(0).toLongLong();
            // FOR UPDATE holds the sheet header row until the rollback. A failure is recorded, but
            // the semaphore is still released below.
            if (!step("select iid from t_xhhzb where iid=? for update", {sheetIid}))
                m_error = q.lastError().text();
            m_sheetLocked.release();
            // Waits here, holding the sheet lock, until askForTheCard or the destructor lets it go
            // on. The card request then blocks until the tested desk's transaction ends.
            m_go.acquire();
            if (m_error.isEmpty())
                m_cardRequest = step("select iid from t_fkb where tjkh=? for update", {card})
                                    ? QStringLiteral("locked")
                                    : q.lastError().nativeErrorCode();
            // Ending the transaction releases both row locks. This desk never stores anything.
            step("rollback");
        }
        QSqlDatabase::removeDatabase(name);
    }

    // m_sheetLocked signals the constructor once the sheet lock is settled either way. m_go lets
    // the thread go on to the card.
    QSemaphore m_sheetLocked, m_go;
    QString m_error, m_cardRequest;
    qint64 m_pid = 0;
    std::thread m_thread;
};

} // namespace

class TestChargeList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // Text matches a card number or a serial by prefix and ignores case, matches a name anywhere
    // in it, and matches a phone number only by prefix. Dates bound the range inclusively, and an
    // empty end leaves that side open. Results come in sheet number order: a, b, c.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");
        const QString a = "TJ240201010001", b = "TJ240314010002", c = "TJ240315010001";
        QTest::newRow("everything by number") << ""
                                              << ""
                                              << "" << QStringList{a, b, c};
        QTest::newRow("card number prefix") << "K0"
                                            << ""
                                            << "" << QStringList{a, c};
        QTest::newRow("card number in another case") << "ab0"
                                                     << ""
                                                     << "" << QStringList{b};
        // "002" occurs inside AB002 but does not start it, so nothing is found.
        QTest::newRow("card number inside is no match") << "002"
                                                        << ""
                                                        << "" << QStringList{};
        QTest::newRow("serial prefix") << "S2"
                                       << ""
                                       << "" << QStringList{b};
        QTest::newRow("name inside") << "小"
                                     << ""
                                     << "" << QStringList{b};
        // Both phone numbers start with 1390000000, so all three sheets match. 0000002 sits inside
        // 13900000002 but not at its start.
        QTest::newRow("phone prefix") << "1390000000"
                                      << ""
                                      << "" << QStringList{a, b, c};
        QTest::newRow("phone inside is no match") << "0000002"
                                                  << ""
                                                  << "" << QStringList{};
        QTest::newRow("one day, the last of the range") << ""
                                                        << "2024-03-15"
                                                        << "2024-03-15" << QStringList{c};
        QTest::newRow("range of two days") << ""
                                           << "2024-03-14"
                                           << "2024-03-15" << QStringList{b, c};
        // With no start, everything up to 2024-03-14 inclusive is listed: a on 02-01 and b on
        // 03-14.
        QTest::newRow("open start") << ""
                                    << ""
                                    << "2024-03-14" << QStringList{a, b};
        QTest::newRow("open end, short date") << ""
                                              << "2024-3-14"
                                              << "" << QStringList{b, c};
        // 张 names both K001 sheets, and the March range drops a, dated 2024-02-01.
        QTest::newRow("text and range") << "张"
                                        << "2024-03-01"
                                        << "2024-03-31" << QStringList{c};
        QTest::newRow("nothing found") << "无此人"
                                       << ""
                                       << "" << QStringList{};
    }
    // After a search, qtchz holds the matching headers, and qtcmx is open even when it holds
    // nothing. Its rows must all belong to the first listed sheet.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        chargelist::search(*db.data(), {text, from, to});
        QCOMPARE(column(*db.data()->qtchz, "djh"), found);
        // The lines shown are those of the first sheet listed; none when nothing is listed.
        QVERIFY(db.data()->qtcmx->isOpen());
        const QStringList lineSheets = column(*db.data()->qtcmx, "djh");
        QCOMPARE(lineSheets.isEmpty(), found.isEmpty());
        for (const QString &djh : lineSheets)
            QCOMPARE(djh, found.first());
    }

    // The first search opens both lists. The failing search with the day 2024-03-32 must close
    // them both, not leave the earlier result on screen.
    void badDateLeavesBothListsClosed()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        chargelist::search(*db.data(), {});
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, chargelist::search(*db.data(), {"", "", "2024-03-32"}));
        QVERIFY(!db.data()->qtchz->isOpen());
        QVERIFY(!db.data()->qtcmx->isOpen());
    }

    // The lines come back in the order they were inserted. 60 + 40 + 20 = 120.
    void linesInStoredOrder()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        chargelist::openLines(*db.data(), "TJ240315010001");
        QCOMPARE(column(*db.data()->qtcmx, "xmmc"), (QStringList{"项目1", "项目2", "项目3"}));
        QCOMPARE(db.data()->qtcmx->sum("je"), 120.0);
    }

    // K001's zxhje is 100.125 before the delete. Deleting the 0.125 sheet refunds 0.12, leaving
    // 100.005; deleting the 100 sheet leaves 0.125.
    void deleteRefundsRoundedDeduction_data()
    {
        QTest::addColumn<QString>("djh");
        QTest::addColumn<double>("zxhjeAfter");
        // K001 carries 100 + 0.125 of deductions.
        QTest::newRow("100 back") << "TJ240315010001" << 0.125;
        QTest::newRow("0.125 gives 0.12 back") << "TJ240201010001" << 100.125 - 0.12;
    }
    // Besides the refund, the deleted sheet's header and lines are gone. AB002's totals, the other
    // two headers and AB002's two lines are untouched.
    void deleteRefundsRoundedDeduction()
    {
        QFETCH(QString, djh);
        QFETCH(double, zxhjeAfter);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        QCOMPARE(totals(db, "K001"), (Totals{1000, 100.125, 1000 - 100.125}));

        QVERIFY(chargelist::remove(*db.data(), iidOf(db, djh)));

        QCOMPARE(totals(db, "K001"), (Totals{1000, zxhjeAfter, 1000 - zxhjeAfter}));
        QCOMPARE(totals(db, "AB002"), (Totals{1000, 30, 970}));
        QCOMPARE(count(db.main(), "select count(*) from t_xhhzb where djh=:djh", djh), 0);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", djh), 0);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhhzb")), 2);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhmxb where djh='TJ240314010002'")), 2);
    }

    // The list was read before another desk acted on its first sheet: the delete of that
    // row removes nothing, refunds nothing, and the sheet now stored under the number stays.
    void deleteOfASheetChangedElsewhereChangesNothing_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("saved again") << "re-save";
        QTest::newRow("deleted, its number taken by another holder's sheet") << "delete, new";
    }
    // The list row keeps the iid read by the search. The second desk deletes that iid, and a
    // re-save or another holder's sheet then stores a new header under the same number. The stale
    // iid then matches nothing, so remove returns false and changes no totals or counts. Only the
    // new sheet's single line, if any, remains under the number.
    void deleteOfASheetChangedElsewhereChangesNothing()
    {
        QFETCH(QString, meanwhile);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        chargelist::search(*db.data(), {"K001", "2024-03-15", {}});
        const QString djh = db.data()->qtchz->text("djh");
        const qint64 shown = db.data()->qtchz->field("iid").toLongLong();
        QCOMPARE(djh, QStringLiteral("TJ240315010001"));
        auto other = db.secondDesk();
        QVERIFY(chargelist::remove(*other, shown));
        if (meanwhile == "re-save")
            addSheet(db, {djh, QDate(2024, 3, 15), "K001", "S1", "张三", "13900000001", 80, {80}});
        if (meanwhile == "delete, new")
            addSheet(db, {djh, QDate(2024, 3, 15), "AB002", "S2", "李小四", "13900000002", 40, {40}});
        const Totals k1 = totals(db, "K001");
        const Totals k2 = totals(db, "AB002");
        const int stored = int(sql::number(db.main(), "select count(*) from t_xhhzb"));

        QVERIFY(!chargelist::remove(*db.data(), shown));

        QCOMPARE(totals(db, "K001"), k1);
        QCOMPARE(totals(db, "AB002"), k2);
        QCOMPARE(int(sql::number(db.main(), "select count(*) from t_xhhzb")), stored);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", djh), meanwhile == "delete" ? 0 : 1);
        QCOMPARE(chargelist::removedElsewhere(djh),
                 QStringLiteral("体检单TJ240315010001已被其他收费台删除或重新保存，没有删除！请重新查询后再操作。"));
    }

    // The card's number was changed in the card records since the sheet was saved.
    void deleteRefusedWhenTheRefundReachesNoCard()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        // Renaming the card means the refund for K001 finds no card. The delete must throw and
        // roll back entirely: K009 keeps 100.125 charged, and the header and all 3 lines stay.
        sql::exec(db.main(), "update t_fkb set tjkh='K009' where tjkh='K001'");
        try {
            chargelist::remove(*db.data(), iidOf(db, "TJ240315010001"));
            QFAIL("the delete was not refused");
        } catch (const sql::Error &e) {
            QVERIFY2(e.message().contains("体检卡“K001”已不存在"), qPrintable(e.message()));
        }
        QCOMPARE(totals(db, "K009"), (Totals{1000, 100.125, 1000 - 100.125}));
        QCOMPARE(count(db.main(), "select count(*) from t_xhhzb where djh=:djh", "TJ240315010001"), 1);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", "TJ240315010001"), 3);
    }

    // A delete waits for a save of the same sheet from another desk (here it gives up at
    // once), and is then a plain delete of what that desk stored.
    void deleteWaitsForAnotherDesksSave()
    {
        // The second desk is set to give up after a 200 ms lock wait, through lock_timeout on
        // PostgreSQL or busy_timeout on SQLite. The tested desk then holds the sheet locked inside
        // a transaction, so the second desk's remove throws without refunding anything.
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        auto other = db.secondDesk();
        {
            QSqlQuery q(other->main());
            QVERIFY(q.exec(db.engine() == Dialect::Engine::PostgreSQL ? "set lock_timeout = 200"
                                                                      : "pragma busy_timeout = 200"));
        }
        {
            // The lock is taken through the dialect's helpers, so the same statement works on both
            // engines. The transaction's scope ends before the retry, so the retried remove no
            // longer waits.
            sql::Transaction holding(db.main());
            sql::exec(db.main(),
                      QStringLiteral("select iid from %1 where djh='TJ240315010001' %2")
                          .arg(db.data()->dialect().lockedTable("t_xhhzb"), db.data()->dialect().forUpdate()));
            QVERIFY_THROWS_EXCEPTION(sql::Error, chargelist::remove(*other, iidOf(db, "TJ240315010001")));
        }
        QCOMPARE(totals(db, "K001").zxhje, 100.125);
        QVERIFY(chargelist::remove(*other, iidOf(db, "TJ240315010001")));
        QCOMPARE(totals(db, "K001").zxhje, 0.125);
    }

    // A desk that locks a sheet and then its card (the order opposite to the program's) meets
    // a delete or an edit of that sheet holding the card: the server ends one of the two
    // transactions. The tested desk's is ended here; it reads as a lock wait, not as the
    // server's text, and leaves nothing behind.
    void deadlockReadsAsALockWait_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("delete") << "delete";
        QTest::newRow("edit") << "edit";
    }
    // The scratch line of 50 is what the edit would save. The checks after the catch show it was
    // not.
    void deadlockReadsAsALockWait()
    {
        QFETCH(QString, action);
        EXAMDESK_FRESH_DATABASES(db);
        if (db.engine() != Dialect::Engine::PostgreSQL)
            QSKIP("SQLite takes one write lock per transaction: two desks never hold one lock each");
        addThreeSheets(db);
        const QString djh = "TJ240315010001";
        const qint64 iid = iidOf(db, djh);
        sql::exec(db.local(), "insert into t_xhmxb (djh, xmmc, sl, dj, je) values (:djh, '复查', 1, 50, 50)",
                  {{":djh", djh}});
        const Totals before = totals(db, "K001");

        // When the constructor returns, the other desk holds the sheet row.
        CrosswiseDesk other(db.main(), iid, "K001");
        if (!other.ready())
            QSKIP(qPrintable("the other desk cannot wait longer for deadlocks here: " + other.error()));
        bool waiting = false;
        // Both hooks fire once the tested action holds the card. The other desk then waits for the
        // card, and the tested action goes on to the sheet the other desk holds, closing the
        // cycle.
        const auto letItAskForTheCard = [&] { waiting = other.askForTheCard(db.main()); };
        chargelist::setCardLockedHook(letItAskForTheCard);
        examsheet::setCardsLockedHook(letItAskForTheCard);
        // Clears the hooks on every way out of the test, including a QFAIL, so later tests run
        // without them.
        const auto unhook = qScopeGuard([] {
            chargelist::setCardLockedHook({});
            examsheet::setCardsLockedHook({});
        });
        try {
            if (action == "delete") {
                chargelist::remove(*db.data(), iid);
            } else {
                // The deduction of 50 against a balance of 1000 leaves 950, matching the single
                // scratch line of 50. storedIid points the save at the existing header.
                examsheet::Sheet s;
                s.date = "2024-03-15";
                s.number = djh;
                s.cardNo = "K001";
                s.serial = "SK001";
                s.name = "张三";
                s.total = "50";
                s.balance = "1000";
                s.deduction = "50";
                s.balanceAfter = "950";
                s.cash = "0";
                s.change = "0";
                s.storedIid = iid;
                examsheet::save(*db.data(), s, true);
            }
            QFAIL("the action was not ended");
        } catch (const sql::Error &e) {
            QVERIFY(e.lockWait());
            QCOMPARE(e.nativeCode(), QStringLiteral("40P01"));
            QCOMPARE(e.message(), QStringLiteral("另一台收费台正在使用同一张卡或同一张单据，本台等它的时间已到。\n"
                                                 "本次操作什么也没有保存，请稍后再做一次。"));
        }
        // waiting shows the cycle was really set up. "locked" shows the other desk got the card
        // after the tested transaction was ended. The unchanged totals, iid and 3 stored lines
        // show nothing was kept.
        QVERIFY(waiting);
        QCOMPARE(other.cardRequest(), QStringLiteral("locked"));
        QCOMPARE(totals(db, "K001"), before);
        QCOMPARE(iidOf(db, djh), iid);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", djh), 3);
    }

    // 修改 opens the stored sheet its row shows, or nothing when another desk deleted it or
    // saved it again since the list was read; the scratch lines then stay as they were.
    void editOpensOnlyTheSheetTheRowShows_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("unchanged") << "";
        QTest::newRow("deleted") << "delete";
        QTest::newRow("saved again") << "re-save";
        QTest::newRow("deleted, its number taken by another holder's sheet") << "delete, new";
    }
    // The TJ999 row stands for earlier scratch lines. prepareEdit must replace them only when the
    // iid the row shows still names a stored header. In the three changed cases it returns
    // nothing, and TJ999 stays.
    void editOpensOnlyTheSheetTheRowShows()
    {
        QFETCH(QString, meanwhile);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        sql::exec(db.local(), "insert into t_xhmxb (djh, xmmc, sl, dj, je) values ('TJ999', '旧行', 1, 5, 5)");
        chargelist::search(*db.data(), {"K001", "2024-03-15", {}});
        const QString djh = db.data()->qtchz->text("djh");
        const qint64 shown = db.data()->qtchz->field("iid").toLongLong();
        QCOMPARE(djh, QStringLiteral("TJ240315010001"));
        auto other = db.secondDesk();
        if (!meanwhile.isEmpty())
            QVERIFY(chargelist::remove(*other, shown));
        if (meanwhile == "re-save")
            addSheet(db, {djh, QDate(2024, 3, 15), "K001", "S1", "张三", "13900000001", 80, {80}});
        if (meanwhile == "delete, new")
            addSheet(db, {djh, QDate(2024, 3, 15), "AB002", "S2", "李小四", "13900000002", 40, {40}});

        const std::optional<chargelist::StoredHeader> h = chargelist::prepareEdit(*db.data(), shown);

        QCOMPARE(h.has_value(), meanwhile.isEmpty());
        // Filler rows have a null sl, so this picks out only the real lines.
        const QStringList scratch = [&] {
            QStringList rows;
            QSqlQuery q = sql::exec(db.local(), "select djh, xmmc from t_xhmxb where sl is not null order by iid");
            while (q.next())
                rows << q.value(0).toString() + " " + q.value(1).toString();
            return rows;
        }();
        if (h) {
            QCOMPARE(h->iid, shown);
            QCOMPARE(h->djh, djh);
            QCOMPARE(h->kzkkje, QStringLiteral("100"));
            QCOMPARE(scratch, (QStringList{djh + " 项目1", djh + " 项目2", djh + " 项目3"}));
            // The 3 copied lines plus blank filler rows make 53 rows in the scratch table.
            QCOMPARE(int(sql::number(db.local(), "select count(*) from t_xhmxb")), 53);
        } else {
            QCOMPARE(scratch, QStringList{"TJ999 旧行"});
        }
        QCOMPARE(chargelist::openedElsewhere(djh),
                 QStringLiteral("体检单TJ240315010001已被其他收费台删除或重新保存，没有打开！请重新查询后再操作。"));
    }

    // Stored numbers come back as text without trailing zeros ("10", "500", "0"), and the date as
    // yyyy-MM-dd. An iid that no stored header has gives nullopt.
    void storedHeaderAsTexts()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        const auto h = chargelist::storedHeader(*db.data(), iidOf(db, "TJ240201010001"));
        QVERIFY(h.has_value());
        QCOMPARE(h->djh, QStringLiteral("TJ240201010001"));
        QCOMPARE(h->iid, qint64(sql::number(db.main(), "select iid from t_xhhzb where djh='TJ240201010001'")));
        QCOMPARE(h->drq, QStringLiteral("2024-02-01"));
        QCOMPARE(h->tjkh, QStringLiteral("K001"));
        QCOMPARE(h->kbh, QStringLiteral("S1"));
        QCOMPARE(h->xm, QStringLiteral("张三"));
        QCOMPARE(h->xb, QStringLiteral("男"));
        QCOMPARE(h->nl, QStringLiteral("30"));
        QCOMPARE(h->lxdh, QStringLiteral("13900000001"));
        QCOMPARE(h->dwmc, QStringLiteral("一中"));
        QCOMPARE(h->ysxm, QStringLiteral("李医生"));
        QCOMPARE(h->bzsm, QStringLiteral("复查"));
        QCOMPARE(h->zje, QStringLiteral("10"));
        QCOMPARE(h->jyje, QStringLiteral("500"));
        QCOMPARE(h->kzkkje, QStringLiteral("0.125"));
        QCOMPARE(h->kxje, QStringLiteral("499.875"));
        QCOMPARE(h->xjje, QStringLiteral("9.875"));
        QCOMPARE(h->zlje, QStringLiteral("0"));
        QVERIFY(!chargelist::storedHeader(*db.data(), h->iid + 100).has_value());
    }

    // The first three rows copy the header's date, card, serial, name, phone, age and sex along
    // with each line. The remaining rows carry only the sheet number, with a null drq, sl and je
    // and an empty xmmc. The earlier TJ999 row is gone, since every row must carry the edited
    // number.
    void scratchLinesForModification()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        sql::exec(db.local(), "insert into t_xhmxb (djh, xmmc, sl, dj, je) values ('TJ999', '旧行', 1, 5, 5)");
        const QString djh = "TJ240315010001";

        QVERIFY(chargelist::prepareEdit(*db.data(), iidOf(db, djh)).has_value());

        QSqlQuery q = sql::exec(db.local(), "select djh, drq, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je, nl, xb, zdjh "
                                            "from t_xhmxb order by iid");
        int row = 0;
        while (q.next()) {
            QCOMPARE(q.value(0).toString(), djh);
            if (row < 3) {
                QCOMPARE(q.value(1).toString(), QStringLiteral("2024-03-15"));
                QCOMPARE(q.value(2).toString(), QStringLiteral("K001"));
                QCOMPARE(q.value(3).toString(), QStringLiteral("S1"));
                QCOMPARE(q.value(4).toString(), QStringLiteral("张三"));
                QCOMPARE(q.value(5).toString(), QStringLiteral("13900000001"));
                QCOMPARE(q.value(6).toString(), QStringLiteral("项目%1").arg(row + 1));
                QCOMPARE(q.value(7).toDouble(), 1.0);
                QCOMPARE(q.value(9).toDouble(), (QList<double>{60, 40, 20}).at(row));
                QCOMPARE(q.value(10).toString(), QStringLiteral("30"));
                QCOMPARE(q.value(11).toString(), QStringLiteral("男"));
                QCOMPARE(q.value(12).toString(), QString(""));
            } else {
                QVERIFY(q.value(1).isNull());
                QCOMPARE(q.value(6).toString(), QString(""));
                QVERIFY(q.value(7).isNull());
                QVERIFY(q.value(9).isNull());
            }
            ++row;
        }
        QCOMPARE(row, 53);
    }

    // The prefix matches the start of the sheet number and ignores case. The result is the row
    // index in the list order a, b, c. "tj2403150" fits only c, at row 2, because b continues
    // 2403140. An empty prefix gives row 0, and no match gives −1.
    void rowOfNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("row");
        QTest::newRow("whole number") << "TJ240314010002" << 1;
        QTest::newRow("lower case prefix") << "tj2403150" << 2;
        QTest::newRow("empty: first row") << "" << 0;
        QTest::newRow("none") << "TJ9" << -1;
    }
    void rowOfNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(int, row);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeSheets(db);
        chargelist::search(*db.data(), {});
        QCOMPARE(chargelist::rowOfNumber(*db.data()->qtchz, prefix), row);
    }
};

QTEST_MAIN(TestChargeList)
#include "test_chargelist.moc"
