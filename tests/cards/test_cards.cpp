/*
 * Tests for the card stock and for issued cards, each slot starting from fresh databases. Stock
 * rows are added, replaced, refused, searched by prefix and imported from workbooks, where one
 * failing row means nothing is stored. Issued cards are searched, issued, modified and disabled.
 * The tests check the rules that keep a card number unique, keep a number fixed once records carry
 * it, and refuse a modify when another desk changed the card after it was shown. The helpers build
 * card fields with fixed defaults, issue cards as setup, and turn a thrown InputRefused into a
 * value the tests can compare.
 */
#include "business/cards/cards.h"
#include "business/examsheet/dcjcxm.h"
#include "business/recharge/recharge.h"
#include "common/workbookimport.h"

#include "support/refusal.h"
#include "support/testdb.h"
#include "stockrows.h"
#include "xlwtwriter.h"

#include "platform/db/sql.h"

#include <QFile>
#include <QtTest>

namespace {

using Rows = QList<QVariantList>;

// Reads one field of every row of the dataset as text, in the dataset's own order, so the
// filtering and sorting of a query can be compared as one list; a dataset with no rows gives an
// empty list.
QStringList column(const Dataset *d, const QString &field)
{
    QStringList values;
    for (int r = 0; r < d->count(); ++r)
        values << sql::toText(d->value(r, field));
    return values;
}

// Only number, serial, name, phone and issue date vary between tests; sex, age and unit get fixed
// values so a card fails only on the field a test means to break, and the issue date defaults to
// 2024-03-05.
cards::CardFields card(const QString &tjkh, const QString &kbh, const QString &xm, const QString &lxdh = QString(),
                       const QString &bkrq = QStringLiteral("2024-03-05"))
{
    cards::CardFields c;
    c.tjkh = tjkh;
    c.kbh = kbh;
    c.xm = xm;
    c.lxdh = lxdh;
    c.bkrq = bkrq;
    c.xb = QStringLiteral("男");
    c.nl = QStringLiteral("30");
    c.dwmc = QStringLiteral("第一中学");
    return c;
}

// Issues a card as setup for a test; a refusal is reported as a test failure carrying the
// refusal's message instead of escaping as an exception.
void issue(const QSqlDatabase &db, const cards::CardFields &c)
{
    try {
        cards::issueCard(db, c);
    } catch (const InputRefused &e) {
        QFAIL(qPrintable(e.message()));
    }
}

// A stored sheet ("sheet") or recharge ("recharge") carrying card number tjkh.
void addRecord(const QSqlDatabase &db, const QString &kind, const QString &tjkh)
{
    // Any kind other than these two inserts nothing, which the "none" row of
    // cardWithRecordsKeepsItsNumber relies on; the sheet number ends in the card number so each
    // card's sheet gets its own.
    if (kind == "sheet") {
        sql::exec(db, "insert into t_xhhzb (djh, drq, tjkh, kzkkje) values (:djh, :drq, :tjkh, 100)",
                  {{":djh", "TJ24030501" + tjkh}, {":drq", QDate(2024, 3, 5)}, {":tjkh", tjkh}});
    } else if (kind == "recharge") {
        sql::exec(db, "insert into t_czb (tjkh, czrq, czje) values (:tjkh, :czrq, 500)",
                  {{":tjkh", tjkh}, {":czrq", QDate(2024, 3, 5)}});
    }
}

// The card's row key, used to address the same card after its number is changed.
QVariant iidOf(const QSqlDatabase &db, const QString &tjkh)
{
    return sql::scalar(db, "select iid from t_fkb where tjkh=:k", {{":k", tjkh}});
}

// The refusal work throws: its message and field; empty when it throws none.
InputRefused refusal(const std::function<void()> &work)
{
    // Only InputRefused is caught; any other exception reaches the test. When work throws nothing,
    // the returned refusal has an empty message, so comparing message() with QString() asserts
    // that the work was accepted.
    try {
        work();
    } catch (const InputRefused &e) {
        return e;
    }
    return InputRefused(QString());
}

// The card lookup of the exam sheet and the recharge form (their card picker).
int lookupNormalCards(Tdbhouse &data, const QString &text)
{
    // Runs the card search into qdcty and counts what it holds, so a card that is left out gives
    // 0.
    lookups::searchCards(data, text);
    return data.qdcty->count();
}

} // namespace

