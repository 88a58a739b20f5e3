// A seeded random run of the card-money actions by two desks on one database, checked
// against a model kept in whole cents. EXAMDESK_MODEL_SEED and EXAMDESK_MODEL_STEPS replay
// or lengthen a run; the seed and the step count are printed.

#include "business/chargelist/chargelist.h"
#include "business/examsheet/examsheet.h"
#include "business/finance/finance.h"
#include "business/recharge/recharge.h"
#include "common/docno.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "sheetdata.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>

using examsheet::SaveResult;

namespace {

using Cents = qint64;

QString text(Cents c)
{
    return money::text(double(c) / 100.0);
}

bool near(double value, Cents cents)
{
    return std::fabs(value - double(cents) / 100) < 0.005;
}

struct CardModel {
    qint64 iid = 0;
    QString tjkh, kbh, xm;
    Cents recharged = 0;
};

struct SheetModel {
    qint64 iid = 0;
    int card = 0; // index into the cards
    QString tjkh; // the card number stored with it
    Cents deduction = 0, cash = 0, change = 0, total = 0;
};

struct OpenForm {
    QString djh;
    qint64 iid = 0;
};

class Model {
public:
    Model(TestDatabases &db, Tdbhouse &first, Tdbhouse &second, quint64 seed)
        : m_db(db)
        , m_random(seed)
    {
        m_desks[0] = &first;
        m_desks[1] = &second;
    }

    void addCards(int n)
    {
        for (int i = 0; i < n; ++i) {
            CardModel c;
            c.tjkh = QStringLiteral("K%1").arg(i + 1);
            c.kbh = QStringLiteral("B%1").arg(i + 1);
            c.xm = QStringLiteral("持卡人%1").arg(i + 1);
            sheetdata::addCard(m_db.main(), {c.tjkh, c.kbh, c.xm});
            c.iid = sql::scalar(m_db.main(), "select iid from t_fkb where tjkh=:k", {{":k", c.tjkh}}).toLongLong();
            m_cards.push_back(c);
            doRecharge(0, i, 30000, false);
        }
        for (int d : {0, 1})
            m_formNumber[d] = NextChargeDocNo(*m_desks[d]);
    }

    void step(bool insideOther = false)
    {
        const int desk = insideOther ? 1 : pick(2);
        const int kind = pick(100);
        if (!insideOther && kind < 15) {
            interleaved();
        } else if (kind < 30) {
            const Cents amount = pick(100) < 85 ? 1 + pick(50000) : std::array<Cents, 3>{0, -5000, 0}[pick(3)];
            doRecharge(desk, pick(int(m_cards.size())), amount, insideOther);
        } else if (kind < 55) {
            newSheet(desk, insideOther);
        } else if (kind < 62) {
            // Opened now, saved in a later step: the other desk may act on it meanwhile.
            openSheet(desk);
        } else if (kind < 85) {
            if (!m_open[desk])
                openSheet(desk);
            reSave(desk, insideOther);
        } else if (kind < 97) {
            deleteSheet(desk, insideOther);
        } else {
            renameCard(desk, pick(int(m_cards.size())), insideOther);
        }
    }

    void check()
    {
        Cents deductions = 0, kept = 0, totals = 0;
        std::map<int, Cents> charged;
        for (const auto &[djh, s] : m_sheets) {
            charged[s.card] += s.deduction;
            deductions += s.deduction;
            kept += s.cash - s.change;
            totals += s.total;
        }
        for (int i = 0; i < int(m_cards.size()); ++i) {
            const CardModel &c = m_cards.at(i);
            QSqlQuery q = sql::exec(m_db.main(), "select tjkh, zczje, zxhje, ye from t_fkb where iid=:i",
                                    {{":i", c.iid}});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), c.tjkh);
            const double zczje = q.value(1).toDouble(), zxhje = q.value(2).toDouble(), ye = q.value(3).toDouble();
            const QString what = QStringLiteral("card %1: zczje %2 zxhje %3 ye %4, expected %5 and %6")
                                     .arg(c.tjkh)
                                     .arg(zczje, 0, 'g', 17)
                                     .arg(zxhje, 0, 'g', 17)
                                     .arg(ye, 0, 'g', 17)
                                     .arg(text(c.recharged), text(charged[i]));
            QVERIFY2(std::fabs(zczje - double(c.recharged) / 100) < 0.005, qPrintable(what));
            QVERIFY2(std::fabs(zxhje - double(charged[i]) / 100) < 0.005, qPrintable(what));
            QVERIFY2(std::fabs(ye - (zczje - zxhje)) < 0.005, qPrintable(what));
        }

