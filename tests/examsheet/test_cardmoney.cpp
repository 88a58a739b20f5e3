// A seeded random run of the card-money actions by two desks on one database, checked
// against a model kept in whole cents: recharges and their deletes, sheets saved, edited and
// deleted, card numbers corrected and freed numbers issued again, cards disabled and enabled,
// balance corrections, each acting on lists and forms filled some steps earlier. EXAMDESK_MODEL_SEED and
// EXAMDESK_MODEL_STEPS replay or lengthen a run; the seed and the step count are printed.

#include "business/cards/cards.h"
#include "business/chargelist/chargelist.h"
#include "business/examsheet/examsheet.h"
#include "business/examsheet/search.h"
#include "business/finance/finance.h"
#include "business/recharge/recharge.h"
#include "common/docno.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "screens/fieldvalue.h"
#include "sheetdata.h"
#include "support/refusal.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QThread>
#include <QtTest>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

using Cents = qint64;

// Turns whole cents into the money text that the forms carry by passing the decimal value to
// money::text; for example, 1234 cents is passed as 12.34 and -5000 as -50.00.
QString text(Cents c)
{
    return money::text(double(c) / 100.0);
}

// Compares a stored decimal column with a model amount to within half a cent, because the database
// returns doubles. For example, 12.344 against 1234 cents differs by 0.004 and matches, while
// 12.35 against 1234 differs by 0.01 and does not.
bool near(double value, Cents cents)
{
    return std::fabs(value - double(cents) / 100) < 0.005;
}

// Holds what the model expects of one t_fkb row. The index of a CardModel in m_cards is the card's
// identity throughout the model, because tjkh can change when the card is renumbered.
struct CardModel {
    // The t_fkb row id. It is read back after every insert and used to find the card in the lists
    // the desks read.
    qint64 iid = 0;
    QString tjkh, kbh, xm;
    QString lxdh; // the one other field the model changes
    // Starts in the normal state and changes only when switchListedState succeeds.
    QString lb = cards::StateNormal;
    // What the stored totals hold beyond the card's records, until a correction.
    Cents extraRecharged = 0, extraCharged = 0;
};

// One stored t_czb row, kept in m_recharges under its iid. The card index ties it to its card even
// after a renumber, while tjkh keeps the number the row was stored with.
struct RechargeModel {
    int card = 0;
    QString tjkh; // the card number stored with it
    Cents amount = 0;
};

// One stored t_xhhzb row, kept in m_sheets under its sheet number. Its card index and stored
// number can differ from the card's current number once the card is renumbered.
struct SheetModel {
    qint64 iid = 0;
    int card = 0; // index into the cards
    QString tjkh; // the card number stored with it
    // Amounts in cents. record sets change to deduction + cash - total; for example, a total of
    // 8000, a deduction of 5000 and cash of 3500 give a change of 500.
    Cents deduction = 0, cash = 0, change = 0, total = 0;
};

// A sheet or list row as a desk saw it. Because a re-save stores the sheet with a new iid, a later
// action compares iid as well as djh to tell whether the sheet it saw is still the stored one.
struct OpenForm {
    QString djh;
    qint64 iid = 0;
};

// The recharge form, filled by its card lookup.
struct RechargeForm {
    // The card index of the card the lookup found. balance is the model balance at lookup time and
    // is later sent as the available balance, even if the card changed meanwhile.
    int card = 0;
    qint64 iid = 0;
    QString tjkh, kbh, xm;
    Cents balance = 0;
};

// A row of a card state list.
struct StateRow {
    // The card index, resolved by iid when the list is read. shown is passed unchanged to
    // setCardState, which refuses when the card no longer matches it.
    int card = 0;
    cards::ListedCard shown;
};

// A number a card gave up, as the stock row holds it, and the holder of that card.
struct FreedNumber {
    // The serial and holder of the card that gave up the number. issueCard reuses the serial, and
    // sometimes the holder, when it issues that number again.
    QString kbh, xm;
};

// The card modify form, filled from the card list.
struct CardForm {
    // Everything the form showed. It is the baseline that modifyCard compares against the stored
    // card, and it is the starting point for the typed fields.
    int card = 0;
    cards::CardFields shown;
};

// The correction dialog, filled from the balance list; the operator types the sums of the
// card's records as they were then.
struct CorrectionDialog {
    // The card index of the card whose balance row filled the dialog.
    int card = 0;
    finance::CardTotals shown;
    // Compared with the model's stored totals at confirm time. Any recharge, sheet or correction
    // on the card in between makes the model expect the correction to be refused.
    Cents storedRecharged = 0, storedCharged = 0; // the card's totals then
    // Set at fill time to the sums of the card's records. On success the card's drift becomes
    // these values minus the record sums at confirm time.
    Cents recharged = 0, charged = 0;             // what is typed
};

// Drives both desks against one database and keeps in cents what every card, sheet and recharge
// should be. Each per-desk array, indexed 0 or 1, holds a screen filled in one step and acted on
// in a later one, so that stale screens meet changes made by the other desk.
class Model {
public:
    // All random choices come from the seeded generator, so a given seed always produces the same
    // sequence of picks.
    Model(TestDatabases &db, Tdbhouse &first, Tdbhouse &second, quint64 seed)
        : m_db(db)
        , m_random(seed)
    {
        // Desk 0 is the first desk. Desk 1 is the only desk that runs nested steps inside desk 0's
        // saves.
        m_desks[0] = &first;
        m_desks[1] = &second;
    }

    // n cards with 300 each, the first of them with totals that drifted from its records,
    // and one card whose records carry its old number.
    void setUp(int n)
    {
        // Creates cards K1..Kn with serials B1..Bn, each recharged with 30000 cents through desk
        // 0. No sheet exists yet, so none of these cards starts out carried by a sheet.
        for (int i = 0; i < n; ++i) {
            addCard(QStringLiteral("K%1").arg(i + 1), QStringLiteral("B%1").arg(i + 1),
                    QStringLiteral("持卡人%1").arg(i + 1));
            doRecharge(0, i, 30000, false);
        }
        // Desk 0's form number has to be taken before the sheet below, because newSheetOn saves
        // under m_formNumber.
        m_formNumber[0] = NextChargeDocNo(*m_desks[0]);

        // Records stored before numbers with records were kept: a card recharged and charged
        // under L1, then renumbered L9, so its records carry a number no card has.
        const int legacy = addCard(QStringLiteral("L1"), QStringLiteral("LB1"), QStringLiteral("老持卡人"));
        // A recharge of 20000 cents; the sheet below then takes 5000 of it and 3000 in cash
        // against a total of 8000, so the change is 0.
        doRecharge(0, legacy, 20000, false);
        // Saved through the normal path while the card still holds L1, so this sheet and the
        // recharge above are stored under L1.
        newSheetOn(0, legacy, 8000, 5000, 3000);
        // The legacy sheet must have been saved; everything below assumes that L1 is carried by
        // records.
        QCOMPARE(int(m_sheets.size()), 1);
        // Renames the card directly in the table, leaving its records on L1, which no card holds.
        // From then on, someNumber's L1 must be refused for issue and renumber, and deleting that
        // sheet or recharge has no card to refund.
        sql::exec(m_db.main(), "update t_fkb set tjkh='L9' where iid=:i", {{":i", m_cards[legacy].iid}});
        // The model follows the direct update. The legacy records keep their tjkh of L1 and keep
        // their card index.
        m_cards[legacy].tjkh = QStringLiteral("L9");
        // ... and totals that drifted from the records, for a correction to put right.
        sql::exec(m_db.main(), "update t_fkb set zczje=zczje+12.34 where iid=:i", {{":i", m_cards[0].iid}});
        // Recomputes the balance from the raised total so that ye = zczje - zxhje still holds.
        // Card 0 then shows 31234 recharged against 30000 in records.
        sql::exec(m_db.main(), "update t_fkb set ye=zczje-zxhje where iid=:i", {{":i", m_cards[0].iid}});
        // 12.34 in cents, matching the update above. storedRecharged and balance include it until
        // a correction removes it.
        m_cards[0].extraRecharged = 1234;

        // Both desks take a fresh form number, because desk 0's earlier number was used by the
        // legacy sheet.
        for (int d : {0, 1})
            m_formNumber[d] = NextChargeDocNo(*m_desks[d]);
    }