// The stock slots come first, then the card slots; every slot builds its own databases, so no slot
// depends on another's rows.
class TestCards : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void stockRowReplacesSameNumber();
    void stockRowRefusals_data();
    void stockRowRefusals();
    void stockSearchIsPrefix_data();
    void stockSearchIsPrefix();
    void stockSearchTakesTheTextAsTyped_data();
    void stockSearchTakesTheTextAsTyped();
    void stockImport_data();
    void stockImport();
    void importStoresNothingWhenARowFails();
    void emptyStockLeavesCards();

    void cardSearch_data();
    void cardSearch();
    void issueRefusals_data();
    void issueRefusals();
    void issueStoresTheFields();
    void secondDeskIssuingTheSameNumberIsRefused();
    void modifyRefusesAnotherCardsNumber();
    void cardWithRecordsKeepsItsNumber_data();
    void cardWithRecordsKeepsItsNumber();
    void numberCarriedByRecordsGoesToNoOtherCard_data();
    void numberCarriedByRecordsGoesToNoOtherCard();
    void modifyRefusedWhenTheCardChangedSinceShown_data();
    void modifyRefusedWhenTheCardChangedSinceShown();
    void disabledCardsAreNotFoundByTheLookups();
};

// A second row with number 1001 replaces the serial instead of adding a row. " 1002 " keeps its
// spaces and sorts before "1001", because a space sorts before a digit, which shows that numbers
// are stored untrimmed.
void TestCards::stockRowReplacesSameNumber()
{
    EXAMDESK_FRESH_DATABASES(db);
    cards::addStockRow(db.main(), "1001", "A1");
    cards::addStockRow(db.main(), " 1002 ", "A2");
    cards::addStockRow(db.main(), "1001", "B1");
    QCOMPARE(stockRows(db.main()), QStringList({" 1002 =A2", "1001=B1"}));
}

void TestCards::stockRowRefusals_data()
{
    QTest::addColumn<QString>("tjkh");
    QTest::addColumn<QString>("kbh");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // Each refusal names the form field it belongs to, and a refused row stores nothing.
    QTest::newRow("no number") << ""
                               << "A1"
                               << "体检卡号不能为空！"
                               << "tjkh";
    QTest::newRow("no serial") << "1001"
                               << ""
                               << "卡编号不能为空！"
                               << "kbh";
}

void TestCards::stockRowRefusals()
{
    QFETCH(QString, tjkh);
    QFETCH(QString, kbh);
    QFETCH(QString, message);
    QFETCH(QString, field);
    EXAMDESK_FRESH_DATABASES(db);
    const InputRefused r = refusal([&] { cards::addStockRow(db.main(), tjkh, kbh); });
    QCOMPARE(r.message(), message);
    QCOMPARE(r.field(), field);
    QVERIFY(stockRows(db.main()).isEmpty());
}

void TestCards::stockSearchIsPrefix_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    // The stock holds 100/S10, 101/S11, 200/S2 and x9/Q. "10" matches the numbers 100 and 101 but
    // not the serial S10; "S2" matches only the serial S2; "X" finds x9 because case is ignored;
    // "01" occurs inside 101 and 100, yet matches nothing.
    QTest::newRow("empty lists all") << "" << QStringList{"100", "101", "200", "x9"};
    QTest::newRow("number prefix") << "10" << QStringList{"100", "101"};
    QTest::newRow("serial prefix") << "S2" << QStringList{"200"};
    QTest::newRow("letters in any case") << "X" << QStringList{"x9"};
    QTest::newRow("inside is not a prefix") << "01" << QStringList{};
}

