/*
 * Tests the package functions against fresh databases: composing from the item list, saving,
 * modifying through a working list, searching and removing. Each test builds rows with the
 * packagerows helpers, drives the packages calls on a Tdbhouse, and checks the stored tables
 * through headerPrices, contents, priceListRows and tickedRows. A tick is a Dataset row edit
 * followed by post, so it lands in the table that list was read from. Several tests open a second
 * desk with secondDesk to check that one desk's ticks, saves and deletes neither leak into nor
 * overwrite another's. The failure cases break a table on purpose and expect the stored package to
 * be left as it was.
 */
#include "data/dbhouse.h"
#include "business/packages/packages.h"
#include "packagerows.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/usererror.h"
#include "support/testdb.h"

#include <QtTest>

using namespace packagerows;

namespace {

// Ticks the rows of list whose tjmc is named, storing each tick as the grid does.
void tick(Dataset &list, const QStringList &names)
{
    // Every row is scanned and only named rows change; a name given twice still ticks its row
    // once. If setValue or post throws a refusal, the loop stops and the rows ticked before it
    // stay stored.
    for (int r = 0; r < list.count(); ++r) {
        if (names.contains(list.value(r, "tjmc").toString())) {
            list.setValue(r, "sfxz", true);
            list.post();
        }
    }
}

// Returns tjmc of each row in the list's own order, so a comparison checks order as well as
// membership.
QStringList names(const Dataset &list)
{
    QStringList n;
    for (int r = 0; r < list.count(); ++r)
        n << list.value(r, "tjmc").toString();
    return n;
}

// Prices 30, 45.5 and 100 sum to 175.5, and any two of them give the other totals the tests
// expect, such as 75.5 or 130.
void addThreeItems(const QSqlDatabase &db)
{
    addItem(db, "血常规", 30);
    addItem(db, "胸透", 45.5);
    addItem(db, "彩超", 100);
}

} // namespace