    // Runs one random action out of 122 weighted kinds. For example, kind 30 makes a new sheet and
    // kind 120 renumbers a card and reissues its number. Inside another desk's save only desk 1
    // acts, and kinds below 14 become recharges instead of another interleaving, so nesting never
    // goes deeper than one level.
    void step(bool insideOther = false)
    {
        // A nested step must be desk 1, because desk 0 is the one in the middle of its save.
        const int desk = insideOther ? 1 : pick(2);
        const int kind = pick(122);
        if (!insideOther && kind < 14) {
            interleaved();
        } else if (kind < 26) {
            // 85 times in 100 a positive amount from 1 to 50000 cents; otherwise 0, -5000 or 0
            // from the array, so 0 is twice as likely as -5000. Both are amounts the save must
            // refuse.
            const Cents amount = pick(100) < 85 ? 1 + pick(50000) : std::array<Cents, 3>{0, -5000, 0}[pick(3)];
            doRecharge(desk, pick(int(m_cards.size())), amount, insideOther);
        } else if (kind < 42) {
            newSheet(desk, insideOther);
        } else if (kind < 47) {
            // Opened now, saved in a later step: the other desk may act on it meanwhile.
            openSheet(desk);
        } else if (kind < 58) {
            // With no form open, one is opened now, so this re-save follows its read with no other
            // step in between.
            if (!m_open[desk])
                openSheet(desk);
            reSave(desk, insideOther);
        } else if (kind < 61) {
            readSheetList(desk);
        } else if (kind < 67) {
            deleteListedSheet(desk, insideOther);
        } else if (kind < 70) {
            readRechargeList(desk);
        } else if (kind < 76) {
            deleteListedRecharge(desk, insideOther);
        } else if (kind < 79) {
            // Only fills the dialog; a later step confirms it, perhaps after the card's totals
            // moved.
            fillCorrection(desk, pick(int(m_cards.size())));
        } else if (kind < 82) {
            if (!m_correction[desk])
                fillCorrection(desk, pick(int(m_cards.size())));
            confirmCorrection(desk, insideOther);
        } else if (kind < 85) {
            fillCardForm(desk, someCardForTheForm(desk));
        } else if (kind < 92) {
            if (!m_cardForm[desk])
                fillCardForm(desk, someCardForTheForm(desk));
            confirmCardForm(desk, insideOther);
        } else if (kind < 100) {
            issueCard(desk, insideOther);
        } else if (kind < 103) {
            fillRechargeForm(desk, someFreeCard());
        } else if (kind < 109) {
            if (!m_rechargeForm[desk])
                fillRechargeForm(desk, someFreeCard());
            confirmRechargeForm(desk, insideOther);
        } else if (kind < 112) {
            readStateList(desk);
        } else if (kind < 117) {
            switchListedState(desk, insideOther);
        } else {
            // Kinds 117 to 121.
            renumberAndIssueAgain(desk, insideOther);
        }
    }

    // Totals that drifted from the records are put right from a dialog filled now.
    void correctEveryCard()
    {
        // Runs before check, which requires every drift to be zero. Desk 0 fills and confirms at
        // once outside any nested step, so nothing can change the card in between and the
        // correction is expected to be written.
        for (int card = 0; card < int(m_cards.size()); ++card) {
            if (m_cards[card].extraRecharged == 0 && m_cards[card].extraCharged == 0)
                continue;
            fillCorrection(0, card);
            confirmCorrection(0, false);
            QCOMPARE(m_cards[card].extraRecharged, Cents(0));
            QCOMPARE(m_cards[card].extraCharged, Cents(0));
        }
    }

    // Compares the database with the model card by card, record by record, then as sums over whole
    // tables and through the takings report.
    void check()
    {
        // Sums over the model's sheets. kept is cash minus change, the cash the desk actually
        // keeps.
        Cents deductions = 0, kept = 0, totals = 0;
        for (const auto &[djh, s] : m_sheets) {
            deductions += s.deduction;
            kept += s.cash - s.change;
            totals += s.total;
        }
        for (int i = 0; i < int(m_cards.size()); ++i) {
            const CardModel &c = m_cards.at(i);
            // Each model card must still exist under its iid with the number, state and totals the
            // model holds.
            QSqlQuery q = sql::exec(m_db.main(), "select tjkh, zczje, zxhje, ye, lb from t_fkb where iid=:i",
                                    {{":i", c.iid}});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), c.tjkh);
            QCOMPARE(q.value(4).toString(), c.lb);
            const double zczje = q.value(1).toDouble(), zxhje = q.value(2).toDouble(), ye = q.value(3).toDouble();
            const QString what = QStringLiteral("card %1: zczje %2 zxhje %3 ye %4, expected %5 and %6")
                                     .arg(c.tjkh)
                                     .arg(zczje, 0, 'g', 17)
                                     .arg(zxhje, 0, 'g', 17)
                                     .arg(ye, 0, 'g', 17)
                                     .arg(text(recharged(i)), text(charged(i)));
            // No drift may be left at this point; correctEveryCard is what clears it.
            QVERIFY2(c.extraRecharged == 0 && c.extraCharged == 0, qPrintable(what));
            QVERIFY2(near(zczje, recharged(i)), qPrintable(what));
            QVERIFY2(near(zxhje, charged(i)), qPrintable(what));
            // The stored balance must equal the stored totals' difference, independent of the
            // model.
            QVERIFY2(std::fabs(ye - (zczje - zxhje)) < 0.005, qPrintable(what));
        }

        // The stored sheets and recharges are the model's, each with its amount and card
        // number; the card that carries the number, if any, is the record's own card.
        {
            // Every stored sheet must be a model sheet with the same iid, number and amounts.
            // Together with the count after the loop, this rules out both missing and extra rows.
            QSqlQuery q = sql::exec(m_db.main(), "select djh, iid, tjkh, kzkkje, xjje, zlje, zje from t_xhhzb");
            int stored = 0;
            while (q.next()) {
                ++stored;
                const QString djh = q.value(0).toString();
                const auto it = m_sheets.find(djh);
                QVERIFY2(it != m_sheets.end(), qPrintable("sheet not in the model: " + djh));
                QCOMPARE(q.value(1).toLongLong(), it->second.iid);
                QCOMPARE(q.value(2).toString(), it->second.tjkh);
                // Compared exactly, because text(cents) gives at most two decimals and the column
                // returns them.
                QCOMPARE(q.value(3).toDouble(), double(it->second.deduction) / 100);
                QVERIFY(near(q.value(5).toDouble(), it->second.change));
                const int holder = cardWithNumber(it->second.tjkh);
                // A holder of -1 is allowed: records on a number no card holds, such as L1 or a
                // freed number, belong to no current card.
                QVERIFY2(holder < 0 || holder == it->second.card, qPrintable("sheet on another card: " + djh));
            }
            // Matching counts plus a model entry for each row mean the sets are equal.
            QCOMPARE(stored, int(m_sheets.size()));
        }
        {
            // The same checks for t_czb, keyed by iid instead of sheet number.
            QSqlQuery q = sql::exec(m_db.main(), "select iid, tjkh, czje from t_czb");
            int stored = 0;
            while (q.next()) {
                ++stored;
                const auto it = m_recharges.find(q.value(0).toLongLong());
                QVERIFY2(it != m_recharges.end(), qPrintable("recharge not in the model: " + q.value(0).toString()));
                QCOMPARE(q.value(1).toString(), it->second.tjkh);
                QCOMPARE(q.value(2).toDouble(), double(it->second.amount) / 100);
                const int holder = cardWithNumber(it->second.tjkh);
                QVERIFY2(holder < 0 || holder == it->second.card,
                         qPrintable("recharge on another card: " + it->second.tjkh));
            }
            QCOMPARE(stored, int(m_recharges.size()));
        }
        // The same from the stored rows alone: recharges and deductions against the cards.
        QVERIFY(std::fabs(sql::number(m_db.main(), "select sum(czje) from t_czb")
                          - sql::number(m_db.main(), "select sum(zczje) from t_fkb"))
                < 0.005);
        // This holds only because all drift was corrected; without the correction, card 0's extra
        // 12.34 in zczje would break the recharge check just above.
        QVERIFY(std::fabs(sql::number(m_db.main(), "select sum(kzkkje) from t_xhhzb")
                          - sql::number(m_db.main(), "select sum(zxhje) from t_fkb"))
                < 0.005);

        // The takings over the whole period, signalled by empty date bounds, read through desk 0.
        const finance::Takings t = finance::sumTakings(*m_desks[0], QString(), QString());
        const QString what = QStringLiteral("takings %1 %2 %3, expected %4 %5 %6")
                                 .arg(t.tjkje, 0, 'g', 17)
                                 .arg(t.xjje, 0, 'g', 17)
                                 .arg(t.zje, 0, 'g', 17)
                                 .arg(text(deductions), text(kept), text(totals));
        QVERIFY2(near(t.tjkje, deductions) && near(t.xjje, kept) && near(t.zje, totals), qPrintable(what));
        // Holds per sheet: cash - change = cash - (deduction + cash - total) = total - deduction.
        // For example, 5000 + (3500 - 500) = 8000.
        QCOMPARE(deductions + kept, totals);
        // ... and the by-item figure, the sum of the stored lines.
        QVERIFY(near(sql::number(m_db.main(), "select sum(je) from t_xhmxb"), totals));
    }

    // Names and counts in the map's key order, printed on failure and at the end of a run.
    QString figures() const
    {
        QStringList parts;
        for (const auto &[what, n] : m_counts)
            parts << QStringLiteral("%1 %2").arg(what).arg(n);
        return parts.join(QStringLiteral(", "));
    }