void TestCards::stockSearchIsPrefix()
{
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    EXAMDESK_FRESH_DATABASES(db);
    // Rows are added out of number order, so the expected lists also check that results are sorted
    // by number.
    for (const auto &[n, s] :
         QList<QPair<QString, QString>>{{"200", "S2"}, {"101", "S11"}, {"100", "S10"}, {"x9", "Q"}})
        cards::addStockRow(db.main(), n, s);
    cards::queryStock(*db.data(), search);
    QCOMPARE(column(db.data()->qkty, "tjkh"), numbers);
}

void TestCards::stockSearchTakesTheTextAsTyped_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    // Wildcard and escape characters typed into the search are matched literally: "1%" and "1_" do
    // not match "105", and a backslash finds only the number that contains one.
    QTest::newRow("percent") << "1%" << QStringList{"1%5"};
    QTest::newRow("underscore") << "1_" << QStringList{"1_5"};
    QTest::newRow("backslash") << "1\\" << QStringList{"1\\5"};
    QTest::newRow("backslash before a digit") << "1\\5" << QStringList{"1\\5"};
}

void TestCards::stockSearchTakesTheTextAsTyped()
{
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    EXAMDESK_FRESH_DATABASES(db);
    for (const QString n : {"1%5", "1\\5", "1_5", "105"})
        cards::addStockRow(db.main(), n, "S");
    cards::queryStock(*db.data(), search);
    QCOMPARE(column(db.data()->qkty, "tjkh"), numbers);
    // lookupStock counts the same rows that queryStock shows.
    QCOMPARE(cards::lookupStock(*db.data(), search), int(numbers.size()));
}

void TestCards::stockImport_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("count");
    // The first row is a header and is never stored; the "header only" row imports 0.
    const QVariantList header{QStringLiteral("体检卡号"), QStringLiteral("卡编号")};
    QTest::newRow("three rows") << Rows{header, {"K1", "S1"}, {"K2", "S2"}, {"K3", "S3"}}
                                << QStringList{"K1=S1", "K2=S2", "K3=S3"} << 3;
    // Blank rows in the middle do not end the import, so rows after them are still stored.
    QTest::newRow("blank rows in the middle, last rows kept")
        << Rows{header, {"K1", "S1"}, {}, {}, {}, {"K5", "S5"}, {"K6", "S6"}} << QStringList{"K1=S1", "K5=S5", "K6=S6"}
        << 3;
    QTest::newRow("blank or blank-only first cell skipped")
        << Rows{header, {QVariant(), "S1"}, {"   ", "S2"}, {"K3", "S3"}} << QStringList{"K3=S3"} << 1;
    // A 15-digit numeric cell is stored as its digits, 42 becomes "42", spaces and tabs are
    // trimmed, and a missing serial is stored as empty text.
    QTest::newRow("numbers, 15-digit numbers, blanks trimmed")
        << Rows{header, {123456789012345.0, 42}, {7, "  S7 "}, {"\tK8 ", QVariant()}}
        << QStringList{"123456789012345=42", "7=S7", "K8="} << 3;
    // K1 appears twice, so 3 rows are written but only 2 are stored, and K1 keeps the later
    // serial.
    QTest::newRow("duplicate number: last serial wins")
        << Rows{header, {"K1", "S1"}, {"K2", "S2"}, {"K1", "S9"}} << QStringList{"K1=S9", "K2=S2"} << 3;
    QTest::newRow("further columns ignored") << Rows{header, {"K1", "S1", "extra", 5}} << QStringList{"K1=S1"} << 1;
    QTest::newRow("header only") << Rows{header} << QStringList{} << 0;
}

void TestCards::stockImport()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, stored);
    QFETCH(int, count);
    EXAMDESK_FRESH_DATABASES(db);
    // K2 already exists in the stock: a file row K2/S2 replaces it, and otherwise it stays, as
    // added to expected below.
    cards::addStockRow(db.main(), "K2", "old");
    const QString path = db.folder() + "/stock.xls";
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    QList<int> steps;
    // importFile returns the number of rows it wrote and reports progress once per written row,
    // each time with the same total. Skipped rows count in neither: the row with blank first cells
    // reports total 1 and one step.
    QCOMPARE(workbookimport::importFile(db.main(), path, cards::importStockRow,
                                        [&](int done, int total) {
                                            QCOMPARE(total, count);
                                            steps << done;
                                        }),
             count);
    QCOMPARE(steps.size(), count);
    QStringList expected = stored;
    if (!rows.contains(QVariantList{"K2", "S2"}))
        expected << "K2=old";
    // stockRows orders by number, so the expected list is sorted to match.
    expected.sort();
    QCOMPARE(stockRows(db.main()), expected);
}

