/*
 * Checks that ordering by the SQLite pinyin collation matches ordering by GB18030 bytes. Each data
 * row is inserted into an in-memory table on its own connection, read back with order by collate
 * pinyin, and compared with the same texts stable-sorted by gbk::encodeGb18030.
 */
#include "platform/db/connection.h"
#include "platform/db/sql.h"
#include "platform/text/gbk.h"

#include <QtTest>

#include <algorithm>

// The SQLite "pinyin" collation orders texts as their GB18030 bytes do.
class TestCollation : public QObject {
    Q_OBJECT

private slots:
    void ordersAsGb18030Bytes_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("common names") << QStringList{"张三", "李四", "王五", "赵六", "阿明", "安然", "钱七", "孙八"};
        // Covers the empty text, prefixes of one another, and a trailing blank.
        QTest::newRow("prefixes and empty") << QStringList{"张", "张三", "张三丰", "", "张三a", "张三 ", "张A"};
        QTest::newRow("ascii and case") << QStringList{"abc", "ABC", "abd", "ab", "a", "B", "b", "1", "10", "9", "~"};
        QTest::newRow("mixed scripts") << QStringList{"a张", "张a", "Ω", "é", "ー", "한", "。", "，", "（", "ｱ"};
        // Characters outside the basic plane and in the private-use area, which GB18030 writes in
        // four bytes.
        QTest::newRow("rare and four-byte codes")
            << QStringList{"𠀀", "😀", "𪚥", "䶵", "鿿", "€", "\u00b7", "\ue000", "〇", "龘"};
        QTest::newRow("differ after the first character")
            << QStringList{"体检卡A", "体检卡a", "体检卡一", "体检卡二", "体检套餐", "体检", "体检卡"};
    }
    void ordersAsGb18030Bytes()
    {
        QFETCH(QStringList, texts);
        // A named connection, so removeDatabase can drop it at the end.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("collation"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QVERIFY(connection::registerPinyinCollation(db));
        sql::exec(db, QStringLiteral("create table names (t text)"));
        for (const QString &t : texts)
            sql::exec(db, QStringLiteral("insert into names values (:t)"), {{":t", t}});
        QStringList sorted;
        QSqlQuery q = sql::exec(db, QStringLiteral("select t from names order by t collate pinyin"));
        while (q.next())
            sorted << q.value(0).toString();
        QStringList expected = texts;
        // The stable sort keeps input order among texts whose encodings are equal.
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return gbk::encodeGb18030(a) < gbk::encodeGb18030(b);
        });
        // Texts with equal codes may come in either order; compare their codes.
        QCOMPARE(sorted.size(), expected.size());
        for (int i = 0; i < sorted.size(); ++i)
            QCOMPARE(gbk::encodeGb18030(sorted.at(i)).toHex(), gbk::encodeGb18030(expected.at(i)).toHex());
        // The query and the handle are released first, since Qt warns about removing a connection
        // that is still in use.
        q = QSqlQuery();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("collation"));
    }
};

QTEST_GUILESS_MAIN(TestCollation)
#include "test_collation.moc"