private:
    // Uniform over 0..n-1, so callers must pass n of at least 1. The card list is never empty
    // after setUp, and sheet picks are guarded by an emptiness check.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    void count(const QString &what) { ++m_counts[what]; }

    // Inserts the card through the shared test helper, then reads its iid by number, so the number
    // must not already be stored. Returns the new index.
    int addCard(const QString &tjkh, const QString &kbh, const QString &xm)
    {
        CardModel c;
        c.tjkh = tjkh;
        c.kbh = kbh;
        c.xm = xm;
        sheetdata::addCard(m_db.main(), {c.tjkh, c.kbh, c.xm});
        c.iid = sql::scalar(m_db.main(), "select iid from t_fkb where tjkh=:k", {{":k", c.tjkh}}).toLongLong();
        // Gives every card the same issue date, which fillCardForm reads back into the form's
        // bkrq.
        sql::exec(m_db.main(), "update t_fkb set bkrq=:d where iid=:i", {{":d", QDate(2024, 3, 1)}, {":i", c.iid}});
        m_cards.push_back(c);
        return int(m_cards.size()) - 1;
    }

    // Sums by card index, not by number, so a renumbered card keeps its records' amounts and a
    // card issued again under a freed number starts at 0.
    Cents recharged(int card) const
    {
        Cents sum = 0;
        for (const auto &[iid, r] : m_recharges) {
            if (r.card == card)
                sum += r.amount;
        }
        return sum;
    }

    Cents charged(int card) const
    {
        Cents sum = 0;
        for (const auto &[djh, s] : m_sheets) {
            if (s.card == card)
                sum += s.deduction;
        }
        return sum;
    }

    // Stored figures are record sums plus drift. For example, card 0 after setUp has 30000 + 1234
    // recharged and 0 charged, a balance of 31234.
    Cents storedRecharged(int card) const { return recharged(card) + m_cards.at(card).extraRecharged; }
    Cents storedCharged(int card) const { return charged(card) + m_cards.at(card).extraCharged; }
    Cents balance(int card) const { return storedRecharged(card) - storedCharged(card); }

    // Linear search over current numbers; returns -1 when no card holds the number.
    int cardWithNumber(const QString &tjkh) const
    {
        for (int i = 0; i < int(m_cards.size()); ++i) {
            if (m_cards.at(i).tjkh == tjkh)
                return i;
        }
        return -1;
    }

    bool cardNumberExists(const QString &tjkh) const { return cardWithNumber(tjkh) >= 0; }

    // Whether a stored sheet or recharge carries the number.
    bool carried(const QString &tjkh) const
    {
        // Checks the number each record was stored with, not the current number of its card. A
        // renumbered card's old number therefore stays carried while its records exist.
        for (const auto &[djh, s] : m_sheets) {
            if (s.tjkh == tjkh)
                return true;
        }
        for (const auto &[iid, r] : m_recharges) {
            if (r.tjkh == tjkh)
                return true;
        }
        return false;
    }

    // A result inside another desk's save may be a lock failure: nothing was written then.
    static bool gaveUp(bool insideOther, sheetdata::Outcome::Status status)
    {
        // Only a nested desk-1 action, running with a 50 ms lock timeout while desk 0 holds its
        // transaction, may fail without writing. Outside nesting, a failure is a test error.
        return insideOther && status == sheetdata::Outcome::Failed;
    }

    // Fills the recharge entry as the form would, from the model: kyye is the current balance and
    // kxye the balance after. For example, a balance of 31234 and an amount of 500 give 312.34 and
    // 317.34.
    void doRecharge(int desk, int card, Cents amount, bool insideOther)
    {
        const CardModel &c = m_cards.at(card);
        recharge::Entry e;
        e.tjkh = c.tjkh;
        e.kbh = c.kbh;
        e.czrq = QStringLiteral("2024-03-15");
        e.xm = c.xm;
        e.kyye = text(balance(card));
        e.czje = text(amount);
        e.kxye = text(balance(card) + amount);
        e.cardIid = c.iid;
        QString refused;
        try {
            // refusalOf yields the refusal message, or an empty string when the save went through.
            // A database error passes through it and is caught below.
            refused = refusalOf([&] { recharge::save(*m_desks[desk], e); });
        } catch (const sql::Error &error) {
            QVERIFY2(insideOther, qPrintable(error.message()));
            count(QStringLiteral("waited"));
            return;
        }
        // The amount refusal is expected first, even for a disabled card, so a non-positive amount
        // is never counted as a state refusal.
        if (amount <= 0) {
            QCOMPARE(refused, QStringLiteral("充值金额必须大于0！"));
            count(QStringLiteral("recharge refused"));
            return;
        }
        if (c.lb != cards::StateNormal) {
            QCOMPARE(refused, recharge::noCardMessage());
            count(QStringLiteral("recharge of a disabled card refused"));
            return;
        }
        QCOMPARE(refused, QString());
        // Takes the highest t_czb iid as the row just stored. The check below catches an iid the
        // model already has.
        const qint64 iid = sql::scalar(m_desks[desk]->main(), "select max(iid) from t_czb").toLongLong();
        QVERIFY(!m_recharges.count(iid));
        // Stored with the card's current number, which is also the number the entry sent.
        m_recharges[iid] = RechargeModel{card, c.tjkh, amount};
        count(QStringLiteral("recharge"));
    }

    // What a save of sheet (replacing `replaced` when set) on card must end in, checked in
    // the order the save checks.
    enum class Expect { Saved, Short, Gone, Disabled, DisabledMore, Holder, NoRefundCard, Overdrawn };
    // Returns the first refusal that applies, trying them in the enum's order. For example, on a
    // card with 1000 and an edit of its own sheet with an old deduction of 400, a deduction of
    // 1500 gives Overdrawn while 1400 gives Saved.
    Expect expect(int card, Cents total, Cents deduction, Cents cash, bool holderMatches,
                  const std::optional<OpenForm> &form) const
    {
        // For example, a total of 5000 with 2000 from the card and 2999 in cash is short by 1.
        if (deduction + cash < total)
            return Expect::Short;
        Cents available = balance(card);
        if (form) {
            const auto it = m_sheets.find(form->djh);
            // The sheet was deleted, or re-stored under a new iid, since the form read it.
            if (it == m_sheets.end() || it->second.iid != form->iid)
                return Expect::Gone;
        }
        if (m_cards.at(card).lb != cards::StateNormal) {
            // An edit of a sheet charged to the card before it was disabled may take as much.
            const bool chargedBefore = form && m_sheets.at(form->djh).tjkh == m_cards.at(card).tjkh;
            if (!chargedBefore)
                return Expect::Disabled;
            // A disabled card may keep or lower the deduction of its own sheet, but never raise
            // it.
            if (deduction > m_sheets.at(form->djh).deduction)
                return Expect::DisabledMore;
        }
        if (!holderMatches)
            return Expect::Holder;
        if (form) {
            const SheetModel &old = m_sheets.at(form->djh);
            // The old deduction must be refunded to the number it was taken from; when no card
            // holds that number, as with L1, the edit is refused.
            if (old.deduction != 0 && !cardNumberExists(old.tjkh))
                return Expect::NoRefundCard;
            // On the same card the old deduction comes back first. A sheet moved to another card
            // only has that card's balance.
            if (old.card == card)
                available += old.deduction;
        }
        // A zero deduction is never overdrawn, even when a correction left the balance below 0.
        if (deduction > 0 && deduction > available)
            return Expect::Overdrawn;
        return Expect::Saved;
    }

    // The payment of a sheet of total on card: mostly sound, sometimes not.
    void payment(Cents total, Cents balance, Cents *deduction, Cents *cash)
    {
        // A correction may have left the card below 0.
        const Cents available = std::max<Cents>(0, balance);
        // 10 in 100 take more than the card holds, 8 in 100 leave the total short, and the rest
        // pay in full, sometimes with extra cash that makes change.
        const int kind = pick(100);
        // For example, with 6000 available the deduction is between 6001 and 11000, and cash
        // covers only what the deduction leaves below the total.
        if (kind < 10) { // more than the card holds
            *deduction = available + 1 + pick(5000);
            *cash = std::max<Cents>(0, total - *deduction);
        } else if (kind < 18) { // short of the total
            *deduction = std::max<Cents>(0, std::min(total, available) / 2);
            *cash = std::max<Cents>(0, total - *deduction - 1 - pick(500));
        } else {
            *deduction = std::max<Cents>(0,
                                         std::min(total, available) - pick(2) * pick(int(std::max<Cents>(1, total))));
            *cash = total - *deduction + (pick(3) == 0 ? pick(2000) : 0);
        }
    }

    // Builds the sheet as the charge form would, showing the model balance and deriving
    // balanceAfter and change with the form's own helpers. It then fills the desk's local scratch
    // lines and saves as an edit when form is set.
    sheetdata::Outcome saveSheet(int desk, const QString &number, int card, Cents total, Cents deduction, Cents cash,
                                 bool holderMatches, const std::optional<OpenForm> &form)
    {
        const CardModel &c = m_cards.at(card);
        examsheet::Sheet s;
        s.date = QStringLiteral("2024-03-15");
        s.number = number;
        s.cardNo = c.tjkh;
        s.serial = c.kbh;
        // A different holder name is how a mismatch with the card is produced.
        s.name = holderMatches ? c.xm : QStringLiteral("别人");
        s.total = text(total);
        s.balance = text(balance(card));
        s.deduction = text(deduction);
        // When a helper yields nothing, the field is left empty and the save's own checks decide.
        s.balanceAfter = examsheet::balanceAfter(s.balance, s.deduction).value_or(QString());
        s.cash = text(cash);
        s.change = examsheet::change(s.deduction, s.cash, s.total).value_or(QString());
        // A nonzero storedIid tells the save which stored row the edit replaces.
        s.storedIid = form ? form->iid : 0;
        // One item line equal to the total, so the by-item sum of t_xhmxb checked at the end
        // follows the sheet totals.
        sheetdata::fillScratch(m_desks[desk]->local(), number, {{QStringLiteral("体检"), 1.0, double(total) / 100}});
        return sheetdata::trySave(*m_desks[desk], s, form.has_value());
    }

    // Checks the outcome against the expectation and, on success, applies it to the model.
    void record(int desk, const sheetdata::Outcome &r, Expect e, int card, Cents total, Cents deduction, Cents cash,
                const std::optional<OpenForm> &form, bool insideOther)
    {
        // A nested save that hit the lock timeout changed nothing, so the model is left as it is.
        if (gaveUp(insideOther, r.status)) {
            count(QStringLiteral("waited"));
            return;
        }
        const QString what =
            QStringLiteral("expected %1, got status %2: %3").arg(int(e)).arg(int(r.status)).arg(r.message);
        switch (e) {
        case Expect::Saved: {
            QVERIFY2(r.status == sheetdata::Outcome::Saved, qPrintable(what));
            // An edit replaces the old entry. The new one is keyed by r.number, which may differ
            // from the old number.
            if (form)
                m_sheets.erase(form->djh);
            SheetModel s;
            s.card = card;
            s.tjkh = m_cards.at(card).tjkh;
            s.total = total;
            s.deduction = deduction;
            s.cash = cash;
            s.change = deduction + cash - total;
            // Read back from the database so that later forms and list rows compare against the
            // new iid.
            s.iid = examsheet::storedIid(*m_desks[desk], r.number);
            // No saved sheet may reuse a number the model already holds.
            QVERIFY(!m_sheets.count(r.number));
            m_sheets[r.number] = s;
            // Edit, new sheet under the form's number, or new sheet that the save moved to another
            // number.
            count(form                         ? QStringLiteral("re-save")
                  : r.renumberedFrom.isEmpty() ? QStringLiteral("new sheet")
                                               : QStringLiteral("renumbered sheet"));
            return;
        }
        case Expect::Short:
            // Each refusal is recognised by the field the save puts the focus on, or by a fragment
            // of its message.
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.focus == QString("cash"), qPrintable(what));
            break;
        case Expect::Gone:
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.message.contains("已被其他收费台删除或重新保存"),
                     qPrintable(what));
            break;
        case Expect::Disabled:
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.message.contains("正常状态的体检卡"),
                     qPrintable(what));
            break;
        case Expect::DisabledMore:
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.message.contains("已禁用"), qPrintable(what));
            break;
        case Expect::Holder:
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.message.contains("不符"), qPrintable(what));
            break;
        case Expect::NoRefundCard:
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.message.contains("已不存在"), qPrintable(what));
            break;
        case Expect::Overdrawn:
            QVERIFY2(r.status == sheetdata::Outcome::Refused && r.focus == QString("deduction"), qPrintable(what));
            break;
        }
        // Every refused save leaves the model unchanged.
        count(QStringLiteral("sheet refused"));
    }

    void newSheetOn(int desk, int card, Cents total, Cents deduction, Cents cash, bool holder = true,
                    bool insideOther = false)
    {
        // Expectation from the model as it stands before the save, including any drift on the
        // card.
        const Expect e = expect(card, total, deduction, cash, holder, std::nullopt);
        // The number was taken when the desk's form was last reset: the other desk may
        // have stored a sheet under it since.
        const QString number = m_formNumber[desk];
        // Saves under the desk's form number, which may already have been taken by the other desk
        // since the form was reset.
        const sheetdata::Outcome r = saveSheet(desk, number, card, total, deduction, cash, holder, std::nullopt);
        record(desk, r, e, card, total, deduction, cash, std::nullopt, insideOther);
        if (r.status == sheetdata::Outcome::Saved) {
            // The save reports a renumbering exactly when it stored the sheet under a number other
            // than the form's.
            QCOMPARE(r.renumberedFrom.isEmpty(), r.number == number);
            // A new form number is taken only after a save; a refused form keeps its number for
            // the next attempt.
            m_formNumber[desk] = NextChargeDocNo(*m_desks[desk]);
        }
    }

    // A random card and a total from 100 to 30099 cents; 5 times in 100 the holder name does not
    // match.
    void newSheet(int desk, bool insideOther)
    {
        const int card = pick(int(m_cards.size()));
        const Cents total = 100 + pick(30000);
        Cents deduction = 0, cash = 0;
        payment(total, balance(card), &deduction, &cash);
        newSheetOn(desk, card, total, deduction, cash, pick(100) >= 5, insideOther);
    }

    // A stored sheet to act on: often the one the other desk has open, so that the two
    // desks meet on one sheet.
    QString someSheet(int desk)
    {
        // Needs at least one stored sheet. Half the time it chooses the sheet the other desk has
        // open, if that sheet is still in the model.
        const std::optional<OpenForm> &theirs = m_open[1 - desk];
        if (theirs && m_sheets.count(theirs->djh) && pick(2) == 0)
            return theirs->djh;
        auto it = m_sheets.begin();
        std::advance(it, pick(int(m_sheets.size())));
        return it->first;
    }

    // Does nothing when no sheet is stored. The iid the desk reads must equal the model's, or the
    // two have drifted apart.
    void openSheet(int desk)
    {
        if (m_sheets.empty())
            return;
        const auto it = m_sheets.find(someSheet(desk));
        m_open[desk] = OpenForm{it->first, examsheet::storedIid(*m_desks[desk], it->first)};
        QCOMPARE(m_open[desk]->iid, it->second.iid);
        count(QStringLiteral("open"));
    }

    // Edits the sheet this desk opened in an earlier step, whatever happened to it since.
    void reSave(int desk, bool insideOther)
    {
        if (!m_open[desk])
            return;
        const OpenForm form = *m_open[desk];
        const auto it = m_sheets.find(form.djh);
        // Mostly on the same card; sometimes moved to another one.
        const int card = it != m_sheets.end() && pick(100) < 70 ? it->second.card : pick(int(m_cards.size()));
        // Mirrors expect: on the same card the old deduction is available again, so payment aims
        // at what the edit may really take.
        Cents available = balance(card);
        if (it != m_sheets.end() && it->second.card == card)
            available += it->second.deduction;
        const Cents total = 100 + pick(30000);
        Cents deduction = 0, cash = 0;
        payment(total, available, &deduction, &cash);
        const Expect e = expect(card, total, deduction, cash, true, form);
        const sheetdata::Outcome r = saveSheet(desk, form.djh, card, total, deduction, cash, true, form);
        record(desk, r, e, card, total, deduction, cash, form, insideOther);
        // After a lock timeout the form stays open for a later step; any other outcome closes it.
        if (!gaveUp(insideOther, r.status))
            m_open[desk].reset(); // the form closes or is closed to be opened afresh
    }

    // The charge list as the desk reads it: each row's sheet number and stored header.
    void readSheetList(int desk)
    {
        // Searches with an empty filter and keeps each row's number and iid as the list showed
        // them.
        Tdbhouse &data = *m_desks[desk];
        chargelist::search(data, {});
        m_sheetList[desk].clear();
        for (int r = 0; r < data.qtchz->count(); ++r)
            m_sheetList[desk].push_back(
                {sql::toText(data.qtchz->value(r, "djh")), data.qtchz->value(r, "iid").toLongLong()});
        count(QStringLiteral("sheet list read"));
    }

    // The delete of a row of the list read earlier: that sheet, if it is still stored.
    void deleteListedSheet(int desk, bool insideOther)
    {
        // Reads the list only when this desk has none yet, so most deletes act on a list read some
        // steps earlier.
        if (m_sheetList[desk].empty())
            readSheetList(desk);
        if (m_sheetList[desk].empty())
            return;
        const OpenForm row = m_sheetList[desk].at(pick(int(m_sheetList[desk].size())));
        const auto it = m_sheets.find(row.djh);
        // The row is still the stored sheet only if the number and iid both match. A sheet
        // re-saved since keeps its number but has a new iid.
        const bool stored = it != m_sheets.end() && it->second.iid == row.iid;
        // A sheet that took nothing from a card can always be deleted. Otherwise its stored number
        // must still belong to a card to receive the refund.
        const bool refundable = stored && (it->second.deduction == 0 || cardNumberExists(it->second.tjkh));
        bool removed = false;
        try {
            // Deletes by the iid from the list and returns whether a row was removed.
            removed = chargelist::remove(*m_desks[desk], row.iid);
        } catch (const sql::Error &e) {
            // In a nested step, only an error whose message carries the no-card text is a real
            // refusal; any other error is treated as the lock timeout.
            if (insideOther && !e.message().contains("已不存在")) {
                count(QStringLiteral("waited"));
                return;
            }
            // Such an error is expected only for a stored sheet whose deduction has no card to go
            // back to.
            QVERIFY2(stored && !refundable, qPrintable(e.message()));
            count(QStringLiteral("sheet delete refused"));
            return;
        }
        // A row already gone removes nothing. A stored, refundable sheet must be removed.
        QVERIFY2(removed == refundable, qPrintable(row.djh));
        if (!stored) {
            count(QStringLiteral("sheet delete of a row gone"));
            return;
        }
        m_sheets.erase(it);
        count(QStringLiteral("sheet delete"));
    }

    // The same kind of snapshot for recharges: only the iids as listed.
    void readRechargeList(int desk)
    {
        Tdbhouse &data = *m_desks[desk];
        recharge::openList(data, {});
        m_rechargeList[desk].clear();
        for (int r = 0; r < data.qkty->count(); ++r)
            m_rechargeList[desk].push_back(data.qkty->value(r, "iid").toLongLong());
        count(QStringLiteral("recharge list read"));
    }

    // The delete of a row of the recharge list read earlier: refused when the card's
    // balance no longer holds the amount.
    void deleteListedRecharge(int desk, bool insideOther)
    {
        if (m_rechargeList[desk].empty())
            readRechargeList(desk);
        if (m_rechargeList[desk].empty())
            return;
        const qint64 iid = m_rechargeList[desk].at(pick(int(m_rechargeList[desk].size())));
        const auto it = m_recharges.find(iid);
        const bool stored = it != m_recharges.end();
        // The card is found by the stored number. When no card holds that number, card is -1 and
        // the delete has no card to take the amount from.
        const int card = stored ? cardWithNumber(it->second.tjkh) : -1;
        // A card holding the number must be the recharge's own card.
        QVERIFY(!stored || card < 0 || card == it->second.card);
        bool removed = false;
        try {
            removed = recharge::remove(*m_desks[desk], iid);
        } catch (const sql::Error &e) {
            if (insideOther && !e.message().contains("已不存在")) {
                count(QStringLiteral("waited"));
                return;
            }
            // A database error is expected only for a stored recharge whose number has no card.
            QVERIFY2(stored && card < 0, qPrintable(e.message()));
            count(QStringLiteral("recharge delete refused, no card"));
            return;
        } catch (const recharge::Refused &e) {
            // Refused when the card has already spent part of the recharge. For example, a card
            // with 30000 recharged and 25000 charged has 5000 left and cannot lose a 30000
            // recharge.
            QVERIFY2(stored && card >= 0 && balance(card) < it->second.amount, qPrintable(e.message()));
            count(QStringLiteral("recharge delete refused, spent"));
            return;
        }
        // A row deleted since the list was read removes nothing.
        QCOMPARE(removed, stored);
        if (!stored) {
            count(QStringLiteral("recharge delete of a row gone"));
            return;
        }
        // A removal must come only with a card whose balance covered the amount.
        QVERIFY2(card >= 0 && balance(card) >= it->second.amount, qPrintable(it->second.tjkh));
        m_recharges.erase(it);
        count(QStringLiteral("recharge delete"));
    }

    void fillCorrection(int desk, int card)
    {
        Tdbhouse &data = *m_desks[desk];
        // Opens the balance list filtered by the card's number and looks for the card's own row by
        // iid.
        finance::openBalances(data, m_cards.at(card).tjkh);
        for (int r = 0; r < data.qkty->count(); ++r) {
            if (data.qkty->value(r, "iid").toLongLong() != m_cards.at(card).iid)
                continue;
            CorrectionDialog d;
            d.card = card;
            d.shown = {m_cards.at(card).iid, m_cards.at(card).tjkh, sql::toDouble(data.qkty->value(r, "zczje")),
                       sql::toDouble(data.qkty->value(r, "zxhje"))};
            d.storedRecharged = storedRecharged(card);
            d.storedCharged = storedCharged(card);
            // The list must show the stored totals, drift included, which the model computes.
            QVERIFY(near(d.shown.zczje, d.storedRecharged) && near(d.shown.zxhje, d.storedCharged));
            // The operator types the record sums as they are now, which confirmCorrection later
            // writes.
            d.recharged = recharged(card);
            d.charged = charged(card);
            m_correction[desk] = d;
            count(QStringLiteral("correction dialog"));
            return;
        }
        // The card must appear in its own balance list.
        QFAIL(qPrintable("card not in the balance list: " + m_cards.at(card).tjkh));
    }

    // The correction confirmed: written only when the card still holds the totals shown.
    void confirmCorrection(int desk, bool insideOther)
    {
        // Does nothing when no dialog is open on this desk.
        if (!m_correction[desk])
            return;
        const CorrectionDialog d = *m_correction[desk];
        // For example, a dialog filled at 31234 and 0, followed by a 500 recharge, finds 31734
        // stored and expects the correction to be refused.
        const bool unchanged = storedRecharged(d.card) == d.storedRecharged && storedCharged(d.card) == d.storedCharged;
        bool corrected = false;
        try {
            // Passes the totals the dialog showed; the return value tells whether anything was
            // written.
            corrected = finance::correctTotals(*m_desks[desk], d.shown, text(d.recharged), text(d.charged));
        } catch (const sql::Error &e) {
            QVERIFY2(insideOther, qPrintable(e.message()));
            count(QStringLiteral("waited"));
            return;
        }
        // The dialog closes whether the correction is written or refused; only a lock timeout
        // leaves it open.
        m_correction[desk].reset();
        QCOMPARE(corrected, unchanged);
        if (!corrected) {
            count(QStringLiteral("correction refused"));
            return;
        }
        CardModel &c = m_cards[d.card];
        // Once written, the stored totals equal the typed ones, so the drift is the typed value
        // minus the current record sums; this is 0 when the records are as they were at fill time.
        c.extraRecharged = d.recharged - recharged(d.card);
        c.extraCharged = d.charged - charged(d.card);
        count(QStringLiteral("correction"));
    }

    // The card modify form filled from the card list, as the list screen fills it.
    void fillCardForm(int desk, int card)
    {
        // Queries cards by the card's number and reads the form's fields from the row whose iid
        // matches.
        Tdbhouse &data = *m_desks[desk];
        cards::queryCards(data, QString(), m_cards.at(card).tjkh);
        const Dataset &list = *data.qbkcx;
        for (int r = 0; r < list.count(); ++r) {
            if (list.value(r, "iid").toLongLong() != m_cards.at(card).iid)
                continue;
            cards::CardFields f;
            // Copies each text column into its form field by column name.
            for (const auto &[field, value] :
                 {std::pair{"tjkh", &f.tjkh}, std::pair{"kbh", &f.kbh}, std::pair{"xm", &f.xm},
                  std::pair{"sfzh", &f.sfzh}, std::pair{"lxdh", &f.lxdh}, std::pair{"nl", &f.nl},
                  std::pair{"xb", &f.xb}, std::pair{"dwmc", &f.dwmc}, std::pair{"bzsm", &f.bzsm}})
                *value = sql::toText(list.value(r, QString::fromLatin1(field)));
            // An empty or invalid issue date becomes empty text.
            const QDate bkrq = sql::toDate(list.value(r, "bkrq"));
            f.bkrq = bkrq.isValid() ? fieldvalue::dateText(bkrq) : QString();
            QCOMPARE(f.tjkh, m_cards.at(card).tjkh);
            // The list must show the phone the model holds, which is the only other field the
            // model changes.
            QCOMPARE(f.lxdh, m_cards.at(card).lxdh);
            m_cardForm[desk] = CardForm{card, f};
            count(QStringLiteral("card form"));
            return;
        }
        // The card must appear in the list filtered by its own number.
        QFAIL(qPrintable("card not in the card list: " + m_cards.at(card).tjkh));
    }

    // Often a card that no record carries the number of yet, whose number may change.
    int someFreeCard()
    {
        // Collects the cards whose current number no stored record carries, since only those can
        // be renumbered. 7 times in 8 it picks among them when there are any; otherwise it picks
        // any card.
        std::vector<int> free;
        for (int i = 0; i < int(m_cards.size()); ++i) {
            if (!carried(m_cards.at(i).tjkh))
                free.push_back(i);
        }
        if (!free.empty() && pick(8) > 0)
            return free.at(pick(int(free.size())));
        return pick(int(m_cards.size()));
    }

    // For the modify form: often the card the other desk's recharge form looked up, or one
    // its state list shows.
    int someCardForTheForm(int desk)
    {
        // A third of the time it picks the card the other desk's recharge form found. Another
        // third it picks a card from the other desk's state list if that card's number is not
        // carried. Otherwise it picks a free card.
        const std::optional<RechargeForm> &theirs = m_rechargeForm[1 - desk];
        const int kind = pick(3);
        if (theirs && kind == 0)
            return theirs->card;
        if (!m_stateList[1 - desk].empty() && kind == 1) {
            const int card = m_stateList[1 - desk].at(pick(int(m_stateList[1 - desk].size()))).card;
            if (!carried(m_cards.at(card).tjkh))
                return card;
        }
        return someFreeCard();
    }

    // A card renumbered from a form filled now, and its number issued again from the stock.
    void renumberAndIssueAgain(int desk, bool insideOther)
    {
        // The card's number is read before the form is filled, so the check below can tell whether
        // the renumber went through.
        const int card = someCardForTheForm(desk);
        const QString old = m_cards.at(card).tjkh;
        fillCardForm(desk, card);
        // m_fresh is shared by the R and N numbers, so each fresh number is unique for the whole
        // run.
        confirmCardForm(desk, insideOther, QStringLiteral("R%1").arg(++m_fresh));
        // Only a number the card really gave up, and which sits in m_freed, is issued again.
        if (m_cards.at(card).tjkh != old)
            issueCard(desk, insideOther, old);
    }

    // A number for a card: a new one, a freed one, one that records carry, or another card's.
    QString someNumber(const QString &fresh)
    {
        // Below 40, a freed number when there is one. Below 50, L1, which records carry but no
        // card holds; with no freed numbers, kinds below 40 also land here. From 50 to 59, some
        // card's current number, possibly the edited card's own. Otherwise a fresh number.
        const int kind = pick(100);
        if (kind < 40 && !m_freed.empty()) {
            auto it = m_freed.begin();
            std::advance(it, pick(int(m_freed.size())));
            return it->first;
        }
        if (kind < 50)
            return QStringLiteral("L1");
        if (kind < 60)
            return m_cards.at(pick(int(m_cards.size()))).tjkh;
        return fresh;
    }

    // The modify form confirmed: a new number (newNumber when given), or the same number
    // with a new phone.
    void confirmCardForm(int desk, bool insideOther, const QString &newNumber = QString())
    {
        // Does nothing when no card form is open on this desk.
        if (!m_cardForm[desk])
            return;
        const CardForm form = *m_cardForm[desk];
        CardModel &c = m_cards[form.card];
        // The typed fields start from what the form showed, so only the number or the phone
        // differs from shown.
        cards::CardFields typed = form.shown;
        // A given number is always used. Otherwise it is a number 2 times in 3 and a new phone 1
        // time in 3.
        if (!newNumber.isEmpty())
            typed.tjkh = newNumber;
        else if (pick(3) > 0)
            typed.tjkh = someNumber(QStringLiteral("R%1").arg(++m_fresh));
        else
            typed.lxdh = QStringLiteral("13%1").arg(pick(1000000));
        // Compared with the model's current number. Picking the card's own number is no renumber,
        // and the step then counts as a phone change with the phone unchanged.
        const bool renumbered = typed.tjkh != c.tjkh;
        // The first refusal that applies: the card changed since the form was filled, then its old
        // number carried by records, then the new number held by a card, then the new number
        // carried by records. An empty value means the change must go through.
        QString expected;
        // Changed since the form was filled (a number changed and back again is no change).
        if (form.shown.tjkh != c.tjkh || form.shown.lxdh != c.lxdh)
            expected = QStringLiteral("已被其他收费台修改");
        else if (renumbered && carried(c.tjkh))
            expected = QStringLiteral("卡号不能修改");
        else if (renumbered && cardNumberExists(typed.tjkh))
            expected = QStringLiteral("存在相同的体检卡号！");
        else if (renumbered && carried(typed.tjkh))
            expected = QStringLiteral("不能再给其他体检卡使用");
        try {
            // The stored card is located by iid; shown is what the save compares against the
            // stored row.
            cards::modifyCard(*m_desks[desk], QVariant(c.iid), form.shown, typed);
        } catch (const sql::Error &e) {
            QVERIFY2(insideOther, qPrintable(e.message()));
            count(QStringLiteral("waited"));
            return;
        } catch (const InputRefused &e) {
            // The refusal must be the expected one, found as a fragment of the message.
            QVERIFY2(!expected.isEmpty() && e.message().contains(expected),
                     qPrintable(QStringLiteral("expected “%1”, got “%2”").arg(expected, e.message())));
            // A refused form is closed; only a lock timeout leaves it open for a later step.
            m_cardForm[desk].reset();
            count(QStringLiteral("card change refused (%1)").arg(expected));
            return;
        }
        QVERIFY2(expected.isEmpty(), qPrintable("not refused: " + expected));
        m_cardForm[desk].reset();
        // The phone is taken as typed; after a renumber it is the phone shown.
        c.lxdh = typed.lxdh;
        if (renumbered) {
            // Renumbering is refused while records carry the old number, so a number reaching here
            // is carried by none and can be issued again with this card's serial. A freed number
            // taken by this card leaves the set.
            m_freed[c.tjkh] = FreedNumber{c.kbh, c.xm};
            m_freed.erase(typed.tjkh);
            c.tjkh = typed.tjkh;
            count(QStringLiteral("card number changed"));
        } else {
            count(QStringLiteral("card phone changed"));
        }
    }

    // A card issued under number, or under some number.
    void issueCard(int desk, bool insideOther, const QString &issued = QString())
    {
        // One counter value gives the fresh number, the serial and the holder their matching
        // suffix.
        const int n = ++m_fresh;
        // Reissues the given number, or chooses one through someNumber.
        const QString number = issued.isEmpty() ? someNumber(QStringLiteral("N%1").arg(n)) : issued;
        cards::CardFields f;
        f.tjkh = number;
        f.kbh = QStringLiteral("NB%1").arg(n);
        f.xm = QStringLiteral("新持卡人%1").arg(n);
        // A freed number comes from the stock with its serial, at times to a holder of the
        // same name as the card that gave it up.
        if (const auto freed = m_freed.find(number); freed != m_freed.end()) {
            // A freed number is issued with the serial it had.
            f.kbh = freed->second.kbh;
            // Half the time the new holder has the old holder's name, so the recharge form check
            // must also rely on the serial or the number.
            if (pick(2) == 0)
                f.xm = freed->second.xm;
        }
        f.bkrq = QStringLiteral("2024-03-15");
        // Either a card holds the number, or records still carry it; both are refused, and any
        // other number must be accepted.
        QString expected;
        if (cardNumberExists(number))
            expected = QStringLiteral("存在相同的体检卡号！");
        else if (carried(number))
            expected = QStringLiteral("不能再给其他体检卡使用");
        try {
            // Issues the card through the desk's main connection, with the form's fields.
            cards::issueCard(m_desks[desk]->main(), f);
        } catch (const sql::Error &e) {
            QVERIFY2(insideOther, qPrintable(e.message()));
            count(QStringLiteral("waited"));
            return;
        } catch (const InputRefused &e) {
            QVERIFY2(!expected.isEmpty() && e.message().contains(expected),
                     qPrintable(QStringLiteral("expected “%1”, got “%2”").arg(expected, e.message())));
            count(QStringLiteral("card issue refused (%1)").arg(expected));
            return;
        }
        QVERIFY2(expected.isEmpty(), qPrintable("not refused: " + expected));
        CardModel c;
        c.tjkh = number;
        c.kbh = f.kbh;
        c.xm = f.xm;
        // The new card's iid is read back by its number, which is now unique.
        c.iid =
            sql::scalar(m_desks[desk]->main(), "select iid from t_fkb where tjkh=:k", {{":k", number}}).toLongLong();
        m_cards.push_back(c);
        // Issuing a freed number removes it from m_freed; the count tells the two cases apart.
        count(m_freed.erase(number) ? QStringLiteral("freed number issued") : QStringLiteral("card issued"));
    }

    // Linear search by row id; returns -1 when no model card has it.
    int cardWithIid(qint64 iid) const
    {
        for (int i = 0; i < int(m_cards.size()); ++i) {
            if (m_cards.at(i).iid == iid)
                return i;
        }
        return -1;
    }

    // The recharge form's lookup by the card's number: only a card in state "正常" is found.
    void fillRechargeForm(int desk, int card)
    {
        // Looks the card up by number. The lookup finds only cards in the normal state, so a
        // disabled card is expected to have no matching row.
        Tdbhouse &data = *m_desks[desk];
        const CardModel &c = m_cards.at(card);
        lookups::searchCards(data, c.tjkh);
        const Dataset &found = *data.qdcty;
        for (int r = 0; r < found.count(); ++r) {
            if (found.value(r, "iid").toLongLong() != c.iid)
                continue;
            // A card the lookup found must be in the normal state in the model.
            QCOMPARE(c.lb, cards::StateNormal);
            const lookups::Card shown = lookups::cardAt(found, r);
            QCOMPARE(shown.tjkh, c.tjkh);
            // The lookup's balance must equal the model's, drift included.
            QVERIFY(near(shown.ye, balance(card)));
            // The form keeps the number, serial and holder the lookup showed, with the model
            // balance at this moment.
            m_rechargeForm[desk] = RechargeForm{card, c.iid, shown.tjkh, shown.kbh, shown.xm, balance(card)};
            count(QStringLiteral("recharge form"));
            return;
        }
        // A card missing from the lookup must be disabled.
        QVERIFY2(c.lb != cards::StateNormal, qPrintable("card not found by the lookup: " + c.tjkh));
        count(QStringLiteral("recharge lookup of a disabled card"));
    }

    // The recharge form saved: on the card it looked up while that card still holds the
    // number, serial and holder shown and is "正常".
    void confirmRechargeForm(int desk, bool insideOther)
    {
        // Does nothing when no recharge form is open on this desk.
        if (!m_rechargeForm[desk])
            return;
        const RechargeForm form = *m_rechargeForm[desk];
        const CardModel &c = m_cards.at(form.card);
        // From 1 to 50000 cents, always positive, so the amount refusal never applies here.
        const Cents amount = 1 + pick(50000);
        recharge::Entry e;
        e.tjkh = form.tjkh;
        e.kbh = form.kbh;
        e.czrq = QStringLiteral("2024-03-15");
        e.xm = form.xm;
        // The balances come from the form, even when they are stale, as they would on the screen.
        e.kyye = text(form.balance);
        e.czje = text(amount);
        e.kxye = text(form.balance + amount);
        e.cardIid = form.iid;
        QString expected;
        // When the card's number, serial or holder no longer matches the form, the refusal text is
        // what recharge::cardChanged gives for this entry. Otherwise a disabled card is refused,
        // and anything else must be saved.
        if (c.tjkh != form.tjkh || c.kbh != form.kbh || c.xm != form.xm)
            expected = recharge::cardChanged(e);
        else if (c.lb != cards::StateNormal)
            expected = recharge::noCardMessage();
        QString refused;
        try {
            refused = refusalOf([&] { recharge::save(*m_desks[desk], e); });
        } catch (const sql::Error &error) {
            QVERIFY2(insideOther, qPrintable(error.message()));
            count(QStringLiteral("waited"));
            return;
        }
        // The form closes on every outcome except a lock timeout.
        m_rechargeForm[desk].reset();
        QCOMPARE(refused, expected);
        if (!expected.isEmpty()) {
            // A stale form on a renumbered card and a stale form on a card disabled since the
            // lookup are counted apart.
            count(c.tjkh != form.tjkh ? QStringLiteral("recharge form of a renumbered card refused")
                                      : QStringLiteral("recharge form of a disabled card refused"));
            return;
        }
        // As in doRecharge, the new row is taken as the highest iid.
        const qint64 iid = sql::scalar(m_desks[desk]->main(), "select max(iid) from t_czb").toLongLong();
        QVERIFY(!m_recharges.count(iid));
        // Recorded under the form's number, which matched the card's current number when the save
        // was expected to go through.
        m_recharges[iid] = RechargeModel{form.card, form.tjkh, amount};
        count(QStringLiteral("recharge from a form"));
    }

    // The card state screens' list, every state.
    void readStateList(int desk)
    {
        // Lists cards in every state and keeps, for each row, the model card and what the row
        // showed.
        Tdbhouse &data = *m_desks[desk];
        cards::queryCards(data, QString(), QString(), cards::StateAll);
        m_stateList[desk].clear();
        for (int r = 0; r < data.qbkcx->count(); ++r) {
            const qint64 iid = data.qbkcx->value(r, "iid").toLongLong();
            // Every listed card must be a model card.
            const int card = cardWithIid(iid);
            QVERIFY(card >= 0);
            m_stateList[desk].push_back(
                {card, {iid, sql::toText(data.qbkcx->value(r, "tjkh")), sql::toText(data.qbkcx->value(r, "lb"))}});
        }
        count(QStringLiteral("state list read"));
    }

    // 设置禁用 or 设置卡正常 on a row of the list read earlier (the other state than the row
    // shows): the row's card switches while it still holds the number and state shown.
    void switchListedState(int desk, bool insideOther)
    {
        if (m_stateList[desk].empty())
            readStateList(desk);
        // The list can never be empty after a read, because every model card is listed.
        const StateRow row = m_stateList[desk].at(pick(int(m_stateList[desk].size())));
        // The target is the state other than the one the row shows, not other than the card's
        // current state.
        const QString target = row.shown.lb == cards::StateNormal ? cards::StateDisabled : cards::StateNormal;
        CardModel &c = m_cards[row.card];
        // The switch must go through only when both the number and the state are still as the row
        // showed them.
        const bool unchanged = c.tjkh == row.shown.tjkh && c.lb == row.shown.lb;
        try {
            // Switches the card using the row as shown; a mismatch with the stored card comes back
            // as CardChanged.
            cards::setCardState(m_desks[desk]->main(), row.shown, target);
        } catch (const sql::Error &e) {
            QVERIFY2(insideOther, qPrintable(e.message()));
            count(QStringLiteral("waited"));
            return;
        } catch (const cards::CardChanged &e) {
            QVERIFY2(!unchanged, qPrintable(e.message()));
            // A renumbered card and a card whose state the other desk already switched are counted
            // apart.
            count(c.tjkh != row.shown.tjkh ? QStringLiteral("state switch of a renumbered card refused")
                                           : QStringLiteral("state switch of a card switched elsewhere refused"));
            return;
        }
        QVERIFY2(unchanged, qPrintable("switched from a stale row: " + row.shown.tjkh));
        // The model takes the target state only after the switch succeeded.
        c.lb = target;
        count(target == cards::StateNormal ? QStringLiteral("card enabled") : QStringLiteral("card disabled"));
    }

    // Desk 1 acts between desk 0's reads and writes of a new sheet or a re-save.
    void interleaved()
    {
        // ran keeps the hook to a single nested step, even if the save reaches its write point
        // more than once.
        bool ran = false;
        examsheet::setBeforeWriteHook([this, &ran] {
            if (ran)
                return;
            ran = true;
            // The nested step runs on desk 1 while desk 0 has read but not yet written.
            step(true);
        });
        // Half the time the nested step lands inside an edit, when desk 0 has a sheet open;
        // otherwise inside a new sheet.
        if (m_open[0] && pick(2) == 0)
            reSave(0, false);
        else
            newSheet(0, false);
        // Clears the hook so later saves run without nesting.
        examsheet::setBeforeWriteHook({});
        count(QStringLiteral("interleaved"));
    }

    TestDatabases &m_db;
    std::mt19937_64 m_random;
    Tdbhouse *m_desks[2] = {nullptr, nullptr};
    // The number each desk's new-sheet form holds, taken when that form was last reset.
    QString m_formNumber[2];
    std::optional<OpenForm> m_open[2];
    std::vector<OpenForm> m_sheetList[2];
    std::vector<qint64> m_rechargeList[2];
    std::optional<CorrectionDialog> m_correction[2];
    std::optional<CardForm> m_cardForm[2];
    std::vector<CardModel> m_cards;
    std::map<QString, SheetModel> m_sheets;
    std::map<qint64, RechargeModel> m_recharges;
    // Each key is a freed number, and the value is the serial and holder it had.
    std::map<QString, FreedNumber> m_freed; // numbers that a card gave up and no record carries
    std::optional<RechargeForm> m_rechargeForm[2];
    std::vector<StateRow> m_stateList[2];
    // Counts per action label, printed by figures.
    std::map<QString, int> m_counts;
    // Shared by fresh R and N numbers, new serials and new holder names.
    int m_fresh = 0;
};