void TestCards::importStoresNothingWhenARowFails()
{
    EXAMDESK_FRESH_DATABASES(db);
    cards::addStockRow(db.main(), "K0", "kept");
    const QString path = db.folder() + "/stock.xls";
    // Counting the header as row 1 and the blank row as row 4, "bad" is row 5, which the error
    // message must name.
    QCOMPARE(xlwtwriter::write(path, Rows{{"h"}, {"K1", "S1"}, {"K2", "S2"}, {}, {"bad", "S4"}, {"K5", "S5"}}),
             QString());
    // The writer fails on the "bad" row before storing it, after K1 and K2 were already written;
    // the stock afterwards holds only K0, so rows written before a failure are not kept.
    auto writer = [](const QSqlDatabase &d, const workbookimport::Row &row) {
        if (row.cell(0) == QLatin1String("bad"))
            sql::exec(d, QStringLiteral("insert into no_such_table values (1)"));
        cards::importStockRow(d, row);
    };
    try {
        workbookimport::importFile(db.main(), path, writer);
        QFAIL("a failing row was not reported");
    } catch (const workbookimport::Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("第 5 行导入失败")), qPrintable(e.message()));
    }
    QCOMPARE(stockRows(db.main()), QStringList{"K0=kept"});

    // An unreadable file stores nothing and says which file.
    QFile bad(db.folder() + "/book.xlsx");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The file has a workbook extension but content that cannot be read; the error must name the
    // file, and the stock stays unchanged.
    bad.write("PK\x03\x04 not a workbook");
    bad.close();
    try {
        workbookimport::importFile(db.main(), bad.fileName(), cards::importStockRow);
        QFAIL("an unreadable file was imported");
    } catch (const workbookimport::Error &e) {
        QVERIFY2(e.message().contains("book.xlsx"), qPrintable(e.message()));
    }
    QCOMPARE(stockRows(db.main()), QStringList{"K0=kept"});
}

void TestCards::emptyStockLeavesCards()
{
    EXAMDESK_FRESH_DATABASES(db);
    cards::addStockRow(db.main(), "K1", "S1");
    issue(db.main(), card("K1", "S1", "张三"));
    // Emptying the stock leaves issued cards in place, and the stock lookup with empty text then
    // finds nothing.
    cards::emptyStock(db.main());
    QVERIFY(stockRows(db.main()).isEmpty());
    QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb"), 1.0);
    QCOMPARE(cards::lookupStock(*db.data(), ""), 0);
}

void TestCards::cardSearch_data()
{
    QTest::addColumn<QString>("nameOrPhone");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("numbers");
    // Cards: 100/A2 and 200/A2, 300/A1, K4/B1, with 200 disabled. Listing all sorts by serial (A1,
    // A2, B1) and then by name within A2. The state "所有" lists the disabled card, and so does an
    // empty state, as the name and phone rows show.
    QTest::newRow("all, by serial then name") << ""
                                              << ""
                                              << "所有" << QStringList{"300", "200", "100", "K4"};
    QTest::newRow("part of a name") << "小"
                                    << ""
                                    << "" << QStringList{"200", "100"};
    QTest::newRow("part of a phone") << "5555"
                                     << ""
                                     << "" << QStringList{"200"};
    QTest::newRow("number prefix") << ""
                                   << "10"
                                   << "" << QStringList{"100"};
    // The number field also matches serials by prefix: "A" finds the three A serials.
    QTest::newRow("serial prefix") << ""
                                   << "A"
                                   << "" << QStringList{"300", "200", "100"};
    QTest::newRow("number inside is not a prefix") << ""
                                                   << "00"
                                                   << "" << QStringList{};
    QTest::newRow("letters in any case") << ""
                                         << "k"
                                         << "" << QStringList{"K4"};
    // Both filters must hold: the name part matches 100 and 200, and only 200 has a number
    // starting with "2".
    QTest::newRow("both fields") << "小"
                                 << "2"
                                 << "" << QStringList{"200"};
    QTest::newRow("disabled only") << ""
                                   << ""
                                   << "禁用" << QStringList{"200"};
    QTest::newRow("normal only") << ""
                                 << ""
                                 << "正常" << QStringList{"300", "100", "K4"};
}

