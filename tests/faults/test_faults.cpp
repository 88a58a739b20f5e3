/*
 * Runs each action from cases() on fresh test databases, first with no failure, counting its
 * writes with sql::faults::writesSeen and checking that it changed something, then once per write
 * k with sql::faults::failWrite(k) set. After each failed pass, attempt must come back told, with
 * a message containing the injected text that initTestCase learned, and snapshots of the main and
 * local databases must equal those taken right after setup. A Case pairs setup and action with
 * counts of leading and trailing writes whose failure may leave the action stored. The helpers in
 * between build the starting rows, some by plain inserts and some through the business functions.
 */
#include "administration/operators.h"
#include "administration/rights.h"
#include "administration/xtcsh.h"
#include "data/dbhouse.h"
#include "data/global.h"
#include "business/cards/cards.h"
#include "business/chargelist/chargelist.h"
#include "business/doctors/doctors.h"
#include "business/examsheet/examsheet.h"
#include "screens/fieldvalue.h"
#include "business/finance/finance.h"
#include "business/items/items.h"
#include "business/packages/packages.h"
#include "business/recharge/recharge.h"
#include "business/examsheet/sheetprint.h"
#include "common/workbookimport.h"
#include "business/examsheet/xzrk.h"
#include "platform/db/sql.h"
#include "snapshot.h"
#include "studentfees/feedocs.h"
#include "studentfees/feeprint.h"
#include "studentfees/repayments.h"
#include "support/refusal.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"
#include "xlwtwriter.h"

#include <QtTest>

#include <functional>