        // The stored sheets are the model's, each with its deduction and card.
        QSqlQuery q = sql::exec(m_db.main(), "select djh, iid, tjkh, kzkkje, xjje, zlje, zje from t_xhhzb");
        int stored = 0;
        while (q.next()) {
            ++stored;
            const QString djh = q.value(0).toString();
            const auto it = m_sheets.find(djh);
            QVERIFY2(it != m_sheets.end(), qPrintable("sheet not in the model: " + djh));
            QCOMPARE(q.value(1).toLongLong(), it->second.iid);
            QCOMPARE(q.value(2).toString(), it->second.tjkh);
            QCOMPARE(q.value(3).toDouble(), double(it->second.deduction) / 100);
            QVERIFY(near(q.value(5).toDouble(), it->second.change));
        }
        QCOMPARE(stored, int(m_sheets.size()));
        // The same from the stored rows alone: recharges and deductions against the cards.
        QVERIFY(std::fabs(sql::number(m_db.main(), "select sum(czje) from t_czb")
                          - sql::number(m_db.main(), "select sum(zczje) from t_fkb"))
                < 0.005);
        QVERIFY(std::fabs(sql::number(m_db.main(), "select sum(kzkkje) from t_xhhzb")
                          - sql::number(m_db.main(), "select sum(zxhje) from t_fkb"))
                < 0.005);

        const finance::Takings t = finance::sumTakings(*m_desks[0], QString(), QString());
        const QString what = QStringLiteral("takings %1 %2 %3, expected %4 %5 %6")
                                 .arg(t.tjkje, 0, 'g', 17)
                                 .arg(t.xjje, 0, 'g', 17)
                                 .arg(t.zje, 0, 'g', 17)
                                 .arg(text(deductions), text(kept), text(totals));
        QVERIFY2(near(t.tjkje, deductions) && near(t.xjje, kept) && near(t.zje, totals), qPrintable(what));
        QCOMPARE(deductions + kept, totals);
        // ... and the by-item figure, the sum of the stored lines.
        QVERIFY(near(sql::number(m_db.main(), "select sum(je) from t_xhmxb"), totals));
    }

    QString figures() const
    {
        QStringList parts;
        for (const auto &[what, n] : m_counts)
            parts << QStringLiteral("%1 %2").arg(what).arg(n);
        return parts.join(QStringLiteral(", "));
    }