void TestCards::cardSearch()
{
    QFETCH(QString, nameOrPhone);
    QFETCH(QString, number);
    QFETCH(QString, state);
    QFETCH(QStringList, numbers);
    EXAMDESK_FRESH_DATABASES(db);
    issue(db.main(), card("100", "A2", "王小明", "13800000001"));
    issue(db.main(), card("200", "A2", "李小红", "13955551234"));
    issue(db.main(), card("300", "A1", "赵六", "0532-8888"));
    issue(db.main(), card("K4", "B1", "钱七", ""));
    // Disabling 200 after issuing gives the state filters one disabled card and three normal ones.
    cards::setCardState(db.main(), "200", cards::StateDisabled);
    cards::queryCards(*db.data(), nameOrPhone, number, state);
    QCOMPARE(column(db.data()->qbkcx, "tjkh"), numbers);
}

void TestCards::issueRefusals_data()
{
    QTest::addColumn<cards::CardFields>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The last column is the field the form focuses; a number that is already issued names no
    // field.
    QTest::newRow("no number") << card("", "S", "a") << "体检卡号不能为空！"
                               << "tjkh";
    QTest::newRow("no serial") << card("9", "", "a") << "卡编号不能为空！"
                               << "kbh";
    QTest::newRow("no date") << card("9", "S", "a", "", "") << "办卡日期不能为空！"
                             << "bkrq";
    QTest::newRow("bad date") << card("9", "S", "a", "", "2024-13-01") << "“2024-13-01”不是有效的日期！"
                              << "bkrq";
    QTest::newRow("number issued") << card("100", "S", "a") << "存在相同的体检卡号！"
                                   << "";
}

void TestCards::issueRefusals()
{
    QFETCH(cards::CardFields, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    EXAMDESK_FRESH_DATABASES(db);
    // Card 100 exists before each row so that the "number issued" row hits it; the count stays 1
    // after every refusal.
    issue(db.main(), card("100", "A1", "张三"));
    const InputRefused r = refusal([&] { cards::issueCard(db.main(), fields); });
    QCOMPARE(r.message(), message);
    QCOMPARE(r.field(), focus);
    QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb"), 1.0);
}

void TestCards::issueStoresTheFields()
{
    EXAMDESK_FRESH_DATABASES(db);
    // The leading space of the number and the trailing space of the name are stored as typed, a
    // date without leading zeros is accepted, and an empty unit is stored as empty text, not null.
    // The new card gets the normal state and zero money fields, and unitNames then lists the empty
    // unit.
    cards::CardFields c = card(" 100", "A1", "张三 ", "138", "2024-3-5");
    c.sfzh = "370200199001011234";
    c.bzsm = "第一行\n第二行";
    c.dwmc = "";
    issue(db.main(), c);
    QSqlQuery q = sql::exec(db.main(),
                            "select tjkh,kbh,xm,lxdh,bkrq,sfzh,bzsm,dwmc,lb,xb,nl,zczje,zxhje,ye from t_fkb");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), " 100");
    QCOMPARE(q.value(2).toString(), "张三 ");
    QCOMPARE(sql::toDate(q.value(4)), QDate(2024, 3, 5));
    QCOMPARE(q.value(6).toString(), "第一行\n第二行");
    QVERIFY(!q.value(7).isNull());
    QCOMPARE(q.value(7).toString(), "");
    QCOMPARE(q.value(8).toString(), "正常");
    QCOMPARE(q.value(9).toString(), "男");
    QCOMPARE(q.value(10).toString(), "30");
    QCOMPARE(q.value(11).toDouble() + q.value(12).toDouble() + q.value(13).toDouble(), 0.0);
    QCOMPARE(cards::unitNames(db.main()), QStringList{""});
}

