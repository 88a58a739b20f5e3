/*
 * Checks that Dataset::sortBy on a text column orders rows the way the databases order the texts,
 * in both directions, and that each row keeps its own text. Rows go through an in-memory SQLite
 * table on the "lists" connection that initTestCase opens. The test slot refills that table for
 * each data row, opens it in a Dataset in insertion order and compares against databaseOrder.
 * manyTexts adds a large, repeatable mix of codes, Chinese characters and dashes.
 */
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/gbk.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

// The order a text column of a list takes: nulls first, then the order of the texts'
// GB18030 bytes, as the databases order them (pinyin for Chinese, digits and Latin letters
// before it); equal texts keep the order they were read in.
QStringList databaseOrder(QStringList texts, Qt::SortOrder direction)
{
    // Returns -1, 0 or 1. Nulls are equal to each other and come before any other text, including
    // empty text.
    auto compare = [&](const QString &a, const QString &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
        // QByteArray comparison goes byte by byte, and a prefix sorts first, so "88001" comes
        // before "880010".
        const QByteArray x = gbk::encodeGb18030(a);
        const QByteArray y = gbk::encodeGb18030(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    };
    // Descending order flips the comparison instead of reversing the list, so equal texts stay in
    // read order in both directions.
    std::stable_sort(texts.begin(), texts.end(), [&](const QString &a, const QString &b) {
        return direction == Qt::AscendingOrder ? compare(a, b) < 0 : compare(a, b) > 0;
    });
    return texts;
}

// Card-number-like texts and names, many of them.
QStringList manyTexts()
{
    // The fixed seed makes the same 30000 texts each run, so a failure can be repeated.
    QRandomGenerator random(18);
    const QString letters = QStringLiteral("0123456789abcXYZ");
    const QString names = QStringLiteral("张王李赵阿安");
    QStringList texts;
    for (int i = 0; i < 30000; ++i) {
        QString t;
        // The upper bound is exclusive, so lengths run from 0 to 6 and empty texts occur.
        const int length = random.bounded(0, 7);
        for (int k = 0; k < length; ++k)
            t += letters.at(random.bounded(qsizetype(letters.size())));
        // Every fifth text gets one Chinese character at any position, including the end, and
        // every eleventh gets a trailing dash. Text 0 gets both.
        if (i % 5 == 0)
            t.insert(random.bounded(t.size() + 1), names.at(random.bounded(qsizetype(names.size()))));
        if (i % 11 == 0)
            t += QStringLiteral("-");
        texts << t;
    }
    return texts;
}

} // namespace

// Sorting a list by a text column orders its rows as the databases order the texts.
class TestListSort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A named connection lets the test slot fetch the same in-memory database, which lives
        // only while this connection is open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lists"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        sql::exec(db, QStringLiteral("create table texts (n integer, t text)"));
    }

    void textColumnSortsInDatabaseOrder_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("card numbers") << QStringList{"880010", "88001", "880009", "", "0", "00", "880010", "9", "10"};
        QTest::newRow("long numbers alike at the start")
            << QStringList{"1234567890123", "1234567890124", "12345678901",  "1234567890", "1234567890A",
                           "1234567890a",   "1234567890b",   "1234567890B1", "123456789",  "12345678901234567890"};
        QTest::newRow("letters of either case") << QStringList{"alpha", "Beta", "beta", "ALPHA", "b",     "B",    "Ab",
                                                               "aB",    "ab",   "AB",   "K0001", "k0001", "K0002"};
        QTest::newRow("ascii among chinese") << QStringList{"B超",  "b超", "心电图", "血常规", "123", "abc", "阿姨",
                                                            "张三", "Z",   "z1",     "1号",    "a张", "张a"};
        QTest::newRow("blanks, signs, full width")
            << QStringList{"a-1", "a 1", "a_1", "a1", "-1", "1", " ", "(1)", "１", "Ａ", "a", "ａ", "A1 ", "\t"};
        QTest::newRow("four-byte codes, long shared beginnings") << QStringList{"𠀀",
                                                                                "😀",
                                                                                "𪚥a",
                                                                                "𪚥",
                                                                                "张𠀀",
                                                                                "张😀",
                                                                                "张€",
                                                                                "88001234567",
                                                                                "88001234568",
                                                                                "8800123456",
                                                                                "一二三四五六七八九",
                                                                                "一二三四五六七八",
                                                                                "一二三四A",
                                                                                "一二三四a"};
        QTest::newRow("nulls and empty texts") << QStringList{QString(), "", "a", QString(), "0", "", "张"};
        QTest::newRow("many texts") << manyTexts();
    }
    void textColumnSortsInDatabaseOrder()
    {
        QFETCH(QStringList, texts);
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lists"));
        // Clears the rows left by the previous data row.
        sql::exec(db, QStringLiteral("delete from texts"));
        // One transaction for all inserts keeps the 30000-row case fast.
        QVERIFY(db.transaction());
        QSqlQuery insert = sql::query(db);
        QVERIFY(insert.prepare(QStringLiteral("insert into texts (n, t) values (:n, :t)")));
        for (int i = 0; i < texts.size(); ++i) {
            insert.bindValue(QStringLiteral(":n"), i);
            // A null QString is bound as a typed null so the column holds SQL NULL, kept apart
            // from empty text.
            insert.bindValue(QStringLiteral(":t"),
                             texts.at(i).isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texts.at(i)));
            sql::run(insert);
        }
        QVERIFY(db.commit());
        Dataset list(QStringLiteral("list"));
        // Ordering by n starts the list in read order, which is the order databaseOrder keeps for
        // equal texts.
        list.open(db, QStringLiteral("select n, t from texts order by n"));
        for (Qt::SortOrder direction : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            list.sortBy({{QStringLiteral("t"), direction}});
            QStringList sorted;
            for (int r = 0; r < list.count(); ++r) {
                const QVariant t = list.value(r, QStringLiteral("t"));
                sorted << (t.isNull() ? QString() : t.toString());
                // Each row keeps its own text.
                QCOMPARE(sorted.last(), texts.at(list.value(r, QStringLiteral("n")).toInt()));
            }
            const QStringList expected = databaseOrder(texts, direction);
            for (int i = 0; i < expected.size(); ++i) {
                // QString's != treats null and empty texts as equal, so nullness is compared on
                // its own.
                if (sorted.at(i) != expected.at(i) || sorted.at(i).isNull() != expected.at(i).isNull())
                    QFAIL(qPrintable(
                        QStringLiteral("row %1: \"%2\", expected \"%3\"").arg(i).arg(sorted.at(i), expected.at(i))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestListSort)
#include "test_listsort.moc"