// A sheet for the fixed cases, with the shown balances set to 0 and the change derived from the
// three amounts by the form's helper.
examsheet::Sheet paidSheet(const QString &number, const sheetdata::Card &card, const QString &total,
                           const QString &deduction, const QString &cash)
{
    examsheet::Sheet s;
    s.date = QStringLiteral("2024-03-15");
    s.number = number;
    s.cardNo = card.tjkh;
    s.serial = card.kbh;
    s.name = card.xm;
    s.total = total;
    s.balance = QStringLiteral("0");
    s.deduction = deduction;
    s.balanceAfter = QStringLiteral("0");
    s.cash = cash;
    s.change = examsheet::change(deduction, cash, total).value_or(QString());
    return s;
}

// Another workstation: work runs on a desk of its own in a thread of its own, so that it
// can wait for a lock this desk holds.
class OtherWorkstation {
public:
    // Runs work on its own thread with a desk made on that thread. A UserError's message becomes
    // the outcome, so a refusal can be compared like any other result.
    OtherWorkstation(TestDatabases &db, std::function<QString(Tdbhouse &)> work)
    {
        // db, work and this are captured, so the object and db must outlive the thread, which the
        // destructor ensures by waiting.
        m_thread.reset(QThread::create([&db, work, this] {
            // A desk's connections belong to the thread that made them.
            std::unique_ptr<Tdbhouse> desk = db.secondDesk();
            try {
                m_outcome = work(*desk);
            } catch (const UserError &e) {
                m_outcome = e.message();
            }
        }));
    }
    // Waits for the thread even when outcome was never asked for.
    ~OtherWorkstation() { m_thread->wait(); }