class TestPackages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void composingOffersSingleItemsWithoutTicks()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItem(db.main(), "胸透", 45.5);
        addItem(db.main(), "血常规", 30);
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        // Every stored row is ticked first, so the zero count after startComposing shows that it
        // clears ticks already stored.
        sql::exec(db.main(), "update t_jcxmb set sfxz= :t", {{":t", true}});
        packages::startComposing(*db.data());
        QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 0);
        // The package added above is not in the list: only the two single items are.
        const Dataset &items = *db.data()->qxzxm;
        // Name order is pinyin order: xiong before xue.
        QCOMPARE(names(items), (QStringList{"胸透", "血常规"}));
        // One tick through the list shows up as exactly one ticked row in t_jcxmb.
        tick(*db.data()->qxzxm, {"血常规"});
        QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 1);
    }

    void savedPackageIsPricedAtTheSumOfItsItems()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        packages::startComposing(*db.data());
        tick(*db.data()->qxzxm, {"血常规", "胸透", "彩超"});
        const packages::Package p{"全面套餐", "备注", packages::tickedItems(*db.data()->qxzxm)};
        // 30 + 45.5 + 100 = 175.5.
        QCOMPARE(packages::priceOf(p.items), 175.5);
        // The tests pass true when a new package is composed and false when it is saved from the
        // modify dialog.
        QVERIFY(packages::save(*db.data(), p, true));
        QCOMPARE(headerPrices(db.main(), "全面套餐"), QList<double>{175.5});
        QCOMPARE(contents(db.main(), "全面套餐"), (QStringList{"彩超 100", "胸透 45.5", "血常规 30"}));
        // The price list gets one row for the package, marked as a package and priced at the sum.
        QCOMPARE(priceListRows(db.main(), "全面套餐"), QStringList{"是套餐 175.5"});
        // Saving clears the ticks the dialog stored.
        QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 0);
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select bzsm from t_jcxmb where tjmc='全面套餐'")),
                 QStringLiteral("备注"));

        // A later change of an item's price leaves the package as it was saved.
        sql::exec(db.main(), "update t_jcxmb set je=35 where tjmc='血常规'");
        QCOMPARE(headerPrices(db.main(), "全面套餐"), QList<double>{175.5});
        QCOMPARE(contents(db.main(), "全面套餐").last(), QStringLiteral("血常规 30"));
    }

    // The name being saved over belongs either to a package or to a single item.
    void savingUnderAnExistingNameReplacesItsRows_data()
    {
        QTest::addColumn<bool>("existingIsPackage");
        QTest::newRow("a package") << true;
        QTest::newRow("a single item") << false;
    }

    void savingUnderAnExistingNameReplacesItsRows()
    {
        QFETCH(bool, existingIsPackage);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        if (existingIsPackage)
            addPackage(db.main(), "心电图", 200, {{"血常规", 30}, {"彩超", 100}});
        else
            addItem(db.main(), "心电图", 20);
        // In both cases the old rows under the name go: one header at 45.5, one content row, and
        // one price-list row marked as a package, with the single item's own row replaced.
        QVERIFY(packages::save(*db.data(), {"心电图", "", {{"胸透", 45.5}}}, false));
        QCOMPARE(headerPrices(db.main(), "心电图"), QList<double>{45.5});
        QCOMPARE(contents(db.main(), "心电图"), QStringList{"胸透 45.5"});
        QCOMPARE(priceListRows(db.main(), "心电图"), QStringList{"是套餐 45.5"});
    }

    // With neither a name nor an item the name message is given, so the name is checked before the
    // items.
    void refusedPackageWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "" << true << QStringLiteral("套餐名称不能为空！");
        QTest::newRow("no item") << "套餐" << false << QStringLiteral("至少要选择一条记录，才能保存！");
        QTest::newRow("neither") << "" << false << QStringLiteral("套餐名称不能为空！");
    }

    void refusedPackageWritesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, withItem);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        packages::Package p{name, "", {}};
        if (withItem)
            p.items << packages::Item{"血常规", 30};
        // refusal gives the message, and save returns false for the same package.
        QCOMPARE(packages::refusal(p), message);
        QVERIFY(!packages::save(*db.data(), p, true));
        // No table gained a row.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_tchzb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_tcmxb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_jcxmb"), 0.0);
    }

    void nameIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks around") << " 全面套餐 ";
        QTest::newRow("blanks only") << "  \t";
    }

    // The name is kept untrimmed, and a name of blanks only is not refused as empty: the save
    // succeeds.
    void nameIsStoredAsTyped()
    {
        QFETCH(QString, name);
        EXAMDESK_FRESH_DATABASES(db);
        QVERIFY(packages::save(*db.data(), {name, "", {{"血常规", 30}}}, true));
        QCOMPARE(headerPrices(db.main(), name), QList<double>{30});
        // Saved again from the modify dialog, which shows the stored name: still one package.
        QVERIFY(packages::save(*db.data(), {name, "", {{"胸透", 45.5}}}, false));
        QCOMPARE(headerPrices(db.main(), name), QList<double>{45.5});
        QCOMPARE(contents(db.main(), name), QStringList{"胸透 45.5"});
        QCOMPARE(priceListRows(db.main(), name), QStringList{"是套餐 45.5"});
        // The second save under the same untrimmed name replaced the first, leaving one header and
        // one price-list row.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_tchzb"), 1.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_jcxmb"), 1.0);
    }

    void failedSaveLeavesTheStoredPackageWhole()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addPackage(db.main(), "入职套餐", 30, {{"血常规", 30}});
        // The price list's row cannot be written: the save stops after the items and header.
        QSqlQuery drop(db.main());
        // With t_jcxmb gone, the price-list write fails after the items and header are written.
        QVERIFY(drop.exec("drop table t_jcxmb"));
        QVERIFY_THROWS_EXCEPTION(sql::Error,
                                 packages::save(*db.data(), {"入职套餐", "", {{"胸透", 45.5}, {"彩超", 100}}}, true));
        // The old contents and header are still there, so the earlier writes of the failed save
        // were undone.
        QCOMPARE(contents(db.main(), "入职套餐"), QStringList{"血常规 30"});
        QCOMPARE(headerPrices(db.main(), "入职套餐"), QList<double>{30});
    }

    void concurrentComposingSavesOnlyTheDesksOwnTicks()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        // A second desk on the same databases, with its own lists.
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        packages::startComposing(*db.data());
        tick(*db.data()->qxzxm, {"血常规", "胸透"});
        // The other desk opens its dialog (clearing every stored tick) and ticks another item.
        packages::startComposing(*other);
        tick(*other->qxzxm, {"彩超"});
        // This desk still saves its own two ticks (30 + 45.5 = 75.5), although the other desk's
        // startComposing cleared the stored ticks.
        QVERIFY(packages::save(*db.data(), {"甲", "", packages::tickedItems(*db.data()->qxzxm)}, true));
        QCOMPARE(contents(db.main(), "甲"), (QStringList{"胸透 45.5", "血常规 30"}));
        QCOMPARE(headerPrices(db.main(), "甲"), QList<double>{75.5});
        // The other desk's save takes only its own tick, 彩超.
        QVERIFY(packages::save(*other, {"乙", "", packages::tickedItems(*other->qxzxm)}, true));
        QCOMPARE(contents(db.main(), "乙"), QStringList{"彩超 100"});
        QCOMPARE(priceListRows(db.main(), "乙"), QStringList{"是套餐 100"});
    }

    void listAfterASaveShowsNoTicksOfOtherDesks()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        packages::startComposing(*db.data());
        packages::startComposing(*other);
        tick(*db.data()->qxzxm, {"血常规"});
        // The other desk waits only briefly for a lock.
        QSqlQuery wait(other->main());
        // A short lock timeout makes the other desk's tick fail quickly, rather than wait while
        // the save holds the ticks.
        QVERIFY(wait.exec(TestDatabases::requestedEngine() == Dialect::Engine::PostgreSQL
                              ? QStringLiteral("set lock_timeout = 200")
                              : QStringLiteral("pragma busy_timeout = 200")));
        // The other desk ticks an item while this desk reads its list again after the save.
        bool tried = false;
        // The save closes the list to read it again. On the first close only, the other desk tries
        // to tick; tried stops later closes from trying again.
        const QMetaObject::Connection during = connect(db.data()->qxzxm, &Dataset::closed, this, [&] {
            if (tried)
                return;
            tried = true;
            try {
                tick(*other->qxzxm, {"彩超"});
            } catch (const sql::Error &) {
                // Refused while the save holds the ticks; tried again below.
            }
        });
        QVERIFY(packages::save(*db.data(), {"甲", "", packages::tickedItems(*db.data()->qxzxm)}, true));
        disconnect(during);
        // The list was closed during the save, so the other desk's attempt did run.
        QVERIFY(tried);
        // The list read again holds all three items and none ticked, so the other desk's attempt
        // does not show here.
        QCOMPARE(db.data()->qxzxm->count(), 3);
        QVERIFY(packages::tickedItems(*db.data()->qxzxm).isEmpty());
        // Once the save is done, the other desk's tick is stored.
        tick(*other->qxzxm, {"彩超"});
        QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 1);
        // This desk's list is not read again, so it still shows no tick.
        QVERIFY(packages::tickedItems(*db.data()->qxzxm).isEmpty());
    }

    void workingListTicksTheItemsThePackageHolds()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        // 尿常规 was renamed since the package was composed: it is no longer ticked.
        addPackage(db.main(), "入职套餐", 75, {{"血常规", 30}, {"尿常规", 45}});
        addPackage(db.main(), "其他", 100, {{"彩超", 100}});
        // A leftover row in the local working table that fillWorkingList should clear.
        sql::exec(db.local(), "insert into t_jcxmlsb (tjmc, je, lb, sfxz) values ('旧行', 1, '非套餐', 1)");
        packages::fillWorkingList(*db.data(), "入职套餐");
        packages::openWorkingList(*db.data());
        const Dataset &list = *db.data()->qxzxmbd;
        // Only the three current items are listed: the leftover row and the renamed 尿常规 are gone,
        // and 彩超 from the other package is listed but not ticked.
        QCOMPARE(names(list), (QStringList{"彩超", "胸透", "血常规"}));
        // No item is listed twice.
        QCOMPARE(names(list).size(), list.count());
        const QList<packages::Item> ticked = packages::tickedItems(list);
        QCOMPARE(ticked.size(), 1);
        QCOMPARE(ticked.first().name, QStringLiteral("血常规"));
        // The first row, 彩超, has a null bzsm and the lb value 非套餐.
        QVERIFY(list.value(0, "bzsm").isNull());
        QCOMPARE(list.value(0, "lb").toString(), QStringLiteral("非套餐"));
    }

    void modifiedPackageKeepsItsTicksAndDropsStaleItems()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        addPackage(db.main(), "入职套餐", 75, {{"血常规", 25}, {"尿常规", 50}});
        packages::fillWorkingList(*db.data(), "入职套餐");
        packages::openWorkingList(*db.data());
        tick(*db.data()->qxzxmbd, {"彩超"});
        // Two local ticks: 血常规 from the package and 彩超 just ticked; 尿常规 is not in the list.
        QCOMPARE(tickedRows(db.local(), "t_jcxmlsb"), 2);
        QVERIFY(packages::save(*db.data(), {"入职套餐", "", packages::tickedItems(*db.data()->qxzxmbd)}, false));
        // Saved at today's item prices, and priced at their sum rather than the old price.
        QCOMPARE(contents(db.main(), "入职套餐"), (QStringList{"彩超 100", "血常规 30"}));
        // 100 + 30 = 130, not the package's old price of 75.
        QCOMPARE(headerPrices(db.main(), "入职套餐"), QList<double>{130});
        QCOMPARE(priceListRows(db.main(), "入职套餐"), QStringList{"是套餐 130"});
        // clearWorkingTicks clears the stored local ticks, and the list shows none either.
        packages::clearWorkingTicks(*db.data());
        QCOMPARE(tickedRows(db.local(), "t_jcxmlsb"), 0);
        QVERIFY(packages::tickedItems(*db.data()->qxzxmbd).isEmpty());
    }

    void renamedPackageIsSavedBesideTheOldOne()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        addPackage(db.main(), "旧套餐", 30, {{"血常规", 30}});
        // Saving with false under a new name adds a package and leaves the old one whole.
        QVERIFY(packages::save(*db.data(), {"新套餐", "", {{"血常规", 30}}}, false));
        QCOMPARE(headerPrices(db.main(), "旧套餐"), QList<double>{30});
        QCOMPARE(priceListRows(db.main(), "旧套餐"), QStringList{"是套餐 30"});
        QCOMPARE(headerPrices(db.main(), "新套餐"), QList<double>{30});
    }

    void removeDeletesThePackageFromAllThreeTables()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        addPackage(db.main(), "其他", 100, {{"彩超", 100}});
        // A single item given the package's name later is not the package's row.
        addItem(db.main(), "入职套餐", 12);
        // A row in t_xhmxb naming the package is left alone: its count stays 1.
        sql::exec(db.main(), "insert into t_xhmxb (djh, xmmc, sl, dj, je) values ('D1', '入职套餐', 1, 75.5, 75.5)");
        const QVariant iid = sql::scalar(db.main(), "select iid from t_tchzb where tcmc='入职套餐'");
        packages::remove(*db.data(), iid, "入职套餐");
        QVERIFY(headerPrices(db.main(), "入职套餐").isEmpty());
        QVERIFY(contents(db.main(), "入职套餐").isEmpty());
        // Only the single item's price-list row is left under the name.
        QCOMPARE(priceListRows(db.main(), "入职套餐"), QStringList{"非套餐 12"});
        QCOMPARE(contents(db.main(), "其他"), QStringList{"彩超 100"});
        QCOMPARE(priceListRows(db.main(), "其他"), QStringList{"是套餐 100"});
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 1.0);
    }

    void failedRemoveKeepsThePackageWhole()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        const QVariant iid = sql::scalar(db.main(), "select iid from t_tchzb where tcmc='入职套餐'");
        // The price-list row cannot be deleted: the header and the items deleted before it come back.
        QSqlQuery rename(db.main());
        // With lb renamed, deleting the price-list row fails after the header and items are
        // deleted.
        QVERIFY(rename.exec("alter table t_jcxmb rename column lb to lb_old"));
        QVERIFY_THROWS_EXCEPTION(sql::Error, packages::remove(*db.data(), iid, "入职套餐"));
        // The column is renamed back before the checks, since priceListRows reads lb.
        QVERIFY(rename.exec("alter table t_jcxmb rename column lb_old to lb"));
        QCOMPARE(headerPrices(db.main(), "入职套餐"), QList<double>{75.5});
        QCOMPARE(contents(db.main(), "入职套餐"), (QStringList{"血常规 30", "胸透 45.5"}));
        QCOMPARE(priceListRows(db.main(), "入职套餐"), QStringList{"是套餐 75.5"});
    }

    void searchMatchesAnyPartOfTheName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // An empty text lists every package, a lowercase text finds an uppercase name, and an
        // underscore in the text matches any one character. The expected lists are in the order
        // search gives them.
        QTest::newRow("empty") << "" << QStringList{"入职套餐", "体检套餐A", "综合体检VIP"};
        QTest::newRow("middle") << "检" << QStringList{"体检套餐A", "综合体检VIP"};
        QTest::newRow("letter case") << "vip" << QStringList{"综合体检VIP"};
        QTest::newRow("wildcard as typed") << "入_套" << QStringList{"入职套餐"};
        QTest::newRow("none") << "无" << QStringList{};
    }

    void searchMatchesAnyPartOfTheName()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        addPackage(db.main(), "体检套餐A", 10, {{"彩超", 10}});
        addPackage(db.main(), "入职套餐", 75.5, {{"血常规", 30}, {"胸透", 45.5}});
        addPackage(db.main(), "综合体检VIP", 5, {});
        packages::search(*db.data(), text);
        QStringList listed;
        for (int r = 0; r < db.data()->qtchz->count(); ++r)
            listed << db.data()->qtchz->value(r, "tcmc").toString();
        QCOMPARE(listed, found);
        // The contents list is open even when nothing is found, and it holds the first found
        // package's items; for 综合体检VIP that is zero.
        QVERIFY(db.data()->qtcmx->isOpen());
        if (!found.isEmpty())
            QCOMPARE(db.data()->qtcmx->count(), int(contents(db.main(), found.first()).size()));
        else
            QVERIFY(db.data()->qtcmx->isEmpty());
    }

    // An item another desk saved again after the list of items was read cannot be ticked.
    void tickOfAnItemSavedElsewhereIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        packages::startComposing(*db.data());
        {
            auto other = db.secondDesk();
            sql::Transaction t(other->main());
            sql::exec(other->main(), "delete from t_jcxmb where tjmc='血常规'");
            addItem(other->main(), "血常规", 35);
            t.commit();
        }
        Dataset &list = *db.data()->qxzxm;
        // 胸透 is unchanged, so its tick goes through.
        tick(list, {"胸透"});
        QString refused;
        try {
            // The tick of the changed row throws InputRefused.
            tick(list, {"血常规"});
        } catch (const InputRefused &e) {
            refused = e.message();
        }
        QCOMPARE(refused,
                 QStringLiteral("收费项目“血常规”已被其他收费台修改或删除，没有勾选！请关闭本窗口后重新新增套餐。"));
        // Only 胸透 is ticked, both in the list and in the table.
        QCOMPARE(packages::tickedItems(list).size(), 1);
        QCOMPARE(packages::tickedItems(list).first().name, QStringLiteral("胸透"));
        QCOMPARE(tickedRows(db.main(), "t_jcxmb"), 1);
    }

    // Desk A modifies or deletes the package its list shows after desk B saved it again or
    // deleted it.
    void writeFromStaleList_data()
    {
        // Each row names what the other desk does in between, whether this desk deletes or
        // modifies, the expected refusal message (empty for none), and the contents of 入职套餐
        // afterwards.
        QTest::addColumn<QString>("meanwhile"); // saved, deleted, nothing
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("after"); // contents of 入职套餐 afterwards

        const QString changed = "体检套餐“入职套餐”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。";
        const QString notDeleted = "体检套餐“入职套餐”已被其他收费台修改或删除，没有删除！请重新查询后再操作。";
        QTest::newRow("modify over a save") << "saved" << false << changed << QStringList{"彩超 100"};
        QTest::newRow("modify of a deleted package") << "deleted" << false << changed << QStringList{};
        QTest::newRow("delete after a save") << "saved" << true << notDeleted << QStringList{"彩超 100"};
        QTest::newRow("delete of a deleted package") << "deleted" << true << notDeleted << QStringList{};
        QTest::newRow("modify, nothing changed") << "nothing" << false << QString() << QStringList{"胸透 45.5"};
        QTest::newRow("delete, nothing changed") << "nothing" << true << QString() << QStringList{};
    }

    void writeFromStaleList()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, deleting);
        QFETCH(QString, refusal);
        QFETCH(QStringList, after);
        EXAMDESK_FRESH_DATABASES(db);
        addThreeItems(db.main());
        addPackage(db.main(), "入职套餐", 30, {{"血常规", 30}});
        // Desk A's list shows the package.
        const packages::Listed shown{sql::scalar(db.main(), "select iid from t_tchzb where tcmc='入职套餐'"),
                                     "入职套餐"};
        {
            auto other = db.secondDesk();
            // The other desk writes from the same shown iid and name before this desk does, so its
            // write is accepted.
            if (meanwhile == "saved")
                QVERIFY(packages::save(*other, {"入职套餐", "", {{"彩超", 100}}}, false, shown));
            else if (meanwhile == "deleted")
                packages::remove(*other, shown.iid, shown.name);
        }
        QString refused;
        try {
            // After the other desk's save or delete, this desk's write from the same shown row is
            // refused with InputRefused; with nothing in between, refused stays empty.
            if (deleting)
                packages::remove(*db.data(), shown.iid, shown.name);
            else
                QVERIFY(packages::save(*db.data(), {"入职套餐", "", {{"胸透", 45.5}}}, false, shown));
        } catch (const InputRefused &e) {
            refused = e.message();
        }
        QCOMPARE(refused, refusal);
        QCOMPARE(contents(db.main(), "入职套餐"), after);
        // Header, contents and price-list row stay together.
        const int headers = headerPrices(db.main(), "入职套餐").size();
        // Header, contents and price-list row are all present or all gone.
        QCOMPARE(headers, after.isEmpty() ? 0 : 1);
        QCOMPARE(priceListRows(db.main(), "入职套餐").size(), headers);
    }
};

QTEST_MAIN(TestPackages)
#include "test_packages.moc"
