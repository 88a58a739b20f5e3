/*
 * Checks that the card and item searches in lookups return exactly the rows, in the same order,
 * that plain LIKE statements scanning whole tables return. The typed texts include LIKE wildcards,
 * double quotes, full-width characters, blanks and the empty text. The read-only slots share one
 * database seeded once in initTestCase. Each data row first computes the reference list with index
 * plans off, then runs the search under both plans and compares one column of qdcty, where the
 * searches leave their rows. planWithIndexes acts only on PostgreSQL, so elsewhere the two passes
 * run alike.
 */
#include "business/examsheet/search.h"

#include "support/testdb.h"

#include "platform/db/sql.h"

#include <QtTest>

namespace {

struct Card {
    const char *tjkh, *kbh, *xm, *lxdh, *lb;
};

// Rows that meet the typed texts at their edges: letters in both cases, % and _ stored in the
// data, a double quote, empty fields, numbers sharing prefixes such as 13, 138 and 1381,
// full-width digits, a blank and a tilde. K1003 has lb 禁用, so the reference never returns it, even
// for 5678, which its lxdh contains.
const Card cards[] = {
    {"K0001", "B100", "张三", "13800001111", "正常"},
    {"K0002", "B101", "张三丰", "13912345678", "正常"},
    {"k0003", "b102", "李四", "0551-5678", "正常"},
    {"K1003", "B200", "王五", "13800005678", "禁用"},
    {"ABC01", "X-1", "abc de", "5678", "正常"},
    {"AB_01", "X%2", "Abc", "100%", "正常"},
    {"Q\"01", "Q\"02", "引号\"人", "", "正常"},
    {"K2000", "", "", "", "正常"},
    {"K2001", "B300", "赵六", "13800001111", "正常"},
    {"138", "B138", "电话号", "13800", "正常"},
    {"139", "1381", "号码", "", "正常"},
    {"1379", "13", "", "138138", "正常"},
    {"体检01", "体检B", "", "", "正常"},
    {"１３８", "Ｋ１", "全角", "", "正常"},
    {"13 8", "13~", "", "", "正常"},
};

const char *const items[][2] = {
    {"血常规", "xcg"}, {"胸透", "xt"}, {"心电图", "xdt"},  {"肝功能", "ggn"},
    {"尿常规", "ncg"}, {"B超", "bc"},  {"CT平扫", "ctps"}, {"体检套餐甲", "tjtcj"},
};

// Reads one field of every row as text, in row order, so comparing two such lists also checks the
// order; an empty dataset gives an empty list.
QStringList column(const Dataset &list, const QString &field)
{
    QStringList values;
    for (int row = 0; row < list.count(); ++row)
        values << sql::toText(list.value(row, field));
    return values;
}

// The pickers' searches as plain statements that scan the whole table; a typed text is
// matched as it stands.
QStringList plainCards(TestDatabases &db, const QString &typed)
{
    const QString like = db.data()->dialect().like();
    // literalPattern prepares the typed text for the escape '\' clauses below; that is how a typed
    // %, _ or quote is matched as a character and not as a wildcard.
    const QString text = db.data()->dialect().literalPattern(typed);
    // tjkh and kbh must start with the text, xm and lxdh need only contain it, and lb must be 正常.
    // For example 三丰 starts no number but lies inside xm 张三丰, so only K0002 comes back; the empty
    // text gives the patterns % and %%.
    QSqlQuery q = sql::exec(
        db.main(),
        QStringLiteral("select tjkh from t_fkb where (tjkh %1 :tjkh escape '\\' or kbh %1 :kbh escape '\\' "
                       "or xm %1 :xm escape '\\' or lxdh %1 :lxdh escape '\\') and lb= :lb order by tjkh ")
            .arg(like),
        {{":tjkh", text + "%"},
         {":kbh", text + "%"},
         {":xm", "%" + text + "%"},
         {":lxdh", "%" + text + "%"},
         {":lb", QStringLiteral("正常")}});
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

QStringList plainItems(TestDatabases &db, const QString &typed)
{
    const QString like = db.data()->dialect().like();
    const QString text = db.data()->dialect().literalPattern(typed);
    // Items match on tjmc or pyzjh containing the text, with no lb condition, ordered by the
    // dialect's pinyin expression for tjmc, which searchItems must reproduce.
    QSqlQuery q = sql::exec(
        db.main(),
        QStringLiteral(
            "select tjmc from t_jcxmb where tjmc %1 :tjmc escape '\\' or pyzjh %1 :pyzjh escape '\\' order by %2 ")
            .arg(like, db.data()->dialect().orderByPinyin(QStringLiteral("tjmc"))),
        {{":tjmc", "%" + text + "%"}, {":pyzjh", "%" + text + "%"}});
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

void addCards(TestDatabases &db)
{
    for (const Card &c : cards) {
        sql::exec(db.main(), "insert into t_fkb(tjkh,kbh,xm,lxdh,lb) values(:tjkh,:kbh,:xm,:lxdh,:lb)",
                  {{":tjkh", QString::fromUtf8(c.tjkh)},
                   {":kbh", QString::fromUtf8(c.kbh)},
                   {":xm", QString::fromUtf8(c.xm)},
                   {":lxdh", QString::fromUtf8(c.lxdh)},
                   {":lb", QString::fromUtf8(c.lb)}});
    }
}

void addItems(TestDatabases &db)
{
    // Empties the table first, so the searches see only these eight items whatever a new database
    // already holds.
    sql::exec(db.main(), "delete from t_jcxmb");
    for (const auto &item : items) {
        sql::exec(db.main(), "insert into t_jcxmb(tjmc,pyzjh,je,lb) values(:tjmc,:pyzjh,10,'项目')",
                  {{":tjmc", QString::fromUtf8(item[0])}, {":pyzjh", QString::fromUtf8(item[1])}});
    }
}

// PostgreSQL plans: forced onto the trigram indexes, or kept off them.
void planWithIndexes(TestDatabases &db, bool indexes)
{
    if (db.engine() != Dialect::Engine::PostgreSQL)
        return;
    // on is the value given to enable_seqscan and off the one given to both index scan settings:
    // with indexes true, table scans are off and index and bitmap scans on; with false, the
    // reverse.
    const QString on = indexes ? QStringLiteral("off") : QStringLiteral("on");
    const QString off = indexes ? QStringLiteral("on") : QStringLiteral("off");
    // With false as third argument each setting lasts for the session, not the transaction, so it
    // holds for every later statement on db.main() until the next call.
    const QString set = QStringLiteral("select set_config(:name, :value, false)");
    sql::exec(db.main(), set, {{":name", "enable_seqscan"}, {":value", on}});
    sql::exec(db.main(), set, {{":name", "enable_bitmapscan"}, {":value", off}});
    sql::exec(db.main(), set, {{":name", "enable_indexscan"}, {":value", off}});
}

void addSearchTexts()
{
    QTest::addColumn<QString>("text");
    const char *const texts[] = {
        "",      "K",        "k",    "张",           "张三",   "张三丰", "三丰", "K00",  "k00",  "K0001",
        "b10",   "138",      "5678", "0001111",      "abc",    "ABC",    "bc d", "c de", "%",    "AB_",
        "_01",   "X%2",      "100%", "Q\"0",         "号\"人", "引号\"", "xcg",  "XDT",  "常规", "血常规",
        "CT平",  "体检套餐", "tjtc", "nothing here", "   ",    "1",      "13",   "137",  "139",  "1381",
        "13800", "0551",     "体检", "体检0",        "体检01", "１３８", "ｋ１", "13 ",  "13~",  "话号",
        "电话",  "号码",     "全角", "１３",         "检0",    "\"人",   "三1"};
    for (const char *t : texts)
        QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t);
}

} // namespace

class TestPickers : public QObject {
    Q_OBJECT

private slots:
    // The searches only read: they share one database.
    void initTestCase()
    {
        EXAMDESK_REQUIRE_DATABASE();
        m_db = std::make_unique<TestDatabases>();
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        addCards(*m_db);
        addItems(*m_db);
    }
    void cleanupTestCase() { m_db.reset(); }