private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    void count(const QString &what) { ++m_counts[what]; }

    Cents balance(int card) const
    {
        Cents charged = 0;
        for (const auto &[djh, s] : m_sheets) {
            if (s.card == card)
                charged += s.deduction;
        }
        return m_cards.at(card).recharged - charged;
    }

    bool cardNumberExists(const QString &tjkh) const
    {
        for (const CardModel &c : m_cards) {
            if (c.tjkh == tjkh)
                return true;
        }
        return false;
    }

    // A result inside another desk's save may be a lock failure: nothing was written then.
    static bool gaveUp(bool insideOther, SaveResult::Status status)
    {
        return insideOther && status == SaveResult::Status::Failed;
    }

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
        QString refused;
        try {
            refused = recharge::save(*m_desks[desk], e);
        } catch (const sql::Error &error) {
            QVERIFY2(insideOther, qPrintable(error.message()));
            count(QStringLiteral("waited"));
            return;
        }
        if (amount <= 0) {
            QCOMPARE(refused, QStringLiteral("充值金额必须大于0！"));
            count(QStringLiteral("recharge refused"));
            return;
        }
        QCOMPARE(refused, QString());
        m_cards[card].recharged += amount;
        count(QStringLiteral("recharge"));
    }

    // What a save of sheet (replacing `replaced` when set) on card must end in, checked in
    // the order the save checks.
    enum class Expect { Saved, Short, Gone, Holder, NoRefundCard, Overdrawn };
    Expect expect(int card, Cents total, Cents deduction, Cents cash, bool holderMatches,
                  const std::optional<OpenForm> &form) const
    {
        if (deduction + cash < total)
            return Expect::Short;
        Cents available = balance(card);
        if (form) {
            const auto it = m_sheets.find(form->djh);
            if (it == m_sheets.end() || it->second.iid != form->iid)
                return Expect::Gone;
        }
        if (!holderMatches)
            return Expect::Holder;
        if (form) {
            const SheetModel &old = m_sheets.at(form->djh);
            if (old.deduction != 0 && !cardNumberExists(old.tjkh))
                return Expect::NoRefundCard;
            if (old.card == card)
                available += old.deduction;
        }
        if (deduction > 0 && deduction > available)
            return Expect::Overdrawn;
        return Expect::Saved;
    }

    // The payment of a sheet of total on card: mostly sound, sometimes not.
    void payment(int card, Cents total, Cents available, Cents *deduction, Cents *cash)
    {
        const int kind = pick(100);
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
        Q_UNUSED(card);
    }

    SaveResult saveSheet(int desk, const QString &number, int card, Cents total, Cents deduction, Cents cash,
                         bool holderMatches, const std::optional<OpenForm> &form)
    {
        const CardModel &c = m_cards.at(card);
        examsheet::Sheet s;
        s.date = QStringLiteral("2024-03-15");
        s.number = number;
        s.cardNo = c.tjkh;
        s.serial = c.kbh;
        s.name = holderMatches ? c.xm : QStringLiteral("别人");
        s.total = text(total);
        s.balance = text(balance(card));
        s.deduction = text(deduction);
        s.balanceAfter = examsheet::balanceAfter(s.balance, s.deduction).value_or(QString());
        s.cash = text(cash);
        s.change = examsheet::change(s.deduction, s.cash, s.total).value_or(QString());
        s.storedIid = form ? form->iid : 0;
        sheetdata::fillScratch(m_desks[desk]->local(), number, {{QStringLiteral("体检"), 1.0, double(total) / 100}});
        return examsheet::save(*m_desks[desk], s, form.has_value());
    }

    void record(int desk, const SaveResult &r, Expect e, int card, Cents total, Cents deduction, Cents cash,
                const std::optional<OpenForm> &form, bool insideOther)
    {
        if (gaveUp(insideOther, r.status)) {
            count(QStringLiteral("waited"));
            return;
        }
        const QString what =
            QStringLiteral("expected %1, got status %2: %3").arg(int(e)).arg(int(r.status)).arg(r.message);
        switch (e) {
        case Expect::Saved: {
            QVERIFY2(r.status == SaveResult::Status::Saved, qPrintable(what));
            if (form)
                m_sheets.erase(form->djh);
            SheetModel s;
            s.card = card;
            s.tjkh = m_cards.at(card).tjkh;
            s.total = total;
            s.deduction = deduction;
            s.cash = cash;
            s.change = deduction + cash - total;
            s.iid = examsheet::storedIid(*m_desks[desk], r.number);
            QVERIFY(!m_sheets.count(r.number));
            m_sheets[r.number] = s;
            count(form                         ? QStringLiteral("re-save")
                  : r.renumberedFrom.isEmpty() ? QStringLiteral("new sheet")
                                               : QStringLiteral("renumbered sheet"));
            return;
        }
        case Expect::Short:
            QVERIFY2(r.status == SaveResult::Status::Invalid && r.focus == examsheet::Field::Cash, qPrintable(what));
            break;
        case Expect::Gone:
            QVERIFY2(r.status == SaveResult::Status::Refused && r.message.contains("已被其他收费台删除或重新保存"),
                     qPrintable(what));
            break;
        case Expect::Holder:
            QVERIFY2(r.status == SaveResult::Status::Refused && r.message.contains("不符"), qPrintable(what));
            break;
        case Expect::NoRefundCard:
            QVERIFY2(r.status == SaveResult::Status::Refused && r.message.contains("已不存在"), qPrintable(what));
            break;
        case Expect::Overdrawn:
            QVERIFY2(r.status == SaveResult::Status::Refused && r.focus == examsheet::Field::Deduction,
                     qPrintable(what));
            break;
        }
        count(QStringLiteral("sheet refused"));
    }

    void newSheet(int desk, bool insideOther)
    {
        const int card = pick(int(m_cards.size()));
        const Cents total = 100 + pick(30000);
        Cents deduction = 0, cash = 0;
        payment(card, total, balance(card), &deduction, &cash);
        const bool holder = pick(100) >= 5;
        const Expect e = expect(card, total, deduction, cash, holder, std::nullopt);
        // The number was taken when the desk's form was last reset: the other desk may
        // have stored a sheet under it since.
        const QString number = m_formNumber[desk];
        const SaveResult r = saveSheet(desk, number, card, total, deduction, cash, holder, std::nullopt);
        record(desk, r, e, card, total, deduction, cash, std::nullopt, insideOther);
        if (r.status == SaveResult::Status::Saved) {
            QCOMPARE(r.renumberedFrom.isEmpty(), r.number == number);
            m_formNumber[desk] = NextChargeDocNo(*m_desks[desk]);
        }
    }

    // A stored sheet to act on: often the one the other desk has open, so that the two
    // desks meet on one sheet.
    QString someSheet(int desk)
    {
        const std::optional<OpenForm> &theirs = m_open[1 - desk];
        if (theirs && m_sheets.count(theirs->djh) && pick(2) == 0)
            return theirs->djh;
        auto it = m_sheets.begin();
        std::advance(it, pick(int(m_sheets.size())));
        return it->first;
    }

    void openSheet(int desk)
    {
        if (m_sheets.empty())
            return;
        const auto it = m_sheets.find(someSheet(desk));
        m_open[desk] = OpenForm{it->first, examsheet::storedIid(*m_desks[desk], it->first)};
        QCOMPARE(m_open[desk]->iid, it->second.iid);
        count(QStringLiteral("open"));
    }

    void reSave(int desk, bool insideOther)
    {
        if (!m_open[desk])
            return;
        const OpenForm form = *m_open[desk];
        const auto it = m_sheets.find(form.djh);
        // Mostly on the same card; sometimes moved to another one.
        const int card = it != m_sheets.end() && pick(100) < 70 ? it->second.card : pick(int(m_cards.size()));
        Cents available = balance(card);
        if (it != m_sheets.end() && it->second.card == card)
            available += it->second.deduction;
        const Cents total = 100 + pick(30000);
        Cents deduction = 0, cash = 0;
        payment(card, total, available, &deduction, &cash);
        const Expect e = expect(card, total, deduction, cash, true, form);
        const SaveResult r = saveSheet(desk, form.djh, card, total, deduction, cash, true, form);
        record(desk, r, e, card, total, deduction, cash, form, insideOther);
        if (!gaveUp(insideOther, r.status))
            m_open[desk].reset(); // the form closes or is closed to be opened afresh
    }

    void deleteSheet(int desk, bool insideOther)
    {
        if (m_sheets.empty())
            return;
        const auto it = m_sheets.find(someSheet(desk));
        const QString djh = it->first;
        const bool refundable = it->second.deduction == 0 || cardNumberExists(it->second.tjkh);
        try {
            QVERIFY(chargelist::remove(*m_desks[desk], it->second.iid));
        } catch (const sql::Error &e) {
            if (insideOther && !e.message().contains("已不存在")) {
                count(QStringLiteral("waited"));
                return;
            }
            QVERIFY2(!refundable, qPrintable(e.message()));
            count(QStringLiteral("delete refused"));
            return;
        }
        QVERIFY2(refundable, qPrintable(djh));
        m_sheets.erase(djh);
        count(QStringLiteral("delete"));
    }

    // The card records correct a card's number (on the desk's own connection).
    void renameCard(int desk, int card, bool insideOther)
    {
        const QString number = QStringLiteral("R%1").arg(m_renames + 1);
        try {
            sql::exec(m_desks[desk]->main(), "update t_fkb set tjkh=:t where iid=:i",
                      {{":t", number}, {":i", m_cards.at(card).iid}});
        } catch (const sql::Error &e) {
            QVERIFY2(insideOther, qPrintable(e.message()));
            count(QStringLiteral("waited"));
            return;
        }
        ++m_renames;
        m_cards[card].tjkh = number;
        count(QStringLiteral("card number changed"));
    }

    // Desk 1 acts between desk 0's reads and writes of a new sheet or a re-save.
    void interleaved()
    {
        bool ran = false;
        examsheet::setBeforeWriteHook([this, &ran] {
            if (ran)
                return;
            ran = true;
            step(true);
        });
        if (m_open[0] && pick(2) == 0)
            reSave(0, false);
        else
            newSheet(0, false);
        examsheet::setBeforeWriteHook({});
        count(QStringLiteral("interleaved"));
    }

    TestDatabases &m_db;
    std::mt19937_64 m_random;
    Tdbhouse *m_desks[2] = {nullptr, nullptr};
    QString m_formNumber[2];
    std::optional<OpenForm> m_open[2];
    std::vector<CardModel> m_cards;
    std::map<QString, SheetModel> m_sheets;
    std::map<QString, int> m_counts;
    int m_renames = 0;
};

} // namespace

class TestCardMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void twoDesksKeepEveryCardRight()
    {
        const quint64 seed = qEnvironmentVariableIsSet("EXAMDESK_MODEL_SEED")
                                 ? qEnvironmentVariable("EXAMDESK_MODEL_SEED").toULongLong()
                                 : 20240315;
        const int steps = qEnvironmentVariableIsSet("EXAMDESK_MODEL_STEPS")
                              ? qEnvironmentVariableIntValue("EXAMDESK_MODEL_STEPS")
                              : 150;
        qInfo("card money model: seed %llu, %d steps (EXAMDESK_MODEL_SEED, EXAMDESK_MODEL_STEPS replay it)",
              static_cast<unsigned long long>(seed), steps);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        db.data()->CurrentUserId = QStringLiteral("01");
        db.data()->CurrentUserName = QStringLiteral("收费员甲");
        std::unique_ptr<Tdbhouse> second = db.secondDesk();
        // The same operator id on both desks: their new sheets contend for numbers.
        second->CurrentUserId = QStringLiteral("01");
        second->CurrentUserName = QStringLiteral("收费员乙");
        {
            // Inside the first desk's transaction the second gives up where it would wait.
            QSqlQuery q(second->main());
            QVERIFY(q.exec(db.engine() == Dialect::Engine::PostgreSQL ? "set lock_timeout = 50"
                                                                      : "pragma busy_timeout = 50"));
        }
        Model model(db, *db.data(), *second, seed);
        model.addCards(4);
        for (int i = 0; i < steps; ++i) {
            model.step();
            if (QTest::currentTestFailed()) {
                qInfo("failed at step %d of seed %llu; so far: %s", i, static_cast<unsigned long long>(seed),
                      qPrintable(model.figures()));
                return;
            }
        }
        model.check();
        qInfo("card money model: %s", qPrintable(model.figures()));
    }
};

QTEST_MAIN(TestCardMoney)
#include "test_cardmoney.moc"