    void start() { m_thread->start(); }
    // Waits for the work to end before returning its result.
    QString outcome()
    {
        m_thread->wait();
        return m_outcome;
    }

private:
    std::unique_ptr<QThread> m_thread;
    QString m_outcome;
};

} // namespace

class TestCardMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void twoDesksKeepEveryCardRight()
    {
        // A seed set in the environment replays a run; otherwise a fixed seed is used.
        const quint64 seed = qEnvironmentVariableIsSet("EXAMDESK_MODEL_SEED")
                                 ? qEnvironmentVariable("EXAMDESK_MODEL_SEED").toULongLong()
                                 : 20240315;
        // The number of steps, 300 unless set in the environment.
        const int steps = qEnvironmentVariableIsSet("EXAMDESK_MODEL_STEPS")
                              ? qEnvironmentVariableIntValue("EXAMDESK_MODEL_STEPS")
                              : 300;
        qInfo("card money model: seed %llu, %d steps (EXAMDESK_MODEL_SEED, EXAMDESK_MODEL_STEPS replay it)",
              static_cast<unsigned long long>(seed), steps);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        db.data()->CurrentUserId = QStringLiteral("01");
        db.data()->CurrentUserName = QStringLiteral("收费员甲");
        // A second desk on the same databases, acting as the other workstation within this thread.
        std::unique_ptr<Tdbhouse> second = db.secondDesk();
        // The same operator id on both desks: their new sheets contend for numbers.
        second->CurrentUserId = QStringLiteral("01");
        // The same operator id as desk 0, so both desks draw new sheet numbers from one sequence
        // and can collide.
        second->CurrentUserName = QStringLiteral("收费员乙");
        {
            // Inside the first desk's transaction the second gives up where it would wait.
            QSqlQuery q(second->main());
            // Both desks run on one thread, so a desk-1 write blocked by desk 0's open transaction
            // would never be released. The 50 ms timeout turns that wait into an error, which the
            // model counts as waited.
            QVERIFY(q.exec(db.engine() == Dialect::Engine::PostgreSQL ? "set lock_timeout = 50"
                                                                      : "pragma busy_timeout = 50"));
        }
        // Desk 0 is the first desk and desk 1 the second.
        Model model(db, *db.data(), *second, seed);
        // Four cards K1..K4 and the renamed L9 card.
        model.setUp(4);
        for (int i = 0; i < steps; ++i) {
            model.step();
            // Stops at the first failure and prints the step, the seed and the counts so far.
            if (QTest::currentTestFailed()) {
                qInfo("failed at step %d of seed %llu; so far: %s", i, static_cast<unsigned long long>(seed),
                      qPrintable(model.figures()));
                return;
            }
        }
        // The correction must succeed before check, which would otherwise fail on drift.
        model.correctEveryCard();
        if (QTest::currentTestFailed())
            return;
        model.check();
        qInfo("card money model: %s", qPrintable(model.figures()));
    }

    // Another desk acts on the card (or sheet) that a sheet save holds locked: it waits for
    // the save, then sees it and refuses. Step by step: the other desk starts inside the save,
    // once its statement is seen waiting (PostgreSQL) the save goes on and commits. On SQLite
    // the other desk's write waits for the file's write lock, with the same outcome.
    void actionWaitingForASheetSaveSeesIt_data()
    {
        // action selects the other desk's work, and outcome is what that work must end in.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("outcome");
        // The sheet saved on K2 meanwhile makes K2's number carried, so the renumber must be
        // refused.
        QTest::newRow("card number change") << "renumber"
                                            << "体检卡“K2”已有体检单或充值记录，这些记录记在这个卡号上，卡号不能修改！"
                                               "请把卡号改回“K2”再保存其他资料；要用别的卡号，请另办一张新卡。";
        // The save takes K1's whole balance of 100, so deleting the 100 recharge must be refused.
        QTest::newRow("recharge delete") << "recharge delete"
                                         << "体检卡“K1”的卡中余额0少于要删除的充值100，充值记录不能删除！"
                                            "要删除它，请先删除用这张卡扣费的体检单。";
        // The save changes K1's charged total, so totals filled before it no longer match.
        QTest::newRow("balance correction") << "correction"
                                            << "not corrected";
        // The re-save stores the sheet under a new iid, so the iid read before it matches no row.
        QTest::newRow("charge list delete of the sheet saved again") << "sheet delete"
                                                                     << "not stored";
    }
    void actionWaitingForASheetSaveSeesIt()
    {
        QFETCH(QString, action);
        QFETCH(QString, outcome);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        Tdbhouse &desk = *db.data();
        desk.CurrentUserId = QStringLiteral("01");
        desk.CurrentUserName = QStringLiteral("收费员甲");
        // K1 and K2 as sheetdata::Card values with number, serial and holder.
        const sheetdata::Card k1(QStringLiteral("K1"), QStringLiteral("B1"), QStringLiteral("张三"));
        const sheetdata::Card k2(QStringLiteral("K2"), QStringLiteral("B2"), QStringLiteral("李四"));
        sheetdata::addCard(db.main(), k1);
        sheetdata::addCard(db.main(), k2);
        // Gives both cards the same issue date, which the modify form's shown fields include.
        sql::exec(db.main(), "update t_fkb set bkrq=:d", {{":d", QDate(2024, 3, 1)}});
        // A recharge of 100 on K1, from a shown balance of 0 to 100, which must be accepted.
        const recharge::Entry topUp{"K1", "B1", "2024-03-15", "张三", "", "0", "100", "100", ""};
        QCOMPARE(refusalOf([&] { recharge::save(desk, topUp); }), QString());
        // The only t_czb row, the one the recharge delete targets.
        const qint64 rechargeIid = sql::scalar(db.main(), "select iid from t_czb").toLongLong();
        const QString number = QStringLiteral("TJ240315010001");
        qint64 storedIid = 0;
        // For the delete case a 40 sheet on K1 is stored first, so the save below is an edit of
        // it.
        if (action == "sheet delete") {
            sheetdata::fillScratch(db.local(), number, {{QStringLiteral("体检"), 1.0, 40.0}});
            QCOMPARE(int(sheetdata::trySave(desk, paidSheet(number, k1, "40", "40", "0"), false).status),
                     int(sheetdata::Outcome::Saved));
            storedIid = examsheet::storedIid(desk, number);
        }
        // What the other desk's screen was filled with before the save began.
        finance::openBalances(desk, "K1");
        // The balance row as read before the save: 100 recharged and 0 charged, since only the
        // delete case stores a sheet beforehand.
        const finance::CardTotals shownTotals{desk.qkty->field("iid").toLongLong(), "K1", desk.qkty->number("zczje"),
                                              desk.qkty->number("zxhje")};
        // The fields the modify form would show for K2 before the save.
        cards::CardFields shownCard{"K2", "B2", "李四", "", "", "30", "男", "2024-03-01", "第一中学", ""};
        const qint64 k2Iid = sql::scalar(db.main(), "select iid from t_fkb where tjkh='K2'").toLongLong();

        // The work runs against its own desk on the other thread; each branch returns a label, and
        // a refusal returns its message.
        OtherWorkstation other(db, [&](Tdbhouse &d) -> QString {
            if (action == "renumber") {
                cards::CardFields typed = shownCard;
                typed.tjkh = QStringLiteral("K7");
                cards::modifyCard(d, QVariant(k2Iid), shownCard, typed);
                return QStringLiteral("renumbered");
            }
            if (action == "recharge delete")
                return recharge::remove(d, rechargeIid) ? QStringLiteral("removed") : QStringLiteral("not stored");
            if (action == "correction")
                return finance::correctTotals(d, shownTotals, "150", "0") ? QStringLiteral("corrected")
                                                                          : QStringLiteral("not corrected");
            return chargelist::remove(d, storedIid) ? QStringLiteral("removed") : QStringLiteral("not stored");
        });
        // A separate desk used to watch, from this thread, for the other desk's blocked statement.
        std::unique_ptr<Tdbhouse> observer = db.secondDesk();
        // Starts the other desk inside the save, before its write. On PostgreSQL it waits up to 20
        // seconds until some lock request in this database is not granted, so the save continues
        // only once the other desk is blocked.
        examsheet::setBeforeWriteHook([&] {
            other.start();
            if (db.engine() == Dialect::Engine::PostgreSQL) {
                QTRY_VERIFY_WITH_TIMEOUT(sql::number(observer->main(),
                                                     "select count(*) from pg_locks l join pg_stat_activity a "
                                                     "on a.pid = l.pid where not l.granted "
                                                     "and a.datname = current_database()")
                                             > 0,
                                         20000);
            }
        });
        // The save: a sheet on K2 paid in cash, or one taking K1's 100 (60 of it for the
        // correction), or the stored sheet saved again.
        examsheet::Sheet s = action == "renumber"       ? paidSheet(number, k2, "30", "0", "30")
                             : action == "correction"   ? paidSheet(number, k1, "60", "60", "0")
                             : action == "sheet delete" ? paidSheet(number, k1, "70", "70", "0")
                                                        : paidSheet(number, k1, "100", "100", "0");
        // Zero except in the delete case, where it names the stored sheet being edited.
        s.storedIid = storedIid;
        // One item line equal to the sheet's total.
        sheetdata::fillScratch(db.local(), number, {{QStringLiteral("体检"), 1.0, s.total.toDouble()}});
        // Saved as an edit only in the delete case.
        const sheetdata::Outcome r = sheetdata::trySave(desk, s, action == "sheet delete");
        examsheet::setBeforeWriteHook({});
        QCOMPARE(int(r.status), int(sheetdata::Outcome::Saved));
        // Waits for the other desk, which could only finish after the save committed.
        QCOMPARE(other.outcome(), outcome);

        // Nothing of the other desk's action was written.
        const sheetdata::Totals t1 = sheetdata::totals(db.main(), "K1");
        // Only the renumber case paid in cash. For example, in the correction case K1 has 100
        // recharged, 60 charged and 40 left.
        const double charged = action == "renumber" ? 0 : s.deduction.toDouble();
        QCOMPARE(t1, (sheetdata::Totals{100, charged, 100 - charged}));
        // The recharge is still stored.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_czb"), 1.0);
        // K2 still holds its number.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb where tjkh='K2'"), 1.0);
        // The sheet is stored under the card it was saved on.
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select tjkh from t_xhhzb where djh=:d", {{":d", number}})),
                 s.cardNo);
    }
};

QTEST_MAIN(TestCardMoney)
#include "test_cardmoney.moc"