    void cardSearchGivesThePlainRows_data() { addSearchTexts(); }
    void cardSearchGivesThePlainRows()
    {
        QFETCH(QString, text);
        TestDatabases &db = *m_db;
        // The reference comes from a table scan; the loop then leaves the session on index plans
        // until the next data row resets it here.
        planWithIndexes(db, false);
        const QStringList plain = plainCards(db, text);
        for (bool indexes : {false, true}) {
            planWithIndexes(db, indexes);
            // The search hands its rows over through qdcty, not a return value; both plans must
            // give the reference exactly, order included.
            lookups::searchCards(*db.data(), text);
            QCOMPARE(column(*db.data()->qdcty, "tjkh"), plain);
        }
    }

    void itemSearchGivesThePlainRows_data() { addSearchTexts(); }
    void itemSearchGivesThePlainRows()
    {
        QFETCH(QString, text);
        TestDatabases &db = *m_db;
        planWithIndexes(db, false);
        const QStringList plain = plainItems(db, text);
        for (bool indexes : {false, true}) {
            planWithIndexes(db, indexes);
            lookups::searchItems(*db.data(), text);
            QCOMPARE(column(*db.data()->qdcty, "tjmc"), plain);
        }
    }

    // The searches rely on what the schema keeps for them (the upgrade at login brings it to
    // older databases) without looking for it first.
    void aNewDatabaseHasTheSearchTables()
    {
        TestDatabases &db = *m_db;
        // On PostgreSQL the search needs one function t_fkb_pairs and one index whose definition
        // calls it.
        if (db.engine() == Dialect::Engine::PostgreSQL) {
            QCOMPARE(sql::number(db.main(), "select count(*) from pg_proc where proname = 't_fkb_pairs'"), 1.0);
            QCOMPARE(sql::number(db.main(), "select count(*) from pg_indexes where indexdef like '%t_fkb_pairs(%'"),
                     1.0);
            return;
        }
        const QStringList tables{"t_fkb_search", "t_fkb_number_search", "t_fkb_pair", "t_jcxmb_search"};
        for (const QString &table : tables) {
            QVERIFY2(sql::number(db.main(), "select count(*) from sqlite_master where type = 'table' and name = :name",
                                 {{":name", table}})
                         == 1.0,
                     qPrintable(table));
        }
    }