void TestCards::secondDeskIssuingTheSameNumberIsRefused()
{
    EXAMDESK_FRESH_DATABASES(db);
    auto other = db.secondDesk();
    QVERIFY(other);
    issue(db.main(), card("100", "A1", "张三"));
    // The other desk counted before the first desk's insert: its insert meets the unique key.
    const InputRefused r = refusal(
        [&] { cards::insertCard(other->main(), card("100", "A9", "李四"), QDate(2024, 3, 6)); });
    QCOMPARE(r.message(), QStringLiteral("存在相同的体检卡号！"));
    QCOMPARE(sql::scalar(db.main(), "select xm from t_fkb where tjkh='100'").toString(), "张三");
    QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb"), 1.0);
}

void TestCards::modifyRefusesAnotherCardsNumber()
{
    EXAMDESK_FRESH_DATABASES(db);
    issue(db.main(), card("100", "A1", "张三"));
    issue(db.main(), card("200", "A2", "李四"));
    const QVariant iid = iidOf(db.main(), "200");
    cards::CardFields shown = card("200", "A2", "李四");

    // Taking card 100's number is refused at the number field, and the card keeps its old name.
    InputRefused r = refusal([&] { cards::modifyCard(*db.data(), iid, shown, card("100", "A2", "李四改")); });
    QCOMPARE(r.message(), QStringLiteral("存在相同的体检卡号！"));
    QCOMPARE(r.field(), QStringLiteral("tjkh"));
    QCOMPARE(sql::scalar(db.main(), "select xm from t_fkb where iid=:iid", {{":iid", iid}}).toString(), "李四");

    // February 30 is refused at the date field.
    r = refusal([&] { cards::modifyCard(*db.data(), iid, shown, card("200", "A2", "李四", "", "2024-02-30")); });
    QCOMPARE(r.field(), QStringLiteral("bkrq"));

    // Its own number, and a new one, are accepted; the state stays.
    cards::setCardState(db.main(), "200", cards::StateDisabled);
    const cards::CardFields dated = card("200", "A2", "李四", "", "2023-12-31");
    QCOMPARE(refusal([&] { cards::modifyCard(*db.data(), iid, shown, dated); }).message(), QString());
    // The first modify stored the dated fields, so they are what the form now shows; passing the
    // older fields would look like a change made elsewhere.
    QCOMPARE(refusal([&] {
                 cards::modifyCard(*db.data(), iid, dated, card("201", "B2", "李四", "139", "2023-12-31"));
             }).message(),
             QString());
    QSqlQuery q = sql::exec(db.main(), "select tjkh,kbh,lxdh,bkrq,lb from t_fkb where iid=:iid", {{":iid", iid}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), "201");
    QCOMPARE(q.value(1).toString(), "B2");
    QCOMPARE(q.value(2).toString(), "139");
    QCOMPARE(sql::toDate(q.value(3)), QDate(2023, 12, 31));
    QCOMPARE(q.value(4).toString(), "禁用");
}

void TestCards::cardWithRecordsKeepsItsNumber_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("a sheet") << "sheet";
    QTest::newRow("a recharge") << "recharge";
    QTest::newRow("none") << "";
}