// Every user action that writes more than one statement, failed at each of its writes and
// at its commit in turn: nothing partial may stay in the main database or the local file,
// and the operator must be told.
namespace {

// What an action came to: told is set when it reported a failure (by result or by throwing).
struct Outcome {
    // Set by refused, both when an action returns it and when attempt catches one of the listed
    // exceptions; runCase requires it on every failed write outside the lead and tidy ranges.
    bool told = false;
    // The text shown or thrown; runCase requires it to contain the injected failure's message
    // learned in initTestCase.
    QString message;
};

Outcome done()
{
    return {};
}
Outcome refused(const QString &message)
{
    return {true, message};
}

// One user action under test: setup builds its starting rows, action performs it once and says
// whether it reported a failure. Both are called again on new databases for the clean count and
// for the injected failures, so neither may depend on an earlier run.
struct Case {
    std::function<void(TestDatabases &)> setup;
    std::function<Outcome(TestDatabases &)> action;
    // Writes at the end that tidy up after the commit (scratch lines): a failure there
    // may be passed over, the action being stored.
    int tidyWrites = 0;
    // Writes before the action proper whose failure the screen ignores (posting the grid's
    // current line): the action goes on and is stored.
    int leadWrites = 0;
};

// Turns each exception type an action may use to report a refusal into a told Outcome carrying its
// message; any other exception leaves attempt and is caught in everyWriteFailsWholly, failing the
// row.
Outcome attempt(TestDatabases &db, const Case &c)
{
    try {
        return c.action(db);
    } catch (const sql::Error &e) {
        return refused(e.message());
    } catch (const fieldvalue::InputError &e) {
        return refused(e.message());
    } catch (const workbookimport::Error &e) {
        return refused(e.message());
    } catch (const feeprint::Refused &e) {
        return refused(e.message());
    } catch (const repayments::Refused &e) {
        return refused(e.message());
    } catch (const InputRefused &e) {
        return refused(e.message());
    }
}

// ---- fixtures ----

void addCard(TestDatabases &db, const QString &tjkh, double zczje, double zxhje = 0)
{
    // The ye column is derived as zczje minus zxhje: addCard(db, "K1", 500, 100) stores 400.
    sql::exec(db.main(),
              "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, dwmc, lb, zczje, zxhje, ye, bkrq) "
              "values (:tjkh, :kbh, '张三', '13900000000', '男', '30', '一中', '正常', :zczje, :zxhje, :ye, :bkrq)",
              {{":tjkh", tjkh},
               {":kbh", "S" + tjkh},
               {":zczje", zczje},
               {":zxhje", zxhje},
               {":ye", zczje - zxhje},
               {":bkrq", QDate(2024, 3, 1)}});
}

void fillScratch(TestDatabases &db, const QString &djh)
{
    // The clearing and the inserts go to the local database inside one transaction; the table then
    // holds these two lines, the second worth 2 × 15 = 30, followed by three blank ones from
    // insertBlankLines.
    sql::Transaction t(db.local());
    sql::exec(db.local(), "delete from t_xhmxb");
    sql::exec(db.local(),
              "insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je) "
              "values (:d, '', '', '', '', '血常规', 1, 20, 20)",
              {{":d", djh}});
    sql::exec(db.local(),
              "insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je) "
              "values (:d, '', '', '', '', '尿常规', 2, 15, 30)",
              {{":d", djh}});
    examsheet::insertBlankLines(db.local(), djh, 3);
    t.commit();
}

// Shared by the sheet fixture, the scratch lines and the lookups of the stored sheet's iid, so all
// of them meet the same sheet.
const QString SheetNo = QStringLiteral("TJ24031501000001");

examsheet::Sheet sheet(const QString &deduction)
{
    // Figures follow the fixtures: card balance 500 from addCard, total 50 from the two scratch
    // lines (20 + 30). With deduction "50" the balance after is 450 and the cash 0; with "30" they
    // are 470 and 20.
    examsheet::Sheet s;
    s.date = "2024-03-15";
    s.number = SheetNo;
    s.cardNo = "K1";
    s.serial = "SK1";
    s.name = "张三";
    s.sex = "男";
    s.age = "30";
    s.phone = "13900000000";
    s.unit = "一中";
    s.doctor = "李医生";
    s.total = "50";
    s.balance = "500";
    s.deduction = deduction;
    s.balanceAfter = QString::number(500 - deduction.toDouble());
    s.cash = QString::number(50 - deduction.toDouble());
    s.change = "0";
    return s;
}

Outcome saveSheet(TestDatabases &db, const QString &deduction, bool editing)
{
    // Returns done whenever save returns; a failure reaches the caller only as an exception, which
    // attempt turns into refused.
    examsheet::save(*db.data(), sheet(deduction), editing);
    return done();
}

void storedSheet(TestDatabases &db)
{
    // Same rows as the exam sheet save case, then that save run once, so later cases start with a
    // stored sheet. QVERIFY here returns only from this helper; runCase checks currentTestFailed
    // after setup.
    addCard(db, "K1", 500);
    fillScratch(db, SheetNo);
    QVERIFY(!saveSheet(db, "50", false).told);
}

recharge::Entry rechargeEntry()
{
    recharge::Entry e;
    e.tjkh = "K1";
    e.kbh = "SK1";
    e.czrq = "2024-03-15";
    e.xm = "张三";
    e.lxdh = "13900000000";
    // The three amounts add up, 500 + 200 = 700, and 500 matches the balance addCard gives K1.
    e.kyye = "500";
    e.czje = "200";
    e.kxye = "700";
    return e;
}

qint64 lastIid(TestDatabases &db, const QString &table)
{
    // table comes from the test
    return sql::scalar(db.main(), "select max(iid) from " + table).toLongLong();
}

QString workbook(TestDatabases &db, const QList<QVariantList> &rows)
{
    // Written into the fixture's folder; a writer failure stops the whole test program through
    // qFatal rather than failing one row.
    const QString path = db.folder() + "/import.xls";
    const QString why = xlwtwriter::write(path, rows);
    if (!why.isEmpty())
        qFatal("workbook: %s", qPrintable(why));
    return path;
}

void addItem(TestDatabases &db, const QString &name, double price)
{
    // Inserts straight into the price table with sfxz false; the item save case calls this twice
    // with one name to start from a duplicate.
    sql::exec(db.main(), "insert into t_jcxmb (tjmc, pyzjh, je, lb, bzsm, sfxz) values (:n, 'x', :j, '非套餐', '', :f)",
              {{":n", name}, {":j", price}, {":f", false}});
}

void addPackage(TestDatabases &db)
{
    addItem(db, "血常规", 20);
    addItem(db, "尿常规", 15);
    // Goes through packages::save so the package rows are those the business code writes; its two
    // items are added first at the same prices.
    QVERIFY(packages::save(*db.data(), {"入职套餐", "", {{"血常规", 20}, {"尿常规", 15}}}, false));
}

void addDoctors(TestDatabases &db)
{
    // Two doctors, so deleteAllDoctors has more than one row to remove and addDoctor can meet a
    // name already present.
    for (const char *name : {"李医生", "王医生"})
        sql::exec(db.main(), "insert into jf_ygb (ygxm, lxdh, bzsm) values (:n, '1', '')",
                  {{":n", QString::fromUtf8(name)}});
}

void addOperator(TestDatabases &db)
{
    // Adds the operator through operators::add and grants one menu, so the rights cases start from
    // an existing grantee with one grant.
    operators::add(db.main(), db.data()->dialect(), {"zs", "张三", "05"}, "123");
    rights::grantMenu(db.main(), db.data()->dialect(), rights::grantee(db.main(), "zs"), "m_sjtj");
}

feedocs::Search wideSearch()
{
    feedocs::Search s;
    // The whole of March 2024, covering the date the fee fixtures use, with every other filter set
    // to anyEntry.
    s.from = "2024-03-01";
    s.to = "2024-03-31";
    s.school = s.grade = s.className = s.term = feedocs::anyEntry();
    return s;
}

void addFeeDoc(TestDatabases &db, const QString &djh, bool ticked)
{
    // The header's 300 amounts equal the sum of its two lines below, 200 + 100.
    sql::exec(db.main(),
              "insert into s_sfhzb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, zdj, zyhje, zyhhje, zysfje, "
              "zwsfje, skr, kpr, bzsm, sfxz, djlx) values (:djh, :drq, '2024春', '一中', '一年级', '一班', '1001', "
              "'李四', '', 300, 0, 300, 0, 300, '', 'admin', '', :f, '批量收费')",
              {{":djh", djh}, {":drq", QDate(2024, 3, 10)}, {":f", ticked}});
    // Each line takes the header's sfxz flag, so a ticked document has ticked lines.
    for (const auto &[name, amount] : {std::pair{"学费", 200.0}, std::pair{"书费", 100.0}})
        sql::exec(db.main(),
                  "insert into s_sfmxb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, xmmc, dj, yhje, yhhje, "
                  "ysfje, wsfje, skr, kpr, bzsm, sfxz) values (:djh, :drq, '2024春', '一中', '一年级', '一班', "
                  "'1001', '李四', '', :x, :a, 0, :a, 0, :a, '', 'admin', '', :f)",
                  {{":djh", djh},
                   {":drq", QDate(2024, 3, 10)},
                   {":x", QString::fromUtf8(name)},
                   {":a", amount},
                   {":f", ticked}});
}

// Two documents listed on the fee-document screen; ticked: the operator then ticked both
// documents and their lines (the search itself clears the document ticks).
void listedFeeDocs(TestDatabases &db, bool ticked)
{
    addFeeDoc(db, "D1", ticked);
    addFeeDoc(db, "D2", ticked);
    feedocs::search(*db.data(), wideSearch());
    // The update has no condition, so both D1 and D2 end up ticked after the search.
    if (ticked)
        sql::exec(db.main(), "update s_sfhzb set sfxz=:f", {{":f", true}});
}

QList<qint64> lineIds(TestDatabases &db, const QString &djh)
{
    QList<qint64> ids;
    // Ordered by iid, so first() is the line with the lowest iid.
    QSqlQuery q = sql::exec(db.main(), "select iid from s_sfmxb where djh=:d order by iid", {{":d", djh}});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

repayments::Entry repayment()
{
    // hkje equals zwsfje, 300 each, matching the header addFeeDoc writes for D1.
    repayments::Entry e;
    e.djh = "D1";
    e.xsxm = "李四";
    e.zyhhje = "300";
    e.zysfje = "0";
    e.zwsfje = "300";
    e.lxdh = "";
    e.xsbh = "1001";
    e.zddh = "HK2403150100001";
    e.hkje = "300";
    e.zy = "补交学费";
    e.djrq = "2024-03-15";
    e.skr = "王五";
    return e;
}

QMap<QString, Case> cases()
{
    // Each key names a data row; where a third value is given it is tidyWrites, counted back from
    // the end of the action's writes.
    QMap<QString, Case> c;
    // Exam sheets and the card deduction.
    c["exam sheet save"] = {[](TestDatabases &db) {
                                // Card of 500 and the two scratch lines; the last two writes are
                                // tidying, so failing them may leave the sheet stored.
                                addCard(db, "K1", 500);
                                fillScratch(db, SheetNo);
                            },
                            [](TestDatabases &db) { return saveSheet(db, "50", false); }, 2};
    // Through the screen: "保存体检单" shows the database's refusal; after a save the sheet
    // resets for the next one (a new number, the scratch lines emptied and 50 blank rows).
    c["exam sheet save on its screen"] = {[](TestDatabases &db) {
                                              // Tidying here is 2 + 1 + 50 + 1 = 54 writes; if the
                                              // clean run made 60, passes k = 1 to 6 must each
                                              // leave nothing behind and the loop stops at 7.
                                              addCard(db, "K1", 500);
                                              fillScratch(db, SheetNo);
                                          },
                                          [](TestDatabases &db) {
                                              FakeDesktop desktop;
                                              TFormxzrk form(*db.data());
                                              db.data()->qxhmxbd->open(db.local(),
                                                                       "select * from t_xhmxb order by iid ");
                                              const examsheet::Sheet s = sheet("50");
                                              // Sex, age, phone, unit and doctor from sheet("50")
                                              // are not copied into the form; only date, number,
                                              // card, serial, name and the amounts are.
                                              form.Edit1->setText(s.date);
                                              form.Edit2->setText(s.number);
                                              form.Edit9->setText(s.cardNo);
                                              form.Edit17->setText(s.serial);
                                              form.Edit19->setText(s.name);
                                              form.Edit26->setText(s.total);
                                              form.Edit27->setText(s.balance);
                                              form.Edit28->setText(s.deduction);
                                              form.Edit29->setText(s.balanceAfter);
                                              form.Edit30->setText(s.cash);
                                              form.Edit31->setText(s.change);
                                              form.BitBtn6->click();
                                              // Any error box counts as the report; its text
                                              // becomes the message that must contain the injected
                                              // failure's text.
                                              for (const FakeDesktop::Shown &b : desktop.shown) {
                                                  if (b.kind == desktop::BoxKind::Error)
                                                      return refused(b.text);
                                              }
                                              return done();
                                          },
                                          2 + 1 + 50 + 1};
    c["exam sheet re-save"] = {
        [](TestDatabases &db) {
            storedSheet(db);
            // Opens the stored sheet through prepareEdit before the re-save, failing setup if it
            // returns false; the re-save then deducts 30 instead of 50.
            QVERIFY(chargelist::prepareEdit(*db.data(), examsheet::storedIid(*db.data(), SheetNo), 3));
        },
        [](TestDatabases &db) { return saveSheet(db, "30", true); }, 2};
    // A false return is turned into refused, so it counts as telling the operator.
    c["exam sheet delete"] = {storedSheet, [](TestDatabases &db) {
                                  return chargelist::remove(*db.data(), examsheet::storedIid(*db.data(), SheetNo))
                                             ? done()
                                             : refused("not removed");
                              }};
    c["exam sheet opened for modification"] = {storedSheet, [](TestDatabases &db) {
                                                   return chargelist::prepareEdit(
                                                              *db.data(), examsheet::storedIid(*db.data(), SheetNo), 3)
                                                              ? done()
                                                              : refused("not opened");
                                               }};
    // Only the scratch lines are needed; the fill reads the sheet built by sheet("50") and a fixed
    // time.
    c["print-table fill"] = {[](TestDatabases &db) { fillScratch(db, SheetNo); },
                             [](TestDatabases &db) {
                                 sheetprint::fillPrintTables(*db.data(), sheetprint::readSheet(sheet("50")),
                                                             *db.settings(),
                                                             QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
                                 return done();
                             }};
    // Recharges and card accounts.
    c["recharge"] = {[](TestDatabases &db) { addCard(db, "K1", 500); },
                     [](TestDatabases &db) {
                         recharge::save(*db.data(), rechargeEntry());
                         return done();
                     }};
    c["recharge delete"] = {[](TestDatabases &db) {
                                addCard(db, "K1", 500);
                                // refusalOf must return an empty text, so the case starts with one
                                // stored recharge whose iid lastIid then finds in t_czb.
                                QCOMPARE(refusalOf([&] { recharge::save(*db.data(), rechargeEntry()); }), QString());
                            },
                            [](TestDatabases &db) {
                                return recharge::remove(*db.data(), lastIid(db, "t_czb")) ? done()
                                                                                          : refused("not removed");
                            }};
    c["card total correction"] = {[](TestDatabases &db) { addCard(db, "K1", 500, 100); },
                                  [](TestDatabases &db) {
                                      // shown holds the totals 500 and 100 that addCard stored;
                                      // the corrected totals passed are 600 and 50.
                                      const finance::CardTotals shown{lastIid(db, "t_fkb"), "K1", 500, 100};
                                      return finance::correctTotals(*db.data(), shown, "600", "50")
                                                 ? done()
                                                 : refused("no card");
                                  }};
    // No setup: issuing a card starts from empty tables.
    c["card issue"] = {[](TestDatabases &) {},
                       [](TestDatabases &db) {
                           cards::CardFields f{"K9", "SK9", "王五", "", "139", "30", "男", "2024-03-15", "一中", ""};
                           cards::issueCard(db.main(), f);
                           return done();
                       }};
    c["card modify"] = {[](TestDatabases &db) { addCard(db, "K1", 500); },
                        [](TestDatabases &db) {
                            cards::CardFields f{"K1", "SK1", "张三丰", "", "139", "31", "男", "2024-03-15", "一中", ""};
                            // shown is the card as addCard stored it; f differs from it in name,
                            // phone, age and date.
                            const cards::CardFields shown{"K1", "SK1", "张三",       "",     "13900000000",
                                                          "30", "男",  "2024-03-01", "一中", ""};
                            cards::modifyCard(*db.data(), lastIid(db, "t_fkb"), shown, f);
                            return done();
                        }};
    c["card state change"] = {
        [](TestDatabases &db) { addCard(db, "K1", 500); },
        [](TestDatabases &db) {
            cards::setCardState(db.main(), {lastIid(db, "t_fkb"), "K1", cards::StateNormal}, cards::StateDisabled);
            return done();
        }};
    // An existing row for K1 with another kbh, so the new stock row meets a card number already in
    // t_kwhb.
    c["card stock row"] = {
        [](TestDatabases &db) { sql::exec(db.main(), "insert into t_kwhb (tjkh, kbh) values ('K1', 'old')"); },
        [](TestDatabases &db) {
            cards::addStockRow(db.main(), "K1", "SK1");
            return done();
        }};
    c["card stock import"] = {
        [](TestDatabases &db) { sql::exec(db.main(), "insert into t_kwhb (tjkh, kbh) values ('K1', 'old')"); },
        [](TestDatabases &db) {
            // The first workbook row is the header; K1 is already stocked from setup.
            const QString path = workbook(db, {{"卡号", "编号"}, {"K1", "SK1"}, {"K2", "SK2"}, {"K3", "SK3"}});
            workbookimport::importFile(db.main(), path, cards::importStockRow);
            return done();
        }};
    // The price list, packages and doctors.
    c["item save"] = {[](TestDatabases &db) {
                          addItem(db, "血常规", 20);
                          addItem(db, "血常规", 22);
                      },
                      [](TestDatabases &db) {
                          // Two rows already carry the saved name, so the clean run must store
                          // despite the duplicate for the case to pass.
                          const items::SaveResult r = items::saveItem(db.main(), "血常规", "xcg", "25");
                          return r.stored() ? done() : refused(r.refusal);
                      }};
    c["items deleted together"] = {[](TestDatabases &db) {
                                       addItem(db, "血常规", 20);
                                       addItem(db, "尿常规", 15);
                                   },
                                   [](TestDatabases &db) {
                                       items::deleteAllSingleItems(db.main());
                                       return done();
                                   }};
    c["item import"] = {
        [](TestDatabases &db) { addItem(db, "血常规", 20); },
        [](TestDatabases &db) {
            // One of the three imported names already exists at another price.
            const QString path = workbook(db, {{"名称", "单价"}, {"血常规", 25.0}, {"尿常规", 15.0}, {"肝功", 80.0}});
            workbookimport::importFile(db.main(), path, items::importItemRow);
            return done();
        }};
    c["package save"] = {[](TestDatabases &db) {
                             addPackage(db);
                             addItem(db, "肝功", 80);
                         },
                         [](TestDatabases &db) {
                             // Saves over the package from addPackage with editing true, swapping
                             // one item for the item added in setup.
                             return packages::save(*db.data(), {"入职套餐", "改", {{"血常规", 20}, {"肝功", 80}}}, true)
                                        ? done()
                                        : refused("refused");
                         }};
    c["package delete"] = {addPackage, [](TestDatabases &db) {
                               // The newest t_tchzb row is taken as the package addPackage saved.
                               packages::remove(*db.data(), lastIid(db, "t_tchzb"), "入职套餐");
                               return done();
                           }};
    c["package working list"] = {addPackage, [](TestDatabases &db) {
                                     packages::fillWorkingList(*db.data(), "入职套餐");
                                     return done();
                                 }};
    c["doctor save"] = {addDoctors, [](TestDatabases &db) {
                            // A name already on the list; the clean run must still return an empty
                            // reason.
                            const QString why = doctors::addDoctor(db.main(), "李医生", "2", "新");
                            return why.isEmpty() ? done() : refused(why);
                        }};
    c["doctors deleted together"] = {addDoctors, [](TestDatabases &db) {
                                         doctors::deleteAllDoctors(db.main());
                                         return done();
                                     }};
    c["doctor import"] = {
        addDoctors, [](TestDatabases &db) {
            // One row repeats a doctor already stored, the other is new.
            const QString path = workbook(db, {{"姓名", "联系", "备注"}, {"李医生", "3", ""}, {"赵医生", "4", ""}});
            workbookimport::importFile(db.main(), path, doctors::importDoctorRow);
            return done();
        }};
    // Operators, rights and initialisation.
    c["operator save"] = {addOperator, [](TestDatabases &db) {
                              // Replaces all three fields and the password of the operator zs
                              // stored in setup.
                              operators::update(db.main(), db.data()->dialect(), operators::stored(db.main(), "zs"),
                                                {"zs2", "张三丰", "06"}, "456");
                              return done();
                          }};
    c["operator add"] = {addOperator, [](TestDatabases &db) {
                             operators::add(db.main(), db.data()->dialect(), {"ls", "李四", "07"}, "123");
                             return done();
                         }};
    c["operator delete"] = {addOperator, [](TestDatabases &db) {
                                operators::remove(db.main(), db.data()->dialect(), operators::stored(db.main(), "zs"));
                                return done();
                            }};
    c["rights grant of a top menu"] = {addOperator, [](TestDatabases &db) {
                                           // A menu other than the one granted in setup.
                                           rights::grantMenu(db.main(), db.data()->dialect(),
                                                             rights::grantee(db.main(), "zs"), "m_xtwh");
                                           return done();
                                       }};
    c["rights grant of an item"] = {addOperator, [](TestDatabases &db) {
                                        rights::grantItem(db.main(), db.data()->dialect(),
                                                          rights::grantee(db.main(), "zs"), "m_rccl", "N25");
                                        return done();
                                    }};
    c["rights grant of everything"] = {addOperator, [](TestDatabases &db) {
                                           rights::grantAll(db.main(), db.data()->dialect(),
                                                            rights::grantee(db.main(), "zs"));
                                           return done();
                                       }};
    // Puts rows in both databases first: a stored sheet with its scratch lines, a recharge, an
    // item and a fee document, so the initialisation has rows to act on in each.
    c["initialisation"] = {[](TestDatabases &db) {
                               storedSheet(db);
                               QCOMPARE(refusalOf([&] { recharge::save(*db.data(), rechargeEntry()); }), QString());
                               addItem(db, "肝功", 80);
                               addFeeDoc(db, "D1", false);
                           },
                           [](TestDatabases &db) {
                               // Through the screen: the operator confirms and must see the error.
                               FakeDesktop desktop;
                               TFormxtcsh screen(*db.data());
                               // Only an error box counts as the report; other boxes shown during
                               // the run are passed over.
                               screen.spSkinButton1Click();
                               for (const FakeDesktop::Shown &s : desktop.shown) {
                                   if (s.kind == desktop::BoxKind::Error)
                                       return refused(s.text);
                               }
                               return done();
                           }};
    // Student fees.
    c["fee payment of every listed document"] = {[](TestDatabases &db) { listedFeeDocs(db, false); },
                                                 [](TestDatabases &db) {
                                                     // Setup leaves nothing ticked, so this pays every
                                                     // listed document rather than a selection.
                                                     feedocs::payAll(*db.data(), {"王五", "2024-03-15"}, {});
                                                     return done();
                                                 }};
    c["fee payment of ticked lines"] = {[](TestDatabases &db) { listedFeeDocs(db, true); },
                                        [](TestDatabases &db) {
                                            // Works on the ticks setup put on both documents and
                                            // their lines.
                                            feedocs::payTicked(*db.data(), {"王五", "2024-03-15"}, {});
                                            return done();
                                        }};
    c["fee line edit"] = {[](TestDatabases &db) { addFeeDoc(db, "D1", false); },
                          [](TestDatabases &db) {
                              feedocs::LineChange ch;
                              ch.xmmc = "学费";
                              // The amounts hold together: 200 − 20 = 180, and 100 + 80 = 180.
                              ch.dj = "200";
                              ch.yhje = "20";
                              ch.yhhje = "180";
                              ch.ysfje = "100";
                              ch.wsfje = "80";
                              ch.sfrq = "2024-03-15";
                              // shownLine reads row 0 of qyskcx, so openLines runs first to fill
                              // it with D1's lines.
                              feedocs::openLines(*db.data(), "D1");
                              ch.shown = feedocs::shownLine(*db.data()->qyskcx, 0);
                              feedocs::saveLine(*db.data(), lineIds(db, "D1").first(), "D1", ch);
                              return done();
                          }};
    c["fee line delete"] = {[](TestDatabases &db) { addFeeDoc(db, "D1", false); },
                            [](TestDatabases &db) {
                                feedocs::openLines(*db.data(), "D1");
                                feedocs::deleteLine(*db.data(), lineIds(db, "D1").first(), "D1",
                                                    feedocs::shownLine(*db.data()->qyskcx, 0));
                                return done();
                            }};
    // deleteTicked must report both ticked documents, D1 and D2; any other count is treated as a
    // refusal.
    c["fee documents deleted"] = {
        [](TestDatabases &db) { listedFeeDocs(db, true); },
        [](TestDatabases &db) { return feedocs::deleteTicked(*db.data()) == 2 ? done() : refused("not deleted"); }};
    c["fee print fill"] = {
        [](TestDatabases &db) {
            listedFeeDocs(db, false);
            // strdyhs is set on the shared settings before the action; the documents printed are
            // those left in qyskhz by the search in listedFeeDocs.
            db.settings()->strdyhs = "1";
        },
        [](TestDatabases &db) {
            feeprint::fillPrintTables(*db.data(), feeprint::listedDocuments(*db.data()->qyskhz), feeprint::Lines::All,
                                      *db.settings());
            return done();
        },
    };
    c["repayment receipt"] = {[](TestDatabases &db) { addFeeDoc(db, "D1", true); },
                              [](TestDatabases &db) {
                                  // Writes only the receipt for the repayment fixture; D1 is
                                  // ticked in setup.
                                  repayments::writeReceipt(*db.data(), repayment(), *db.settings());
                                  return done();
                              }};
    c["repayment"] = {[](TestDatabases &db) { addFeeDoc(db, "D1", true); },
                      [](TestDatabases &db) {
                          repayments::Entry e = repayment();
                          // Passes every line of D1, their iids in ascending order.
                          repayments::save(*db.data(), e, lineIds(db, "D1"));
                          return done();
                      }};
    c["repayment reversal"] = {[](TestDatabases &db) {
                                   addFeeDoc(db, "D1", true);
                                   repayments::Entry e = repayment();
                                   // The repayment saved here is the one the action reverses,
                                   // found as the newest x_hkb row.
                                   repayments::save(*db.data(), e, lineIds(db, "D1"));
                               },
                               [](TestDatabases &db) {
                                   return repayments::reverse(*db.data(), lastIid(db, "x_hkb"))
                                              ? done()
                                              : refused("not reversed");
                               }};
    return c;
}

} // namespace

// One data-driven test whose rows are the case names; m_injected holds the injected failure's
// message for all rows.
class TestFaults : public QObject {
    Q_OBJECT

    QString m_injected;

private slots:
    // Learns the text of the injected failure once: the first write is set to fail, a delete that
    // matches no row is issued, and the caught message is kept after sql::faults::injected accepts
    // it. Every told outcome later has to contain this text.
    void initTestCase()
    {
        EXAMDESK_REQUIRE_DATABASE();
        EXAMDESK_FRESH_DATABASES(db);
        sql::faults::failWrite(1);
        try {
            sql::exec(db.local(), "delete from t_xhmxb where 1=0");
        } catch (const sql::Error &e) {
            m_injected = e.message();
        }
        sql::faults::failWrite(0);
        QVERIFY(sql::faults::injected(m_injected));
    }
    // Resets after every row, so a row that stops between setting and resetting leaves no failure
    // pending for the next.
    void cleanup() { sql::faults::failWrite(0); }

    void everyWriteFailsWholly_data()
    {
        QTest::addColumn<QString>("action");
        // QMap keys come out sorted, so rows run in alphabetical order of case name.
        for (const QString &name : cases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyWriteFailsWholly()
    {
        // Exceptions that attempt does not convert, and any thrown by a setup, which attempt does
        // not wrap, fail the row with their message instead of leaving the test.
        try {
            runCase();
        } catch (const sql::Error &e) {
            QFAIL(qPrintable("fixture: " + e.message()));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

private:
    void runCase()
    {
        QFETCH(QString, action);
        // cases() is rebuilt for each row and the case copied out, so nothing carries over between
        // rows.
        const Case c = cases().value(action);

        // How many writes the action makes when nothing fails.
        int writes = 0;
        {
            // A scope of its own, so the clean run's databases are released before the fixtures
            // for the injected failures are made.
            EXAMDESK_FRESH_DATABASES(db);
            c.setup(db);
            // QVERIFY inside a setup helper returns only from that helper, so a failed setup is
            // caught here before the action runs.
            if (QTest::currentTestFailed())
                return;
            const snapshot::Tables main = snapshot::take(db.main());
            const snapshot::Tables local = snapshot::take(db.local());
            sql::faults::failWrite(0);
            const Outcome clean = attempt(db, c);
            // Read right after the action; this count becomes the number of failure passes below.
            writes = sql::faults::writesSeen();
            QVERIFY2(!clean.told, qPrintable(clean.message));
            // The action must change at least one of the two databases, or the snapshots could not
            // tell a failed pass from a stored one.
            QVERIFY2(!snapshot::difference(main, snapshot::take(db.main())).isEmpty()
                         || !snapshot::difference(local, snapshot::take(db.local())).isEmpty(),
                     "the action changed nothing");
        }
        QVERIFY(writes >= 1);
        qInfo("%s: %d writes", qPrintable(action), writes);

        // One fixture and its two snapshots serve the passes; they are rebuilt only when a failed
        // write was allowed to leave the action stored.
        std::unique_ptr<TestDatabases> fixture;
        snapshot::Tables main;
        snapshot::Tables local;
        auto freshFixture = [&] {
            // The old databases are dropped before new ones are made, so two fixtures never exist
            // at once.
            fixture.reset();
            fixture = std::make_unique<TestDatabases>();
            // A failed check here returns only from the lambda; currentTestFailed in the loop
            // condition then stops the passes.
            QVERIFY2(fixture->ok(), qPrintable(fixture->error()));
            c.setup(*fixture);
            main = snapshot::take(fixture->main());
            local = snapshot::take(fixture->local());
        };
        freshFixture();
        // No rebuild is needed after a told failure: the checks below require both databases to
        // equal the snapshots, so the next pass starts from the same rows, and a failed check ends
        // the loop.
        for (int k = 1; k <= writes && !QTest::currentTestFailed(); ++k) {
            TestDatabases &db = *fixture;
            sql::faults::failWrite(k);
            const Outcome o = attempt(db, c);
            const int seen = sql::faults::writesSeen();
            sql::faults::failWrite(0);
            // Confirms the chosen write was reached; if the action made fewer writes than in the
            // clean run, the injected failure never fired.
            QVERIFY2(seen >= k, qPrintable(QStringLiteral("write %1 of %2 never came").arg(k).arg(writes)));
            // With 10 writes and tidyWrites 2, k = 9 is the first pass that breaks, so write 10 is
            // never failed; the database already holds the action, so later passes could not start
            // from the snapshot.
            if (k > writes - c.tidyWrites)
                break; // the action is stored; only its tidying after the commit failed
            // A failed lead write leaves the action stored, so the fixture is rebuilt before the
            // next pass.
            if (k <= c.leadWrites) {
                // The screen passed over the failed write and stored the action.
                freshFixture();
                continue;
            }
            QVERIFY2(o.told,
                     qPrintable(QStringLiteral("write %1 of %2 failed and nobody was told").arg(k).arg(writes)));
            // A generic refusal passes the told check but not this one: the message must carry the
            // injected error's own text.
            QVERIFY2(o.message.contains(m_injected), qPrintable(o.message));
            // Main database first, then the local file; each must equal its snapshot from after
            // setup, and the first differing row is quoted.
            const QString mainChange = snapshot::difference(main, snapshot::take(db.main()));
            QVERIFY2(
                mainChange.isEmpty(),
                qPrintable(QStringLiteral("write %1 of %2: main database: %3").arg(k).arg(writes).arg(mainChange)));
            const QString localChange = snapshot::difference(local, snapshot::take(db.local()));
            QVERIFY2(localChange.isEmpty(),
                     qPrintable(QStringLiteral("write %1 of %2: local file: %3").arg(k).arg(writes).arg(localChange)));
        }
    }
};

// Generates main() for TestFaults; the moc include supplies the Q_OBJECT code for a class declared
// in this source.
QTEST_MAIN(TestFaults)
#include "test_faults.moc"