    // The index follows inserts, changes and deletes of the cards and items.
    void searchFollowsChanges()
    {
        // This slot writes, so the shared databases are released and fresh ones made; Qt Test runs
        // slots in declaration order, so a slot placed after this one would find m_db empty.
        m_db.reset();
        EXAMDESK_FRESH_DATABASES(db);
        addCards(db);
        addItems(db);
        // Each change removes or moves a match: K0001 stops being a 张三, k0003 and its 0551-5678
        // go, a 李四光 arrives, and K0002's update of ye, a field the search does not read, must keep
        // it findable.
        sql::exec(db.main(), "update t_fkb set xm='欧阳修' where tjkh='K0001'");
        sql::exec(db.main(), "update t_fkb set ye=5 where tjkh='K0002'");
        sql::exec(db.main(), "delete from t_fkb where tjkh='k0003'");
        sql::exec(db.main(), "insert into t_fkb(tjkh,kbh,xm,lxdh,lb) values('N0001','NB1','李四光','777','正常')");
        sql::exec(db.main(), "update t_jcxmb set tjmc='血脂四项', pyzjh='xzsx' where tjmc='血常规'");
        sql::exec(db.main(), "delete from t_jcxmb where tjmc='胸透'");
        planWithIndexes(db, true);
        const QList<QPair<QString, QStringList>> cardSearches{
            {"欧阳修", {"K0001"}}, {"张三丰", {"K0002"}}, {"阳修", {"K0001"}}, {"张三", {"K0002"}},
            {"李四", {"N0001"}},   {"0551-5678", {}},     {"NB1", {"N0001"}}};
        for (const auto &[text, expected] : cardSearches) {
            lookups::searchCards(*db.data(), text);
            QCOMPARE(column(*db.data()->qdcty, "tjkh"), expected);
        }
        // The old name 血常规 and the deleted 胸透 must find nothing, while the renamed item is found
        // by its new name and by its new pyzjh.
        const QList<QPair<QString, QStringList>> itemSearches{{"血脂四", {"血脂四项"}},
                                                              {"xzsx", {"血脂四项"}},
                                                              {"血常规", {}},
                                                              {"胸透", {}}};
        for (const auto &[text, expected] : itemSearches) {
            lookups::searchItems(*db.data(), text);
            QCOMPARE(column(*db.data()->qdcty, "tjmc"), expected);
        }
    }

private:
    std::unique_ptr<TestDatabases> m_db;
};

QTEST_GUILESS_MAIN(TestPickers)
#include "test_pickers.moc"