// The records keep the number they were written with, and their money goes back to the
// card carrying it: the card keeps it, while its other fields may change.
void TestCards::cardWithRecordsKeepsItsNumber()
{
    QFETCH(QString, record);
    EXAMDESK_FRESH_DATABASES(db);
    issue(db.main(), card("K1", "A1", "张三"));
    addRecord(db.main(), record, "K1");
    const QVariant iid = iidOf(db.main(), "K1");
    const cards::CardFields shown = card("K1", "A1", "张三");

    // With a record on K1, renumbering to K9 is refused at the number field, and the serial stays
    // A1: nothing of the modify is written.
    const InputRefused r = refusal([&] { cards::modifyCard(*db.data(), iid, shown, card("K9", "A9", "张三")); });
    if (record.isEmpty()) {
        QCOMPARE(r.message(), QString());
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select tjkh from t_fkb where iid=:i", {{":i", iid}})), "K9");
        return;
    }
    QCOMPARE(r.message(), QStringLiteral("体检卡“K1”已有体检单或充值记录，这些记录记在这个卡号上，卡号不能修改！"
                                         "请把卡号改回“K1”再保存其他资料；要用别的卡号，请另办一张新卡。"));
    QCOMPARE(r.field(), QStringLiteral("tjkh"));
    QCOMPARE(sql::toText(sql::scalar(db.main(), "select kbh from t_fkb where iid=:i", {{":i", iid}})), "A1");

    // Keeping the number while changing serial, name and phone is accepted.
    QCOMPARE(refusal([&] { cards::modifyCard(*db.data(), iid, shown, card("K1", "A9", "张三丰", "138")); }).message(),
             QString());
    QSqlQuery q = sql::exec(db.main(), "select tjkh, kbh, xm, lxdh from t_fkb where iid=:i", {{":i", iid}});
    QVERIFY(q.next());
    QCOMPARE(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}),
             QStringList({"K1", "A9", "张三丰", "138"}));
}

void TestCards::numberCarriedByRecordsGoesToNoOtherCard_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("a sheet") << "sheet";
    QTest::newRow("a recharge") << "recharge";
}

// A card renumbered before numbers with records were kept left its records under the old
// number K1: K1 is given neither to a new card nor to another card, nor to that card again
// (nothing tells the records' card apart from another one).
void TestCards::numberCarriedByRecordsGoesToNoOtherCard()
{
    QFETCH(QString, record);
    EXAMDESK_FRESH_DATABASES(db);
    issue(db.main(), card("K1", "A1", "张三"));
    addRecord(db.main(), record, "K1");
    // The direct update leaves the records under K1 with no card carrying K1.
    sql::exec(db.main(), "update t_fkb set tjkh='K9' where tjkh='K1'");
    issue(db.main(), card("K2", "A2", "李四"));
    const QString message = QStringLiteral("卡号“K1”已有体检单或充值记录，这些记录属于原来用这个卡号的体检卡，"
                                           "这个卡号不能再给其他体检卡使用！请换一个卡号。");

    InputRefused r = refusal([&] { cards::issueCard(db.main(), card("K1", "A1", "王五")); });
    QCOMPARE(r.message(), message);
    QCOMPARE(r.field(), QStringLiteral("tjkh"));
    // K1 is refused both to the unrelated card K2 and to the card renamed to K9. The shown fields
    // match what is stored, so only the number rule can refuse.
    for (const char *number : {"K2", "K9"}) {
        const QString tjkh = QString::fromLatin1(number);
        const cards::CardFields shown = card(tjkh, tjkh == "K2" ? "A2" : "A1", tjkh == "K2" ? "李四" : "张三");
        cards::CardFields typed = shown;
        typed.tjkh = "K1";
        r = refusal([&] { cards::modifyCard(*db.data(), iidOf(db.main(), tjkh), shown, typed); });
        QCOMPARE(r.message(), message);
        QCOMPARE(r.field(), QStringLiteral("tjkh"));
    }
    // No card took K1, and no card was added.
    QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb where tjkh='K1'"), 0.0);
    QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb"), 2.0);
}

void TestCards::modifyRefusedWhenTheCardChangedSinceShown_data()
{
    QTest::addColumn<QString>("meanwhile");
    // Each row is a change by a second desk between showing the card and saving it: the phone, the
    // number, the date set to null, or the card deleted.
    QTest::newRow("phone changed") << "update t_fkb set lxdh='137' where tjkh='K1'";
    QTest::newRow("number changed") << "update t_fkb set tjkh='K3' where tjkh='K1'";
    QTest::newRow("issue date changed") << "update t_fkb set bkrq=null where tjkh='K1'";
    QTest::newRow("gone") << "delete from t_fkb where tjkh='K1'";
}

