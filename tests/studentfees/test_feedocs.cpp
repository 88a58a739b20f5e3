/*
 * Tests feedocs: searching, ticking, paying, editing lines and deleting student fee documents,
 * each on fresh databases filled through feefixture. A search fills qyskhz with headers and qyskcx
 * with the lines of the current document, and the later calls act on those lists. Many slots let a
 * second desk change a document after this desk listed it, and expect the stale action to be
 * refused with nothing written. Others run one action inside another's commit through
 * BeforeCommit, with short lock timeouts, so that the waiting desk fails. After changes, the
 * header totals are compared with feedocs::lineSums.
 */
#include "feefixture.h"

#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "studentfees/feedocs.h"
#include "studentfees/repayments.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QtTest>

using namespace feefixture;

namespace {

// Covers all of March 2024 with the school, grade, class and term filters set to anyEntry, so only
// the date range and what a test sets limit the list.
feedocs::Search wideSearch()
{
    feedocs::Search s;
    s.from = QStringLiteral("2024-03-01");
    s.to = QStringLiteral("2024-03-31");
    s.school = s.grade = s.className = s.term = feedocs::anyEntry();
    return s;
}

// The document numbers of qyskhz in list order, for comparing with an expected order.
QStringList listed(const Tdbhouse &data)
{
    QStringList djhs;
    for (int row = 0; row < data.qyskhz->count(); ++row)
        djhs << data.qyskhz->value(row, QStringLiteral("djh")).toString();
    return djhs;
}

// Five documents: three listed by the wide search, one of another kind, one too old.
void addSearchDocs(const TestDatabases &db)
{
    // Each document starts from a fresh Doc, so it differs from the defaults only in the fields
    // set. D001 is paid (zwsfje 0) with student 1201. D002 owes 50 in class 二班. D003 owes 100 at
    // school 二中 under the name 12号. D004 is of kind 补缴 and ticked. D005 is dated in February and
    // ticked.
    Doc d;
    d.djh = "D001";
    d.drq = QDate(2024, 3, 1);
    d.xsbh = "1201";
    d.zwsfje = 0;
    addDoc(db, d);
    d = Doc();
    d.djh = "D002";
    d.xsbh = "1302";
    d.xsxm = "李四";
    d.zwsfje = 50;
    d.bjmc = "二班";
    addDoc(db, d);
    d = Doc();
    d.djh = "D003";
    d.drq = QDate(2024, 3, 31);
    d.xxmc = "二中";
    d.xsbh = "2201";
    d.xsxm = "12号";
    d.zwsfje = 100;
    addDoc(db, d);
    d = Doc();
    d.djh = "D004";
    d.djlx = "补缴";
    d.sfxz = true;
    addDoc(db, d);
    d = Doc();
    d.djh = "D005";
    d.drq = QDate(2024, 2, 1);
    d.sfxz = true;
    addDoc(db, d);
}

// A repayment of one line of D1, as the arrears screen stores it.
void repay(Tdbhouse &desk, qint64 iid, double amount)
{
    // Repays amount on the single line iid of D1 for 张三, dated 2024-03-15. The amount is passed as
    // money::text, the way the screen's field would hold it.
    repayments::Entry e;
    e.djh = QStringLiteral("D1");
    e.xsxm = QStringLiteral("张三");
    e.hkje = money::text(amount);
    e.djrq = QStringLiteral("2024-03-15");
    repayments::save(desk, e, {iid});
}

// D1 with line A (学费, 100) and line B (书费, 50), nothing received; returns A.
qint64 addTwoLines(const TestDatabases &db)
{
    // Both lines are ticked, and the header's zyhhje and zwsfje of 150 equal the lines' sums.
    Doc d;
    d.djh = "D1";
    d.zyhhje = 150.0;
    d.zwsfje = 150;
    addDoc(db, d);
    const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, 0, true);
    addLine(db, "D1", "书费", 50, 0, 50, 0, true);
    return a;
}

// The line dialog confirmed on the line as it was shown, with only its remark changed, or
// with received typed.
feedocs::LineChange remarkOnly(const feedocs::ShownLine &shown, const QString &received = QString())
{
    // Rebuilds the dialog's texts from shown. yhhje is recomputed as dj - yhje, wsfje as yhhje
    // minus received, and an invalid payment date becomes an empty text. Saving it therefore
    // changes only bzsm unless received is given. shown goes along so that saveLine can check the
    // line has not changed.
    feedocs::LineChange c;
    c.xmmc = sql::toText(shown.xmmc);
    c.dj = money::text(sql::toDouble(shown.dj));
    c.yhje = money::text(sql::toDouble(shown.yhje));
    c.yhhje = money::text(sql::toDouble(shown.dj) - sql::toDouble(shown.yhje));
    c.ysfje = received.isEmpty() ? money::text(sql::toDouble(shown.ysfje)) : received;
    c.wsfje = money::text(c.yhhje.toDouble() - c.ysfje.toDouble());
    const QDate sfrq = sql::toDate(shown.sfrq);
    c.sfrq = sfrq.isValid() ? sfrq.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    c.bzsm = QStringLiteral("改过的备注");
    c.shown = shown;
    return c;
}

// What a desk's try came to.
QString outcome(const std::function<void()> &action)
{
    // Turns an action into a string: done; refused: followed by the InputRefused message; or
    // failed for a database error such as a lock wait given up. Any other exception is not caught.
    try {
        action();
        return QStringLiteral("done");
    } catch (const InputRefused &e) {
        return QStringLiteral("refused: ") + e.message();
    } catch (const sql::Error &) {
        return QStringLiteral("failed");
    }
}

// The line and the document's totals, to see that a refused or failed action wrote nothing.
QString stored(const TestDatabases &db, qint64 iid)
{
    // Joins six line columns and three header columns of D1 with |, so one compare shows whether
    // anything moved.
    QStringList values;
    for (const char *column : {"xmmc", "dj", "yhhje", "ysfje", "wsfje", "bzsm"})
        values << line(db, iid, column).toString();
    for (const char *column : {"zdj", "zysfje", "zwsfje"})
        values << header(db, "D1", column).toString();
    return values.join(QLatin1Char('|'));
}

bool headerIsSumOfLines(const TestDatabases &db, const QString &djh)
{
    // Compares four header totals with lineSums as exact doubles; zyhje is not among them.
    const feedocs::LineSums sums = feedocs::lineSums(db.main(), djh);
    return header(db, djh, "zdj").toDouble() == sums.dj && header(db, djh, "zyhhje").toDouble() == sums.yhhje
           && header(db, djh, "zysfje").toDouble() == sums.ysfje && header(db, djh, "zwsfje").toDouble() == sums.wsfje;
}

} // namespace

// Slot order does not matter, since every slot builds its own data.
class TestFeeDocs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // Each row changes one filter of the wide search. D004 is never listed because of its kind,
    // and D005 never because it is dated in February. An empty upper date sets no bound.
    // 2024-03-10 as upper date includes D001 and D002 dated that day. School 一 matches nothing, so
    // schools are matched whole. Student 12 matches D001 by number 1201 and D003 by name 12号. Paid
    // lists D001, which owes 0.
    void searchFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("date range and kind") << ""
                                             << "" << QStringList{"D001", "D002", "D003"};
        QTest::newRow("no upper date") << "to"
                                       << "" << QStringList{"D001", "D002", "D003"};
        QTest::newRow("upper date inclusive") << "to"
                                              << "2024-03-10" << QStringList{"D001", "D002"};
        QTest::newRow("school") << "school"
                                << "一中" << QStringList{"D001", "D002"};
        QTest::newRow("school not in list") << "school"
                                            << "一" << QStringList{};
        QTest::newRow("class") << "class"
                               << "二班" << QStringList{"D002"};
        QTest::newRow("student number or name prefix") << "student"
                                                       << "12" << QStringList{"D001", "D003"};
        QTest::newRow("paid") << "paid"
                              << "" << QStringList{"D001"};
        QTest::newRow("unpaid") << "unpaid"
                                << "" << QStringList{"D002", "D003"};
    }

    void searchFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        feedocs::Search s = wideSearch();
        if (field == "to")
            s.to = value;
        else if (field == "school")
            s.school = value;
        else if (field == "class")
            s.className = value;
        else if (field == "student")
            s.student = value;
        else if (field == "paid")
            s.state = feedocs::PayState::Paid;
        else if (field == "unpaid")
            s.state = feedocs::PayState::Unpaid;
        feedocs::search(*db.data(), s);
        QCOMPARE(listed(*db.data()), expected);
    }

    // The totals cover the listed documents: zyhhje 300 × 3 = 900, zwsfje 0 + 50 + 100 = 150. Only
    // the lines of the first document, D001's 学费, go into qyskcx. A search that lists nothing
    // returns zero totals and leaves both lists empty.
    void searchTotalsAndFirstDocumentLines()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        addLine(db, "D001", "学费", 100, 0, 100, 0);
        addLine(db, "D002", "书费", 50, 0, 50, 0);
        const feedocs::Totals totals = feedocs::search(*db.data(), wideSearch());
        QCOMPARE(totals.zyhhje, 900.0);
        QCOMPARE(totals.zwsfje, 150.0);
        QCOMPARE(db.data()->qyskcx->count(), 1);
        QCOMPARE(db.data()->qyskcx->text("xmmc"), QStringLiteral("学费"));

        feedocs::Search none = wideSearch();
        none.student = "999";
        const feedocs::Totals empty = feedocs::search(*db.data(), none);
        QCOMPARE(empty.zdj, 0.0);
        QCOMPARE(empty.zwsfje, 0.0);
        QVERIFY(db.data()->qyskhz->isEmpty());
        QVERIFY(db.data()->qyskcx->isEmpty());
    }

    // A search clears the stored header tick of every document in its date range, even D004, which
    // is of another kind and not listed. D005, before March, keeps its tick, and line ticks are
    // left alone.
    void searchClearsHeaderTicksOfRangeOnly()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        const qint64 lineTick = addLine(db, "D004", "学费", 10, 0, 10, 0, true);
        feedocs::Search s = wideSearch();
        s.student = "1201";
        feedocs::search(*db.data(), s);
        QCOMPARE(header(db, "D004", "sfxz").toBool(), false); // other kind, hidden, same range
        QCOMPARE(header(db, "D005", "sfxz").toBool(), true);  // outside the range
        QCOMPARE(line(db, lineTick, "sfxz").toBool(), true);
    }

    // An invalid upper date throws before anything is written, so D004's tick survives.
    void searchWithBadDateChangesNothing()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        feedocs::Search s = wideSearch();
        s.to = "2024-13-01";
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, feedocs::search(*db.data(), s));
        QCOMPARE(header(db, "D004", "sfxz").toBool(), true);
    }

    // Clicking a document ticks every one of its lines in the table and lists them. Lines of other
    // documents are not touched.
    void clickTicksEveryLineOfDocument()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        const qint64 a = addLine(db, "D002", "学费", 100, 0, 100, 0);
        const qint64 b = addLine(db, "D002", "书费", 50, 0, 50, 0);
        const qint64 other = addLine(db, "D001", "学费", 100, 0, 100, 0);
        feedocs::search(*db.data(), wideSearch());
        db.data()->qyskhz->locate("djh", "D002");
        feedocs::documentClicked(*db.data());
        QVERIFY(line(db, a, "sfxz").toBool());
        QVERIFY(line(db, b, "sfxz").toBool());
        QVERIFY(!line(db, other, "sfxz").toBool());
        QCOMPARE(db.data()->qyskcx->count(), 2);
    }

    void selectAllSetsListedDocumentsAndLines_data()
    {
        QTest::addColumn<bool>("state");
        QTest::newRow("tick") << true;
        QTest::newRow("untick") << false;
    }

    // selectAll sets the header ticks of the listed D001 to D003 and the ticks of their lines to
    // state. D005's line, outside the search, keeps the opposite value. The current row goes back
    // to 0, and row 2 shows the new tick without another search.
    void selectAllSetsListedDocumentsAndLines()
    {
        QFETCH(bool, state);
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        const qint64 listedLine = addLine(db, "D003", "学费", 100, 0, 100, 0, !state);
        const qint64 hiddenLine = addLine(db, "D005", "学费", 100, 0, 100, 0, !state);
        feedocs::search(*db.data(), wideSearch());
        feedocs::selectAll(*db.data(), state);
        for (const char *djh : {"D001", "D002", "D003"})
            QCOMPARE(header(db, djh, "sfxz").toBool(), state);
        QCOMPARE(line(db, listedLine, "sfxz").toBool(), state);
        QCOMPARE(line(db, hiddenLine, "sfxz").toBool(), !state);
        QCOMPARE(db.data()->qyskhz->currentRow(), 0);
        QCOMPARE(db.data()->qyskhz->value(2, "sfxz").toBool(), state);
    }

    void lookupListsInPinyinOrder_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("school") << "学校名称";
        QTest::newRow("term") << "学期";
        QTest::newRow("payee") << "payee";
        QTest::newRow("item") << "item";
    }

    // Each list gets 张, 李, 安 and must come back as 安, 李, 张.
    void lookupListsInPinyinOrder()
    {
        // By code point 安 < 张 < 李; by pinyin an < li < zhang.
        QFETCH(QString, list);
        EXAMDESK_FRESH_DATABASES(db);
        const QStringList names = {"张", "李", "安"};
        QStringList found;
        if (list == "payee") {
            // userk is emptied first so that only these names are listed.
            sql::exec(db.main(), "delete from userk");
            int code = 0; // two operators of one name are listed once
            for (const QString &n : names + QStringList{"李"})
                sql::exec(db.main(), "insert into userk (dm, loginuser) values (:dm, :n)",
                          {{":dm", QStringLiteral("u%1").arg(++code)}, {":n", n}});
            found = feedocs::payees(*db.data());
        } else if (list == "item") {
            for (const QString &n : names)
                sql::exec(db.main(),
                          "insert into s_bjsfxmb (xxmc, njmc, bjmc, xmmc) values ('一中', '一年级', '一班', :n)",
                          {{":n", n}});
            found = feedocs::classItems(*db.data(), "一中", "一年级", "一班");
        } else {
            for (const QString &n : names)
                sql::exec(db.main(), "insert into s_fzb (bz, nr) values (:bz, :n)", {{":bz", list}, {":n", n}});
            found = feedocs::lookupList(*db.data(), list);
        }
        QCOMPARE(found, (QStringList{"安", "李", "张"}));
    }

    void headerEditedInPlace_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("amount") << "zysfje"
                                << "12.5" << true;
        QTest::newRow("amount not a number") << "zysfje"
                                             << "12a" << false;
        QTest::newRow("discount") << "zyhje"
                                  << "12.5" << true;
        QTest::newRow("amount of three decimals") << "zysfje"
                                                  << "1.005" << false;
        QTest::newRow("amount of 1e300") << "zyhje"
                                         << "1e300" << false;
        QTest::newRow("amount of eleven digits") << "zwsfje"
                                                 << "99999999999" << false;
        QTest::newRow("received below 0") << "zysfje"
                                          << "-5" << false;
        QTest::newRow("outstanding below 0") << "zwsfje"
                                             << "-5" << false;
        QTest::newRow("discount below 0") << "zyhje"
                                          << "-5" << false;
        QTest::newRow("after discount below 0") << "zyhhje"
                                                << "-5" << false;
        QTest::newRow("after discount") << "zyhhje"
                                        << "12.5" << true;
        QTest::newRow("payment date") << "sfrq"
                                      << "2024-3-2" << true;
        QTest::newRow("payment date not a date") << "sfrq"
                                                 << "2024-02-30" << false;
        QTest::newRow("payment date text") << "sfrq"
                                           << "abc" << false;
        QTest::newRow("payee of 20") << "skr" << QString(20, QChar(u'王')) << true;
        QTest::newRow("payee of 30") << "skr" << QString(30, QChar(u'王')) << false;
    }

    // The row is ticked, one field is typed in the list, and the row is posted. Amounts must be
    // numbers of at most two decimals, not negative and within range. Dates must be real dates. A
    // payee of 20 characters is stored and one of 30 refused. A refusal names the field, begins
    // with its title for the amount columns, and writes nothing, not even the tick posted in the
    // same row.
    void headerEditedInPlace()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        // prepareLists runs before the search, as in every slot that posts typed rows.
        feedocs::prepareLists(*db.data());
        feedocs::search(*db.data(), wideSearch());
        Dataset *list = db.data()->qyskhz;
        const QVariant before = header(db, "D001", field);
        list->setValue(0, "sfxz", true);
        list->setValue(0, field, typed);
        if (stored) {
            list->post();
        } else {
            try {
                list->post();
                QFAIL("stored");
            } catch (const feedocs::Refused &e) {
                // Named by the column's title.
                QCOMPARE(e.field(), field);
                static const QHash<QString, QString> titles = {{"zyhje", "优惠金额(减免)"},
                                                               {"zyhhje", "优惠后金额"},
                                                               {"zysfje", "已收费金额"},
                                                               {"zwsfje", "未收费金额"}};
                if (titles.contains(field))
                    QVERIFY2(e.message().startsWith(titles.value(field)), qPrintable(e.message()));
            }
        }
        QCOMPARE(header(db, "D001", "sfxz").toBool(), stored);
        const QVariant value = header(db, "D001", field);
        if (field == "sfrq")
            QCOMPARE(sql::toDate(value), stored ? QDate(2024, 3, 2) : QDate());
        else if (field == "skr")
            QCOMPARE(value.toString(), stored ? typed : QString());
        else
            QCOMPARE(value.toDouble(), stored ? 12.5 : before.toDouble());
    }

    void headerTypedFromAStaleList_data()
    {
        QTest::addColumn<bool>("withLines");    // D1 has one line of 100, or none
        QTest::addColumn<QString>("meanwhile"); // what another desk did after this desk listed D1
        QTest::addColumn<QVariantMap>("typed"); // what this desk types into D1's row
        QTest::addColumn<QString>("refusal");   // empty: written
        const QVariantMap paid = {{"zysfje", "40"}, {"zwsfje", "60"}};
        const QString changed = QStringLiteral("这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。");
        QTest::newRow("no lines, paid meanwhile, amounts typed") << false << "payment" << paid << changed;
        QTest::newRow("lines, repaid meanwhile, amounts typed") << true << "repayment" << paid << changed;
        QTest::newRow("lines, paid meanwhile, payee typed")
            << true << "payment" << QVariantMap{{"skr", QStringLiteral("李四")}} << changed;
        QTest::newRow("lines, paid meanwhile, payment date typed")
            << true << "payment" << QVariantMap{{"sfrq", QStringLiteral("2024-03-20")}} << changed;
        QTest::newRow("no lines, paid meanwhile, tick")
            << false << "payment" << QVariantMap{{"sfxz", true}} << QString();
        QTest::newRow("lines, payee changed meanwhile, discount typed")
            << true << "payee" << QVariantMap{{"zyhje", "10"}} << QString();
        QTest::newRow("lines, deleted meanwhile, amounts typed")
            << true << "deletion" << paid << QStringLiteral("该单据已被其他站点删除，请重新查询！");
        // One desk alone: the row is written, the lines are not changed.
        QTest::newRow("lines, nothing meanwhile, amounts typed") << true << "" << paid << QString();
        QTest::newRow("no lines, nothing meanwhile, amounts typed") << false << "" << paid << QString();
    }

    // D1 owes 100. This desk lists it, the other desk pays it, repays its line, changes its payee
    // or deletes it, and this desk then posts typed values from its old row. Amounts, payee or
    // date typed over a payment are refused and the row shows its old values again. A tick alone,
    // or a discount when only the payee changed, is written. With nobody else acting, amounts
    // typed into a row with lines are stored although they no longer equal the lines' sums.
    void headerTypedFromAStaleList()
    {
        QFETCH(bool, withLines);
        QFETCH(QString, meanwhile);
        QFETCH(QVariantMap, typed);
        QFETCH(QString, refusal);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "D1";
        d.zyhhje = 100.0;
        d.zwsfje = 100;
        addDoc(db, d);
        const qint64 a = withLines ? addLine(db, "D1", "学费", 100, 0, 100, 0, true) : 0;
        feedocs::prepareLists(*db.data());
        feedocs::search(*db.data(), wideSearch());
        auto other = db.secondDesk();
        if (meanwhile == "payment") {
            feedocs::search(*other, wideSearch());
            // The empty callback means no progress is reported; the other desk pays every document
            // it listed.
            feedocs::payAll(*other, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
        } else if (meanwhile == "repayment") {
            repay(*other, a, 100);
        } else if (meanwhile == "payee") {
            sql::exec(other->main(), "update s_sfhzb set skr='王五'");
        } else if (meanwhile == "deletion") {
            feedocs::search(*other, wideSearch());
            sql::exec(other->main(), "update s_sfhzb set sfxz= :t", {{":t", true}});
            // The other desk's search cleared the ticks, so they are set again and D1 is the one
            // document deleted.
            QCOMPARE(feedocs::deleteTicked(*other), 1);
        }
        QStringList before;
        for (const char *column : {"zyhje", "zysfje", "zwsfje", "skr", "sfrq", "sfxz"})
            before << header(db, "D1", column).toString();

        Dataset *list = db.data()->qyskhz;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            list->setValue(0, it.key(), it.value());
        const QString result = outcome([&] { list->post(); });
        QStringList after;
        for (const char *column : {"zyhje", "zysfje", "zwsfje", "skr", "sfrq", "sfxz"})
            after << header(db, "D1", column).toString();
        if (!refusal.isEmpty()) {
            QCOMPARE(result, QStringLiteral("refused: ") + refusal);
            QCOMPARE(after, before);
            // The row shows again what it showed before the typing.
            QCOMPARE(list->value(0, "zysfje").toDouble(), 0.0);
            QCOMPARE(list->value(0, "zwsfje").toDouble(), 100.0);
        } else {
            QCOMPARE(result, QStringLiteral("done"));
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                if (it.key() == "sfxz")
                    QCOMPARE(header(db, "D1", it.key()).toBool(), it.value().toBool());
                else
                    QCOMPARE(header(db, "D1", it.key()).toDouble(), it.value().toDouble());
            }
        }
        if (meanwhile == "payment" || meanwhile == "repayment") {
            // The other desk's payment stays whole.
            QCOMPARE(header(db, "D1", "zysfje").toDouble(), 100.0);
            QCOMPARE(header(db, "D1", "zwsfje").toDouble(), 0.0);
        }
        if (withLines && meanwhile != "deletion") {
            // The line reads 100 received only when the other desk paid or repaid it. Typing into
            // the header never changes a line.
            QCOMPARE(line(db, a, "ysfje").toDouble(), meanwhile.isEmpty() || meanwhile == "payee" ? 0.0 : 100.0);
            // Amounts typed into a row with lines stand until the next line change.
            const bool typedOverLines = refusal.isEmpty() && typed.contains("zysfje");
            QCOMPARE(headerIsSumOfLines(db, "D1"), !typedOverLines);
        }
    }

    void headerTypedAndAnotherDesksTransactionHeldOpen_data()
    {
        QTest::addColumn<QString>("held");   // the action held inside its transaction, before its commit
        QTest::addColumn<QString>("inside"); // what the other desk tries meanwhile, and again after
        QTest::addColumn<QString>("after");  // what that second try comes to
        QTest::newRow("typed row held, repayment tries") << "typed"
                                                         << "repayment"
                                                         << "done";
        QTest::newRow("repayment held, typed row tries")
            << "repayment"
            << "typed" << QStringLiteral("refused: 这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。");
        QTest::newRow("line edit held, typed row tries")
            << "edit"
            << "typed" << QStringLiteral("refused: 这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。");
    }

    // held runs on one desk while inside is tried on the other during held's commit, while D1 is
    // locked. With 200 ms lock timeouts that try fails. Tried again after the commit, a repayment
    // over the typed header goes through, while a typed row after a repayment or line edit is
    // refused as stale. In every case line A ends fully received and the header equals the lines.
    void headerTypedAndAnotherDesksTransactionHeldOpen()
    {
        QFETCH(QString, held);
        QFETCH(QString, inside);
        QFETCH(QString, after);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "D1";
        d.zyhhje = 100.0;
        d.zwsfje = 100;
        addDoc(db, d);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, 0, true);
        auto other = db.secondDesk();
        QVERIFY(giveUpOnLocks(*db.data()));
        QVERIFY(giveUpOnLocks(*other));
        // This desk listed D1 (nothing received) before either action.
        feedocs::prepareLists(*db.data());
        feedocs::search(*db.data(), wideSearch());
        // The other desk reads line A before anything changes, and its line edit starts from this
        // reading.
        const feedocs::ShownLine shown = shownNow(*other, "D1", a);

        // The typed row is this desk's, repayments and line edits the other's.
        const auto act = [&](const QString &what) {
            return outcome([&] {
                if (what == "typed") {
                    db.data()->qyskhz->setValue(0, "zysfje", "40");
                    db.data()->qyskhz->setValue(0, "zwsfje", "60");
                    db.data()->qyskhz->post();
                } else if (what == "edit") {
                    // The edit sets line A's received amount to 100, with only the remark changed
                    // otherwise.
                    feedocs::saveLine(*other, a, "D1", remarkOnly(shown, QStringLiteral("100")));
                } else {
                    repay(*other, a, 100);
                }
            });
        };
        const HeldOpen run = holdOpen(act, held, inside);
        QCOMPARE(run.held, QStringLiteral("done"));
        QCOMPARE(run.runs, 1);
        // Inside, the other desk waited for the document's lock, gave up and wrote nothing.
        QCOMPARE(run.inside, QStringLiteral("failed"));
        QCOMPARE(act(inside), after);
        // Whoever came first, the payment of the line stands and the header holds its sums.
        QCOMPARE(line(db, a, "ysfje").toDouble(), 100.0);
        QVERIFY(headerIsSumOfLines(db, "D1"));
        QCOMPARE(header(db, "D1", "zysfje").toDouble(), 100.0);
    }

    // A header with 120 received against 100 keeps its zwsfje of -20 when another column, the
    // payee, is posted.
    void anOverpaidDocumentKeepsItsNegativeOutstanding()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "D1";
        d.zyhhje = 100.0;
        d.zwsfje = -20;
        addDoc(db, d);
        sql::exec(db.main(), "update s_sfhzb set zysfje=120");
        feedocs::prepareLists(*db.data());
        feedocs::search(*db.data(), wideSearch());
        db.data()->qyskhz->setValue(0, "skr", QStringLiteral("李四"));
        db.data()->qyskhz->post();
        QCOMPARE(header(db, "D1", "skr").toString(), QStringLiteral("李四"));
        QCOMPARE(header(db, "D1", "zwsfje").toDouble(), -20.0);
        QCOMPARE(header(db, "D1", "zysfje").toDouble(), 120.0);
    }

    void payTickedKeepsWhatWasReceivedBefore()
    {
        // Lines show 150 received once the ticked 50 is paid: the header says so too.
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "T1";
        d.zyhhje = 150.0;
        d.zwsfje = 50;
        d.sfxz = true;
        addDoc(db, d);
        sql::exec(db.main(), "update s_sfhzb set zysfje=100");
        addLine(db, "T1", "学费", 100, 0, 100, 100, false);
        addLine(db, "T1", "书费", 50, 0, 50, 0, true);
        feedocs::Search unpaid = wideSearch();
        feedocs::search(*db.data(), unpaid);
        // The ticks are stored after the search, because a search clears the ticks in its range.
        sql::exec(db.main(), "update s_sfhzb set sfxz=:t", {{":t", true}});
        // Only the ticked 书费 line is paid, 50. The header's received becomes 100 + 50 = 150 from
        // the lines, not 50.
        feedocs::payTicked(*db.data(), {QStringLiteral("王五"), QStringLiteral("2024-03-01")}, {});
        QCOMPARE(header(db, "T1", "zysfje").toDouble(), 150.0);
        QCOMPARE(header(db, "T1", "zwsfje").toDouble(), 0.0);
        unpaid.state = feedocs::PayState::Unpaid;
        feedocs::search(*db.data(), unpaid);
        QCOMPARE(listed(*db.data()), QStringList());
    }

    // D1 has three lines of 100, each paid in full through saveLine by alternating desks. Every
    // change carries the line as that desk just read it. The header ends at 300 received and 0
    // owing.
    void lineEditsOfTwoDesksKeepTheTotals()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "D1";
        addDoc(db, d);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, 0);
        const qint64 b = addLine(db, "D1", "书费", 100, 0, 100, 0);
        const qint64 c = addLine(db, "D1", "杂费", 100, 0, 100, 0);
        auto other = db.secondDesk();
        const auto paid = [](Tdbhouse &desk, qint64 iid, const QString &amount) {
            feedocs::LineChange change;
            change.xmmc = QStringLiteral("学费");
            change.dj = change.yhhje = QStringLiteral("100");
            change.yhje = QStringLiteral("0");
            change.ysfje = amount;
            change.wsfje = QString::number(100 - amount.toDouble());
            change.shown = shownNow(desk, "D1", iid);
            return change;
        };
        feedocs::saveLine(*db.data(), a, "D1", paid(*db.data(), a, "100"));
        feedocs::saveLine(*other, b, "D1", paid(*other, b, "100"));
        feedocs::saveLine(*db.data(), c, "D1", paid(*db.data(), c, "100"));
        QCOMPARE(header(db, "D1", "zysfje").toDouble(), 300.0);
        QCOMPARE(header(db, "D1", "zwsfje").toDouble(), 0.0);

        // A line the other desk deleted, or one of another document, is refused.
        const feedocs::LineChange beforeDeletion = paid(*db.data(), c, "50");
        // The other desk deletes line C, which takes its 100 off the header.
        feedocs::deleteLine(*other, c, "D1", shownNow(*other, "D1", c));
        QCOMPARE(header(db, "D1", "zysfje").toDouble(), 200.0);
        try {
            feedocs::saveLine(*db.data(), c, "D1", beforeDeletion);
            QFAIL("a deleted line was saved");
        } catch (const feedocs::Refused &e) {
            QCOMPARE(e.message(), QStringLiteral("该明细已被其他站点删除，请重新查询！"));
        }
        // Saving line A under document D2 is refused, and so is deleting C with its old shown
        // line.
        QVERIFY_THROWS_EXCEPTION(feedocs::Refused, feedocs::saveLine(*db.data(), a, "D2", paid(*db.data(), a, "50")));
        QVERIFY_THROWS_EXCEPTION(feedocs::Refused, feedocs::deleteLine(*db.data(), c, "D1", beforeDeletion.shown));
        // Neither refusal moved the header or line A.
        QCOMPARE(header(db, "D1", "zysfje").toDouble(), 200.0);
        QCOMPARE(line(db, a, "ysfje").toDouble(), 100.0);
    }

    void aLineChangedMeanwhileIsNotWritten_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what another desk did after the dialog was filled
        QTest::addColumn<bool>("deleting");     // 删除一条记录 instead of the line dialog
        QTest::addColumn<bool>("refused");
        for (bool deleting : {false, true}) {
            const char *how = deleting ? "delete" : "edit";
            QTest::addRow("repayment, %s", how) << "repayment" << deleting << true;
            QTest::addRow("reversal, %s", how) << "reversal" << deleting << true;
            QTest::addRow("counter payment, %s", how) << "payment" << deleting << true;
            QTest::addRow("line edit, %s", how) << "edit" << deleting << true;
            QTest::addRow("tick only, %s", how) << "tick" << deleting << false;
        }
    }

    // This desk fills its dialog for line A. The other desk then repays it, reverses an earlier
    // repayment, pays D1 at the counter, edits the line, or only unticks it. Any change except the
    // tick makes the edit or delete refused with nothing written; the tick alone lets it through.
    // The header stays equal to the lines either way.
    void aLineChangedMeanwhileIsNotWritten()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, deleting);
        QFETCH(bool, refused);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        const qint64 a = addTwoLines(db);
        // For the reversal case, the repayment exists before the dialog is filled, so the other
        // desk has a record to reverse.
        if (meanwhile == "reversal")
            repay(*db.data(), a, 100);
        auto other = db.secondDesk();
        // This desk fills its dialog from its line list.
        const feedocs::ShownLine shown = shownNow(*db.data(), "D1", a);
        if (meanwhile == "repayment") {
            repay(*other, a, 100);
        } else if (meanwhile == "reversal") {
            // x_hkb holds the one repayment record made above.
            QVERIFY(repayments::reverse(*other, sql::scalar(db.main(), "select iid from x_hkb").toLongLong()));
        } else if (meanwhile == "payment") {
            feedocs::search(*other, wideSearch());
            feedocs::payAll(*other, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
        } else if (meanwhile == "edit") {
            feedocs::LineChange c = remarkOnly(shownNow(*other, "D1", a));
            c.bzsm = QStringLiteral("另一台的备注");
            feedocs::saveLine(*other, a, "D1", c);
        } else {
            sql::exec(other->main(), "update s_sfmxb set sfxz= :f where iid= :i", {{":f", false}, {":i", a}});
        }
        const QString before = stored(db, a);

        const QString result = outcome([&] {
            if (deleting)
                feedocs::deleteLine(*db.data(), a, "D1", shown);
            else
                feedocs::saveLine(*db.data(), a, "D1", remarkOnly(shown));
        });
        if (refused) {
            QCOMPARE(result,
                     QStringLiteral("refused: ")
                         + (deleting ? QStringLiteral("这条明细已被其他站点改过，没有删除。请看重新列出的明细后再删。")
                                     : QStringLiteral(
                                         "这条明细已被其他站点改过，本次修改没有保存。请看重新列出的明细后再改。")));
            QCOMPARE(stored(db, a), before);
        } else {
            QCOMPARE(result, QStringLiteral("done"));
            if (deleting)
                QVERIFY(line(db, a, "iid").isNull());
            else
                QCOMPARE(line(db, a, "bzsm").toString(), QStringLiteral("改过的备注"));
        }
        QVERIFY(headerIsSumOfLines(db, "D1"));
        if (meanwhile == "repayment") {
            // The other desk's repayment stays whole: its reversal gives back all it paid.
            const repayments::Reversal r = repayments::reverse(
                *db.data(), sql::scalar(db.main(), "select iid from x_hkb").toLongLong());
            QCOMPARE(r.givenBack, 100.0);
            QCOMPARE(line(db, a, "wsfje").toDouble(), 100.0);
        }
        if (meanwhile == "reversal") // no line reads paid without a record behind it
            QCOMPARE(line(db, a, "ysfje").toDouble(), 0.0);
    }

    void aLineChangeAndAnotherDesksTransactionHeldOpen_data()
    {
        QTest::addColumn<QString>("held");   // the action held inside its transaction, before its commit
        QTest::addColumn<QString>("inside"); // what the other desk tries meanwhile, and again after
        QTest::addColumn<QString>("after");  // what that second try comes to
        QTest::newRow("reversal held, line edit tries")
            << "reversal"
            << "edit"
            << QStringLiteral("refused: 这条明细已被其他站点改过，本次修改没有保存。请看重新列出的明细后再改。");
        QTest::newRow("reversal held, line delete tries")
            << "reversal"
            << "delete" << QStringLiteral("refused: 这条明细已被其他站点改过，没有删除。请看重新列出的明细后再删。");
        QTest::newRow("line edit held, reversal tries") << "edit"
                                                        << "reversal"
                                                        << "done";
        QTest::newRow("line paid by hand held, repayment tries")
            << "paid by hand"
            << "repayment" << QStringLiteral("refused: ") + repayments::changedMessage();
        QTest::newRow("repayment held, line edit tries")
            << "repayment"
            << "edit"
            << QStringLiteral("refused: 这条明细已被其他站点改过，本次修改没有保存。请看重新列出的明细后再改。");
    }

    void aLineChangeAndAnotherDesksTransactionHeldOpen()
    {
        QFETCH(QString, held);
        QFETCH(QString, inside);
        QFETCH(QString, after);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        const qint64 a = addTwoLines(db);
        // Both reversal rows need a repayment of 100 on A before the dialog is read.
        const bool repaidBefore = held == "reversal" || inside == "reversal";
        if (repaidBefore)
            repay(*db.data(), a, 100);
        auto other = db.secondDesk();
        QVERIFY(giveUpOnLocks(*db.data()));
        QVERIFY(giveUpOnLocks(*other));
        // This desk's dialog and list were filled before either action.
        const feedocs::ShownLine shown = shownNow(*db.data(), "D1", a);
        // record is used only by the reversal rows, where the repayment above exists.
        const qint64 record = sql::scalar(db.main(), "select iid from x_hkb").toLongLong();

        // Line actions run on this desk, repayments and reversals on the other.
        const auto act = [&](const QString &what) {
            return outcome([&] {
                if (what == "edit")
                    feedocs::saveLine(*db.data(), a, "D1", remarkOnly(shown));
                else if (what == "paid by hand")
                    feedocs::saveLine(*db.data(), a, "D1", remarkOnly(shown, QStringLiteral("100")));
                else if (what == "delete")
                    feedocs::deleteLine(*db.data(), a, "D1", shown);
                else if (what == "reversal")
                    QVERIFY(repayments::reverse(*other, record));
                else
                    repay(*other, a, 100);
            });
        };
        const HeldOpen run = holdOpen(act, held, inside);
        QCOMPARE(run.held, QStringLiteral("done"));
        QCOMPARE(run.runs, 1);
        // Inside, the other desk waited for the document's lock, gave up and wrote nothing.
        QCOMPARE(run.inside, QStringLiteral("failed"));
        QCOMPARE(act(inside), after);
        QVERIFY(headerIsSumOfLines(db, "D1"));
        const double received = line(db, a, "ysfje").toDouble();
        const int records = int(sql::number(db.main(), "select count(*) from x_hkb"));
        // After a held reversal, A reads 0 received and no record is left. When the reversal runs
        // second, it follows the remark edit that was held, so that edit stands with 0 received.
        if (held == "reversal") {
            QCOMPARE(received, 0.0); // the reversal stands
            QCOMPARE(records, 0);
        } else if (inside == "reversal") {
            QCOMPARE(received, 0.0);
            QCOMPARE(line(db, a, "bzsm").toString(), QStringLiteral("改过的备注"));
        } else {
            // Otherwise A is paid once, by hand or by the held repayment, and only the repayment
            // leaves a record.
            QCOMPARE(received, 100.0);
            QCOMPARE(records, held == "repayment" ? 1 : 0);
        }
    }

    void lineAmountsFollowTheMoneyRules_data()
    {
        QTest::addColumn<double>("storedPrice"); // the line as stored: price = after discount = outstanding
        QTest::addColumn<QString>("field");      // the dialog's field typed into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: written
        QTest::addColumn<QString>("focus");   // the LineChange member
        QTest::newRow("price of 1e300") << 100.0 << "Edit1"
                                        << "1e300"
                                        << "收费标准价“1e300”超出了金额的范围（小于1000000000）！"
                                        << "dj";
        QTest::newRow("price of eleven digits") << 100.0 << "Edit1"
                                                << "99999999999"
                                                << "收费标准价“99999999999”超出了金额的范围（小于1000000000）！"
                                                << "dj";
        QTest::newRow("price just below the limit") << 100.0 << "Edit1"
                                                    << "999999999.99"
                                                    << ""
                                                    << "";
        QTest::newRow("discount of three decimals") << 100.0 << "Edit2"
                                                    << "1.005"
                                                    << "优惠金额“1.005”最多只能有两位小数！"
                                                    << "yhje";
        QTest::newRow("price below 0") << 100.0 << "Edit1"
                                       << "-5"
                                       << "收费标准价不能小于0！"
                                       << "dj";
        QTest::newRow("discount below 0") << 100.0 << "Edit2"
                                          << "-5"
                                          << "优惠金额不能小于0！"
                                          << "yhje";
        QTest::newRow("discount above the price") << 100.0 << "Edit2"
                                                  << "120"
                                                  << "优惠后金额不能小于0！"
                                                  << "yhje";
        QTest::newRow("discount of the whole price") << 100.0 << "Edit2"
                                                     << "100"
                                                     << ""
                                                     << "";
        QTest::newRow("received below 0") << 100.0 << "Edit4"
                                          << "-5"
                                          << "已收款金额不能小于0！"
                                          << "ysfje";
        QTest::newRow("received above the amount") << 100.0 << "Edit4"
                                                   << "120"
                                                   << "未收款金额不能小于0！"
                                                   << "ysfje";
        QTest::newRow("received in cents") << 100.0 << "Edit4"
                                           << "30.3"
                                           << ""
                                           << "";
        QTest::newRow("stored with three decimals, remark only") << 100.005 << ""
                                                                 << ""
                                                                 << ""
                                                                 << "";
        QTest::newRow("stored with three decimals, received typed") << 100.005 << "Edit4"
                                                                    << "50"
                                                                    << ""
                                                                    << "";
        QTest::newRow("stored with three decimals, price retyped") << 100.005 << "Edit1"
                                                                   << "100.006"
                                                                   << "收费标准价“100.006”最多只能有两位小数！"
                                                                   << "dj";
    }

    // Each row types one dialog field over a line stored at storedPrice. The two derived amounts
    // are recomputed as the dialog would, then checkLine and saveLine run. Amounts must be below
    // 1000000000, have at most two decimals and not be negative, and neither the amount after
    // discount nor the outstanding may fall below 0. A refusal names the LineChange member to
    // focus. A line stored as 100.005 may be saved as long as its price is not retyped.
    void lineAmountsFollowTheMoneyRules()
    {
        QFETCH(double, storedPrice);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, focus);
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "D1";
        d.zyhhje = storedPrice;
        d.zwsfje = storedPrice;
        addDoc(db, d);
        const qint64 a = addLine(db, "D1", "学费", storedPrice, 0, storedPrice, 0);
        feedocs::LineChange c = remarkOnly(shownNow(*db.data(), "D1", a));
        // Typed as into the dialog, which computes the other two.
        if (field == "Edit1")
            c.dj = typed;
        else if (field == "Edit2")
            c.yhje = typed;
        else if (field == "Edit4")
            c.ysfje = typed;
        double dj = 0, yhje = 0, ysfje = 0;
        // money::parse must accept every typed text here, even 1e300, so any refusal comes from
        // checkLine.
        QVERIFY(money::parse(c.dj, &dj) && money::parse(c.yhje, &yhje) && money::parse(c.ysfje, &ysfje));
        // For example, a discount of 120 on a price of 100 gives yhhje -20, which checkLine
        // refuses under yhje.
        c.yhhje = money::text(dj - yhje);
        c.wsfje = money::text(c.yhhje.toDouble() - ysfje);
        const QString before = stored(db, a);
        try {
            feedocs::checkLine(c);
            feedocs::saveLine(*db.data(), a, "D1", c);
            QVERIFY2(refusal.isEmpty(), "written");
        } catch (const feedocs::Refused &e) {
            QCOMPARE(e.message(), refusal);
            QCOMPARE(e.field(), focus);
            QCOMPARE(stored(db, a), before);
            return;
        }
        QCOMPARE(line(db, a, "bzsm").toString(), QStringLiteral("改过的备注"));
        // The stored price and received amount are compared with the parsed values.
        QCOMPARE(line(db, a, "dj").toDouble(), dj);
        QCOMPARE(line(db, a, "ysfje").toDouble(), ysfje);
        QVERIFY(headerIsSumOfLines(db, "D1"));
    }

    // P1 has lines of 200 (none received) and 100 (20 received). P2 has a null zyhhje, and P3 has
    // 80.5 and no lines. payAll reports progress once per listed document, 1 to 3 of 3, and pays
    // every line in full. Each header's received comes from its lines, or is its zyhhje when it
    // has none, so P2 ends at 0 received and 0 owing. The date typed as 2024-3-1 is stored as
    // 2024-03-01.
    void payAllPaysEveryListedDocument()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "P1";
        addDoc(db, d);
        d.djh = "P2";
        d.zyhhje = QVariant(); // no amount after discount
        addDoc(db, d);
        d.djh = "P3";
        d.zyhhje = 80.5;
        addDoc(db, d);
        const qint64 l1 = addLine(db, "P1", "学费", 200, 0, 200, 0);
        const qint64 l2 = addLine(db, "P1", "书费", 100, 0, 100, 20);
        feedocs::search(*db.data(), wideSearch());
        QList<QPair<int, int>> steps;
        feedocs::payAll(*db.data(), {QStringLiteral("王五"), QStringLiteral("2024-3-1")},
                        [&](int step, int total) { steps << qMakePair(step, total); });
        QCOMPARE(steps, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(header(db, "P1", "zysfje").toDouble(), 300.0);
        QCOMPARE(header(db, "P2", "zysfje").toDouble(), 0.0);
        QCOMPARE(header(db, "P2", "zwsfje").toDouble(), 0.0);
        QCOMPARE(header(db, "P3", "zysfje").toDouble(), 80.5);
        QCOMPARE(header(db, "P3", "skr").toString(), QStringLiteral("王五"));
        QCOMPARE(sql::toDate(header(db, "P3", "sfrq")), QDate(2024, 3, 1));
        QCOMPARE(line(db, l1, "ysfje").toDouble(), 200.0);
        QCOMPARE(line(db, l2, "ysfje").toDouble(), 100.0);
        QCOMPARE(line(db, l2, "wsfje").toDouble(), 0.0);
        QCOMPARE(sql::toDate(line(db, l2, "sfrq")), QDate(2024, 3, 1));
    }

    void aPaymentFromAStaleListIsRefused_data()
    {
        QTest::addColumn<bool>("tickedOnly");   // 钩选的记录收费 instead of 查询出来的记录全部收费
        QTest::addColumn<QString>("meanwhile"); // what another desk did to P2 after the list was read
        QTest::addColumn<bool>("p2Ticked");     // P2 is ticked as stored (P1 always is)
        QTest::addColumn<bool>("refused");
        for (bool tickedOnly : {false, true}) {
            const char *how = tickedOnly ? "ticked" : "all";
            QTest::addRow("amount changed by hand, %s", how) << tickedOnly << "amount" << true << true;
            QTest::addRow("repaid, %s", how) << tickedOnly << "repayment" << true << true;
            QTest::addRow("deleted, %s", how) << tickedOnly << "deletion" << true << true;
            QTest::addRow("payee changed, %s", how) << tickedOnly << "payee" << true << false;
        }
        QTest::newRow("repaid but not ticked, ticked") << true << "repayment" << false << false;
        QTest::newRow("deleted, listed not ticked, ticked") << true << "deletion" << false << false;
    }

    // P1 and P2 each owe 100 on one line. P1 is ticked in the list, and P2 too when p2Ticked. The
    // other desk then changes P2's amount, repays it, deletes it, or changes its payee. A change
    // to the money or existence of a document the payment covers refuses the whole payment, P1
    // included. A payee change does not. With tickedOnly, an unticked P2 is left out.
    void aPaymentFromAStaleListIsRefused()
    {
        QFETCH(bool, tickedOnly);
        QFETCH(QString, meanwhile);
        QFETCH(bool, p2Ticked);
        QFETCH(bool, refused);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "P1";
        d.zyhhje = 100.0;
        d.zwsfje = 100;
        addDoc(db, d);
        d.djh = "P2";
        addDoc(db, d);
        const qint64 l1 = addLine(db, "P1", "学费", 100, 0, 100, 0, true);
        const qint64 l2 = addLine(db, "P2", "学费", 100, 0, 100, 0, true);
        feedocs::prepareLists(*db.data());
        feedocs::search(*db.data(), wideSearch());
        Dataset *list = db.data()->qyskhz;
        list->setValue(0, "sfxz", true);
        list->post();
        if (p2Ticked) {
            list->setValue(1, "sfxz", true);
            list->post();
        }
        auto other = db.secondDesk();
        if (meanwhile == "amount") {
            sql::exec(other->main(), "update s_sfhzb set zyhhje=90, zwsfje=90 where djh='P2'");
        } else if (meanwhile == "repayment") {
            repayments::Entry e;
            e.djh = QStringLiteral("P2");
            e.xsxm = QStringLiteral("张三");
            e.hkje = QStringLiteral("100");
            e.djrq = QStringLiteral("2024-03-15");
            repayments::save(*other, e, {l2});
        } else if (meanwhile == "deletion") {
            sql::exec(other->main(), "delete from s_sfmxb where djh='P2'");
            sql::exec(other->main(), "delete from s_sfhzb where djh='P2'");
        } else {
            sql::exec(other->main(), "update s_sfhzb set skr='赵六' where djh='P2'");
        }
        // P2's received amount after the other desk's change, which a refused payment, or one that
        // leaves P2 out, must not change.
        const double p2Received = header(db, "P2", "zysfje").toDouble();

        const QString result = outcome([&] {
            const feedocs::Payment payment{QStringLiteral("王五"), QStringLiteral("2024-03-16")};
            if (tickedOnly)
                feedocs::payTicked(*db.data(), payment, {});
            else
                feedocs::payAll(*db.data(), payment, {});
        });
        if (refused) {
            QCOMPARE(result,
                     QStringLiteral("refused: 单据P2已被其他站点改过或删除，本次收费没有保存。请重新查询后再收费。"));
            // Nothing paid, not even the document that did not change.
            QCOMPARE(header(db, "P1", "zysfje").toDouble(), 0.0);
            QCOMPARE(line(db, l1, "ysfje").toDouble(), 0.0);
            QCOMPARE(header(db, "P1", "skr").toString(), QString());
        } else {
            QCOMPARE(result, QStringLiteral("done"));
            QCOMPARE(header(db, "P1", "zysfje").toDouble(), 100.0);
            QCOMPARE(line(db, l1, "ysfje").toDouble(), 100.0);
        }
        if (meanwhile != "deletion")
            QCOMPARE(header(db, "P2", "zysfje").toDouble(), refused || !p2Ticked ? p2Received : 100.0);
    }

    void aPaymentAndAnotherDesksTransactionHeldOpen_data()
    {
        QTest::addColumn<QString>("held");  // held inside its transaction; the other action tries meanwhile
        QTest::addColumn<QString>("after"); // what the other action, tried again, comes to
        QTest::newRow("payment held, repayment tries")
            << "payment" << QStringLiteral("refused: 该单据已被修改，请返回重新查询后再补交！");
        QTest::newRow("repayment held, payment tries")
            << "repayment"
            << QStringLiteral("refused: 单据D1已被其他站点改过或删除，本次收费没有保存。请重新查询后再收费。");
        QTest::newRow("deletion held, payment tries")
            << "deletion"
            << QStringLiteral("refused: 单据D1已被其他站点改过或删除，本次收费没有保存。请重新查询后再收费。");
    }

    // A payment on this desk is set against a repayment or deletion on the other, with one held
    // open during the other's commit. Tried again after the commit, the second action is refused
    // with its own message, and a held deletion leaves no D1. Otherwise the line is paid once. A
    // repayment record exists only when the repayment came first, and the payee is set only when
    // the payment came first.
    void aPaymentAndAnotherDesksTransactionHeldOpen()
    {
        QFETCH(QString, held);
        QFETCH(QString, after);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "D1";
        d.zyhhje = 100.0;
        d.zwsfje = 100;
        addDoc(db, d);
        const qint64 a = addLine(db, "D1", "学费", 100, 0, 100, 0, true);
        auto other = db.secondDesk();
        QVERIFY(giveUpOnLocks(*db.data()));
        QVERIFY(giveUpOnLocks(*other));
        // Both desks listed D1 owing 100 before either action.
        feedocs::search(*db.data(), wideSearch());
        feedocs::search(*other, wideSearch());
        // The ticks are stored after both searches, since each search clears the ticks in its
        // range, and deleteTicked uses them.
        sql::exec(db.main(), "update s_sfhzb set sfxz= :t", {{":t", true}});
        const QString inside = held == "payment" ? "repayment" : "payment";
        // Payments run on this desk, repayments and deletions on the other.
        const auto act = [&](const QString &what) {
            return outcome([&] {
                if (what == "payment")
                    feedocs::payAll(*db.data(), {QStringLiteral("王五"), QStringLiteral("2024-03-16")}, {});
                else if (what == "deletion")
                    QCOMPARE(feedocs::deleteTicked(*other), 1);
                else
                    repay(*other, a, 100);
            });
        };
        const HeldOpen run = holdOpen(act, held, inside);
        QCOMPARE(run.held, QStringLiteral("done"));
        QCOMPARE(run.runs, 1);
        QCOMPARE(run.inside, QStringLiteral("failed"));
        QCOMPARE(act(inside), after);
        if (held == "deletion") {
            QVERIFY(header(db, "D1", "djh").isNull());
            return;
        }
        // Paid once, by whoever came first.
        QCOMPARE(line(db, a, "ysfje").toDouble(), 100.0);
        QVERIFY(headerIsSumOfLines(db, "D1"));
        QCOMPARE(sql::number(db.main(), "select count(*) from x_hkb"), held == "repayment" ? 1.0 : 0.0);
        QCOMPARE(header(db, "D1", "skr").toString(), held == "payment" ? QStringLiteral("王五") : QString());
    }

    // T1 has ticked lines A (100) and B (price 150, 120 after discount) and an unticked C (80). T2
    // has only an unticked line, and T3 is not ticked. payTicked makes three progress steps and
    // pays A and B in full, so T1 receives 220 and owes 300 - 220 = 80. C and its payee stay
    // empty. T2 gets the payee although nothing on it is paid, and T3's line is untouched.
    void payTickedPaysTickedLinesOfTickedDocuments()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "T1";
        d.zyhhje = 300.0;
        addDoc(db, d);
        d.djh = "T2";
        d.zyhhje = 70.0;
        addDoc(db, d);
        d.djh = "T3";
        addDoc(db, d);
        const qint64 a = addLine(db, "T1", "学费", 100, 0, 100, 0, true);
        const qint64 b = addLine(db, "T1", "书费", 150, 0, 120, 0, true);
        const qint64 c = addLine(db, "T1", "餐费", 80, 0, 80, 0, false);
        addLine(db, "T2", "学费", 70, 0, 70, 0, false);
        const qint64 untouched = addLine(db, "T3", "学费", 300, 0, 300, 0, true);
        feedocs::search(*db.data(), wideSearch());
        sql::exec(db.main(), "update s_sfhzb set sfxz=:t where djh in ('T1','T2')", {{":t", true}});
        int steps = 0;
        feedocs::payTicked(*db.data(), {QStringLiteral("王五"), QStringLiteral("2024-03-01")},
                           [&](int, int) { ++steps; });
        QCOMPARE(steps, 3);
        QCOMPARE(line(db, a, "ysfje").toDouble(), 100.0);
        QCOMPARE(line(db, b, "ysfje").toDouble(), 120.0);
        QCOMPARE(line(db, b, "wsfje").toDouble(), 0.0);
        QCOMPARE(line(db, c, "ysfje").toDouble(), 0.0);
        QCOMPARE(line(db, c, "skr").toString(), QString());
        QCOMPARE(header(db, "T1", "zysfje").toDouble(), 220.0);
        QCOMPARE(header(db, "T1", "zwsfje").toDouble(), 80.0);
        QCOMPARE(header(db, "T2", "zysfje").toDouble(), 0.0);
        QCOMPARE(header(db, "T2", "zwsfje").toDouble(), 70.0);
        QCOMPARE(header(db, "T2", "skr").toString(), QStringLiteral("王五"));
        QCOMPARE(header(db, "T3", "skr").toString(), QString());
        QCOMPARE(line(db, untouched, "ysfje").toDouble(), 0.0);
    }

    void payTickedKeepsWhatADocumentWithoutLinesHolds_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<bool>("all"); // 查询出来的记录全部收费 instead of 钩选的记录收费
        QTest::addColumn<double>("receivedAfter");
        QTest::newRow("paid in full, ticked") << 100.0 << false << 100.0;
        QTest::newRow("part paid, ticked") << 40.0 << false << 40.0;
        QTest::newRow("unpaid, ticked") << 0.0 << false << 0.0;
        QTest::newRow("part paid, all") << 40.0 << true << 100.0;
    }

    // A document without lines, paid through ticks, keeps the 100, 40 or 0 its header holds, and
    // only the payee is set. payAll pays it in full instead, from 40 up to 100. zyhhje stays 100
    // in every case.
    void payTickedKeepsWhatADocumentWithoutLinesHolds()
    {
        // The header is the only record of what such a document was paid.
        QFETCH(double, received);
        QFETCH(bool, all);
        QFETCH(double, receivedAfter);
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "N1";
        d.zyhhje = 100.0;
        d.zwsfje = 100 - received;
        d.sfxz = true;
        addDoc(db, d);
        sql::exec(db.main(), "update s_sfhzb set zysfje= :r", {{":r", received}});
        feedocs::search(*db.data(), wideSearch());
        sql::exec(db.main(), "update s_sfhzb set sfxz=:t", {{":t", true}});
        const feedocs::Payment payment{QStringLiteral("王五"), QStringLiteral("2024-03-01")};
        if (all)
            feedocs::payAll(*db.data(), payment, {});
        else
            feedocs::payTicked(*db.data(), payment, {});
        QCOMPARE(header(db, "N1", "zysfje").toDouble(), receivedAfter);
        QCOMPARE(header(db, "N1", "zwsfje").toDouble(), 100 - receivedAfter);
        QCOMPARE(header(db, "N1", "zyhhje").toDouble(), 100.0);
        QCOMPARE(header(db, "N1", "skr").toString(), QStringLiteral("王五"));
    }

    // A date such as 3月1日 is refused by fieldvalue before any document is paid.
    void payWithBadDateWritesNothing()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "P1";
        addDoc(db, d);
        feedocs::search(*db.data(), wideSearch());
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError,
                                 feedocs::payAll(*db.data(), {QStringLiteral("王五"), QStringLiteral("3月1日")}, {}));
        QCOMPARE(header(db, "P1", "zysfje").toDouble(), 0.0);
    }

    void saveLineRecomputesHeader_data()
    {
        QTest::addColumn<bool>("withClass");
        QTest::addColumn<QString>("sfrq");
        QTest::newRow("double click") << false << "2024-03-05";
        QTest::newRow("context menu with class") << true << "2024-03-05";
        QTest::newRow("context menu clears the date") << true << "";
    }

    // E1 has a header payment date of 2024-01-01 and two lines: 学费 (100, discount 20, 30 received)
    // and 书费 (50, 10 received). Saving the first as 住宿费 with 80 after discount, 30 received and 50
    // owing recomputes the header: zdj 150, zyhje 20, zyhhje 130, received 40, owing 90. Only with
    // withClass does the class 三班 go to the line and the header, and the header's date follow the
    // line's, emptied when sfrq is empty.
    void saveLineRecomputesHeader()
    {
        QFETCH(bool, withClass);
        QFETCH(QString, sfrq);
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        sql::exec(db.main(), "update s_sfhzb set sfrq=:d where djh='E1'", {{":d", QDate(2024, 1, 1)}});
        const qint64 edited = addLine(db, "E1", "学费", 100, 20, 90, 30);
        const qint64 other = addLine(db, "E1", "书费", 50, 0, 50, 10);
        feedocs::LineChange change;
        change.xmmc = "住宿费";
        change.dj = "100";
        change.yhje = "20";
        change.yhhje = "80";
        change.ysfje = "30";
        change.wsfje = "50";
        change.sfrq = sfrq;
        change.bzsm = "改";
        change.withClass = withClass;
        change.bjmc = "三班";
        change.shown = shownNow(*db.data(), "E1", edited);
        feedocs::saveLine(*db.data(), edited, "E1", change);
        QCOMPARE(line(db, edited, "xmmc").toString(), QStringLiteral("住宿费"));
        QCOMPARE(line(db, edited, "yhhje").toDouble(), 80.0);
        QCOMPARE(line(db, edited, "wsfje").toDouble(), 50.0);
        QCOMPARE(sql::toDate(line(db, edited, "sfrq")), sfrq.isEmpty() ? QDate() : QDate(2024, 3, 5));
        QCOMPARE(header(db, "E1", "zdj").toDouble(), 150.0);
        QCOMPARE(header(db, "E1", "zyhje").toDouble(), 20.0);
        QCOMPARE(header(db, "E1", "zyhhje").toDouble(), 130.0);
        QCOMPARE(header(db, "E1", "zysfje").toDouble(), 40.0);
        QCOMPARE(header(db, "E1", "zwsfje").toDouble(), 90.0);
        QCOMPARE(line(db, other, "bjmc").toString(), QStringLiteral("一班"));
        QCOMPARE(line(db, edited, "bjmc").toString(), withClass ? QStringLiteral("三班") : QStringLiteral("一班"));
        QCOMPARE(header(db, "E1", "bjmc").toString(), withClass ? QStringLiteral("三班") : QStringLiteral("一班"));
        const QDate headerDate = sql::toDate(header(db, "E1", "sfrq"));
        QCOMPARE(headerDate, !withClass ? QDate(2024, 1, 1) : sfrq.isEmpty() ? QDate() : QDate(2024, 3, 5));
    }

    void saveLineRefusesBadTexts_data()
    {
        QTest::addColumn<QString>("dj");
        QTest::addColumn<QString>("yhje");
        QTest::addColumn<QString>("sfrq");
        QTest::newRow("letter in discount") << "100"
                                            << "1a"
                                            << "";
        QTest::newRow("empty price") << ""
                                     << "0"
                                     << "";
        QTest::newRow("bad date") << "100"
                                  << "0"
                                  << "2024-02-30";
    }

    // A letter in the discount, an empty price or 2024-02-30 makes saveLine throw InputError. The
    // line keeps its name, and the header keeps the zdj of 300 that the Doc default gave it.
    void saveLineRefusesBadTexts()
    {
        QFETCH(QString, dj);
        QFETCH(QString, yhje);
        QFETCH(QString, sfrq);
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        const qint64 iid = addLine(db, "E1", "学费", 100, 0, 100, 0);
        feedocs::LineChange change;
        change.xmmc = "改名";
        change.dj = dj;
        change.yhje = yhje;
        change.yhhje = change.ysfje = change.wsfje = "0";
        change.sfrq = sfrq;
        change.shown = shownNow(*db.data(), "E1", iid);
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, feedocs::saveLine(*db.data(), iid, "E1", change));
        QCOMPARE(line(db, iid, "xmmc").toString(), QStringLiteral("学费"));
        QCOMPARE(header(db, "E1", "zdj").toDouble(), 300.0); // not recomputed
    }

    // Deleting the only line brings all five header totals to 0.
    void deletingLastLineLeavesZeroHeader()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Doc d;
        d.djh = "E1";
        addDoc(db, d);
        const qint64 iid = addLine(db, "E1", "学费", 100, 0, 100, 40);
        feedocs::deleteLine(*db.data(), iid, "E1", shownNow(*db.data(), "E1", iid));
        QVERIFY(line(db, iid, "iid").isNull());
        for (const char *column : {"zdj", "zyhje", "zyhhje", "zysfje", "zwsfje"})
            QCOMPARE(header(db, "E1", column).toDouble(), 0.0);
    }

    // deleteTicked goes by the ticks stored in the table. Right after a search has cleared them it
    // deletes nothing. With D001 and D004 ticked in the table, it deletes only D001, the listed
    // one, together with its lines.
    void deleteTickedDeletesStoredTicksOnly()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        addLine(db, "D001", "学费", 100, 0, 100, 0);
        const qint64 kept = addLine(db, "D002", "学费", 100, 0, 100, 0);
        feedocs::search(*db.data(), wideSearch());
        QCOMPARE(feedocs::deleteTicked(*db.data()), 0);
        sql::exec(db.main(), "update s_sfhzb set sfxz=:t where djh in ('D001','D004')", {{":t", true}});
        QCOMPARE(feedocs::deleteTicked(*db.data()), 1);
        QVERIFY(header(db, "D001", "djh").isNull());
        QCOMPARE(sql::number(db.main(), "select count(*) from s_sfmxb where djh='D001'"), 0.0);
        QVERIFY(!line(db, kept, "iid").isNull());
        QVERIFY(!header(db, "D004", "djh").isNull()); // ticked but not listed
    }

    void aDeletionFromAStaleListIsRefused_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what another desk did to ticked D2 after the list was read
        QTest::addColumn<int>("deleted");       // -1: refused
        QTest::newRow("paid") << "payment" << -1;
        QTest::newRow("deleted") << "deletion" << 1;
        QTest::newRow("payee changed") << "payee" << 2;
    }

    // D1 and D2 are listed and ticked. The other desk then pays both, deletes D2, or changes D2's
    // payee. A payment refuses the whole deletion and names D1. After a deletion one document is
    // left to delete, and after a payee change both are deleted.
    void aDeletionFromAStaleListIsRefused()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, deleted);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        Doc d;
        d.djh = "D1";
        addDoc(db, d);
        d.djh = "D2";
        addDoc(db, d);
        addLine(db, "D2", "学费", 300, 0, 300, 0, true);
        feedocs::search(*db.data(), wideSearch());
        sql::exec(db.main(), "update s_sfhzb set sfxz= :t", {{":t", true}});
        auto other = db.secondDesk();
        if (meanwhile == "payment") {
            feedocs::search(*other, wideSearch());
            feedocs::payAll(*other, {QStringLiteral("王五"), QStringLiteral("2024-03-15")}, {});
            // The other desk's search cleared the ticks, so they are stored again before this desk
            // deletes.
            sql::exec(db.main(), "update s_sfhzb set sfxz= :t", {{":t", true}});
        } else if (meanwhile == "deletion") {
            sql::exec(other->main(), "delete from s_sfmxb where djh='D2'");
            sql::exec(other->main(), "delete from s_sfhzb where djh='D2'");
        } else {
            sql::exec(other->main(), "update s_sfhzb set skr='赵六' where djh='D2'");
        }
        const QString result = outcome([&] { QCOMPARE(feedocs::deleteTicked(*db.data()), deleted); });
        if (deleted < 0) {
            QCOMPARE(result, QStringLiteral("refused: 单据D1已被其他站点改过，本次什么也没有删除。请重新查询后再删。"));
            QVERIFY(!header(db, "D1", "djh").isNull());
            QVERIFY(!header(db, "D2", "djh").isNull());
            // D2 keeps the 300 the other desk paid on it.
            QCOMPARE(header(db, "D2", "zysfje").toDouble(), 300.0);
        } else {
            QCOMPARE(result, QStringLiteral("done"));
            QVERIFY(header(db, "D1", "djh").isNull());
            QVERIFY(header(db, "D2", "djh").isNull());
        }
    }

    void showDocumentAgainFindsRememberedDocument_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("lines");
        QTest::newRow("exact") << "D002"
                               << "D002" << 1;
        QTest::newRow("case ignored prefix") << "d00"
                                             << "D001" << 0;
        QTest::newRow("nothing clicked yet") << ""
                                             << "D001" << 0;
    }

    // After a search, showDocumentAgain moves the list to the remembered number, matched as a
    // prefix without regard to case. d00 and an empty text both land on D001, the first row. The
    // lines shown belong to that document.
    void showDocumentAgainFindsRememberedDocument()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, current);
        QFETCH(int, lines);
        EXAMDESK_FRESH_DATABASES(db);
        addSearchDocs(db);
        addLine(db, "D002", "学费", 100, 0, 100, 0);
        feedocs::search(*db.data(), wideSearch());
        sql::exec(db.main(), "update s_sfhzb set sfxz=:t where djh='D003'", {{":t", true}});
        feedocs::showDocumentAgain(*db.data(), remembered);
        QCOMPARE(db.data()->qyskhz->text("djh"), current);
        QCOMPARE(db.data()->qyskcx->count(), lines);
        // Row 2 shows D003's tick, which was stored after the search, so the list is read again.
        QCOMPARE(db.data()->qyskhz->value(2, "sfxz").toBool(), true); // flags as stored
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFeeDocs)
#include "test_feedocs.moc"