// The modify form was filled from the list before another desk changed the card: the form
// would write the other desk's change back.
void TestCards::modifyRefusedWhenTheCardChangedSinceShown()
{
    QFETCH(QString, meanwhile);
    EXAMDESK_FRESH_DATABASES(db);
    issue(db.main(), card("K1", "A1", "张三", "139"));
    const QVariant iid = iidOf(db.main(), "K1");
    const cards::CardFields shown = card("K1", "A1", "张三", "139");
    auto other = db.secondDesk();
    sql::exec(other->main(), meanwhile);
    // Whether the card still exists decides which ending the message must have: only the "gone"
    // row finds no row.
    QSqlQuery before = sql::exec(db.main(), "select tjkh, xm, lxdh from t_fkb");
    const bool stored = before.next();
    QString message;
    // A changed card throws CardChanged instead of InputRefused. Its message names the shown
    // number K1, even when the other desk renumbered the card to K3.
    try {
        cards::modifyCard(*db.data(), iid, shown, card("K1", "A1", "张三丰", "139"));
        QFAIL("the change was written");
    } catch (const cards::CardChanged &e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("体检卡“K1”")), qPrintable(message));
    QVERIFY2(message.endsWith(stored ? QStringLiteral("已被其他收费台修改，本次修改没有保存！请重新查询后再修改。")
                                     : QStringLiteral("已不存在，本次修改没有保存！请重新查询。")),
             qPrintable(message));
    QSqlQuery after = sql::exec(db.main(), "select tjkh, xm, lxdh from t_fkb");
    // The stored name stays as it was, so the change was not written.
    QCOMPARE(after.next(), stored);
    if (stored)
        QCOMPARE(after.value(1).toString(), QStringLiteral("张三"));
}

void TestCards::disabledCardsAreNotFoundByTheLookups()
{
    EXAMDESK_FRESH_DATABASES(db);
    // The stock lookup by the prefix "1234" leaves the 15-digit row in qdcty, and its number and
    // serial fill the new card.
    cards::addStockRow(db.main(), "123456789012345", "A1");
    QCOMPARE(cards::lookupStock(*db.data(), "1234"), 1);
    cards::CardFields c = card(db.data()->qdcty->text("tjkh"), db.data()->qdcty->text("kbh"), "张三", "13800001111");
    issue(db.main(), c);
    // The balance is set directly to 500 so that the recharge below has a starting amount.
    sql::exec(db.main(), "update t_fkb set zczje=500, ye=500 where tjkh='123456789012345'");
    QCOMPARE(lookupNormalCards(*db.data(), "123456789012345"), 1);

    // The recharge form's entry for this card, adding 100 to the balance of 500 for a result of
    // 600.
    const recharge::Entry topUp{"123456789012345", "A1", "2024-03-06", "张三", "", "500", "100", "600", ""};

    cards::setCardState(db.main(), "123456789012345", cards::StateDisabled);
    // Once disabled, the card is found neither by number, serial, part of the name or part of the
    // phone, nor by empty text, and a recharge is refused with the no-card message.
    for (const char *text : {"123456789012345", "A1", "张", "1111", ""})
        QCOMPARE(lookupNormalCards(*db.data(), QString::fromUtf8(text)), 0);
    QCOMPARE(refusalOf([&] { recharge::save(*db.data(), topUp); }), recharge::noCardMessage());

    // Enabled again, the card is found by part of its phone, qdcty shows the balance of 500, and
    // the recharge brings the stored balance to 600.
    cards::setCardState(db.main(), "123456789012345", cards::StateNormal);
    QCOMPARE(lookupNormalCards(*db.data(), "1111"), 1);
    QCOMPARE(db.data()->qdcty->number("ye"), 500.0);
    QCOMPARE(refusalOf([&] { recharge::save(*db.data(), topUp); }), QString());
    QCOMPARE(sql::number(db.main(), "select ye from t_fkb where tjkh='123456789012345'"), 600.0);
}

QTEST_MAIN(TestCards)
#include "test_cards.moc"
