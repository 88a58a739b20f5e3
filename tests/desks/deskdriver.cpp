// One desk of a centre, driven at random: recharges, exam sheets, re-saves and deletes of
// its own sheets, deletes of anyone's recharges, repayments and reversals of fee
// documents, against a shared main database. Writes what it did to a log (desklog.h).
//
// deskdriver FOLDER DESK SEED OPERATIONS USERID LOG
// FOLDER is the desk's program folder: examdesk.ini naming the main database, and dat/ with
// its own kvqdemo.db (and, for a shared SQLite file, xxsfdb.db linked to that file).

#include "data/dbhouse.h"
#include "data/global.h"
#include "business/chargelist/chargelist.h"
#include "business/examsheet/examsheet.h"
#include "screens/fieldvalue.h"
#include "business/recharge/recharge.h"
#include "common/docno.h"
#include "desklog.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "platform/text/money.h"
#include "studentfees/repayments.h"

#include <QApplication>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Runs one desk of a load test against a shared main database. main checks the arguments, locks
// and opens the desk's local file, connects to the main database and then calls Desk::step once
// for each operation. Each step draws a number from 0 to 99, picks an action by band, calls the
// recharge, exam sheet, charge list or repayment module, and appends one log line whose outcome is
// done, refused or failed. Desk records the sheets it saved itself in m_sheets, so re-saves and
// sheet deletes only touch this desk's sheets. Recharge deletes and reversals pick any stored row.
// Card holds one t_fkb row.
struct Card {
    QString tjkh, kbh, xm, lxdh;
    double ye = 0;
};

class Desk {
public:
    // The seed fixes the generator, so the same seed gives the same sequence of random draws,
    // although the branches taken still depend on what the database holds.
    Desk(Tdbhouse &data, int desk, quint32 seed, QFile &log)
        : m_data(data)
        , m_desk(desk)
        , m_random(seed)
        , m_log(log)
    {}

    void step(int n)
    {
        // The tag names desk and step (desk 3, step 17 gives "d3-17") and is stored in remarks, so
        // log lines can be matched to the rows they made.
        m_tag = QStringLiteral("d%1-%2").arg(m_desk).arg(n);
        // The bands are 0–24 recharge, 25–49 new sheet, 50–61 re-save, 62–69 sheet delete, 70–79
        // recharge delete, 80–91 repayment and 92–99 reversal. Actions that find nothing to work
        // on fall back to another action, which shifts these shares.
        const int pick = int(m_random.bounded(100));
        try {
            if (pick < 25)
                rechargeCard();
            else if (pick < 50)
                newSheet();
            else if (pick < 62)
                resaveSheet();
            else if (pick < 70)
                deleteSheet();
            else if (pick < 80)
                deleteRecharge();
            else if (pick < 92)
                repay();
            else
                reverse();
        } catch (const sql::Error &e) {
            // Errors that an action does not catch itself are logged as failed, using whatever
            // entry m_current holds at that moment.
            write(m_current, QStringLiteral("failed"), e.message());
        } catch (const fieldvalue::InputError &e) {
            write(m_current, QStringLiteral("failed"), e.message());
        }
    }

private:
    // Both ends are inclusive and counted in cents: cents(1000, 30000) draws 0–29000, adds 1000
    // and divides by 100, giving 10.00 to 300.00.
    double cents(int low, int high) { return double(low + int(m_random.bounded(high - low + 1))) / 100.0; }

    // The entry is taken by value, so the outcome and reason set here do not stay in m_current.
    // Flushing after every line keeps the log complete up to the last step if the process stops.
    void write(desklog::Entry e, const QString &outcome, const QString &reason = QString())
    {
        e.outcome = outcome;
        e.reason = reason;
        m_log.write(desklog::line(e).toUtf8() + '\n');
        m_log.flush();
    }

    Card card()
    {
        // The draw is 1–8, padded to two digits, so the card numbers are K01 to K08.
        const QString tjkh = QStringLiteral("K%1").arg(1 + int(m_random.bounded(8)), 2, 10, QLatin1Char('0'));
        QSqlQuery q = sql::exec(m_data.main(), QStringLiteral("select kbh, xm, lxdh, ye from t_fkb where tjkh= :k"),
                                {{QStringLiteral(":k"), tjkh}});
        Card c;
        c.tjkh = tjkh;
        // When no t_fkb row matches, only tjkh is set; the other fields stay empty, the balance
        // stays 0, and the caller goes on with that card.
        if (q.next())
            c = {tjkh, sql::toText(q.value(0)), sql::toText(q.value(1)), sql::toText(q.value(2)),
                 sql::toDouble(q.value(3))};
        return c;
    }

    void rechargeCard()
    {
        const Card c = card();
        const double amount = cents(1000, 30000);
        // The amount is logged before saving, so a refusal still shows what was attempted.
        m_current = {QStringLiteral("recharge"), {}, m_tag, {}, c.tjkh, amount, {}, m_desk};
        recharge::Entry e;
        e.tjkh = c.tjkh;
        e.kbh = c.kbh;
        e.czrq = desktop::today().toString(QStringLiteral("yyyy-MM-dd"));
        e.xm = c.xm;
        e.lxdh = c.lxdh;
        e.kyye = money::text(c.ye);
        e.czje = money::text(amount);
        // The balance after is the balance read by card() plus the amount, for example 50.00 +
        // 12.34 = 62.34. Other desks may change t_fkb between that read and the save.
        e.kxye = money::text(c.ye + amount);
        e.bzsm = m_tag;
        try {
            recharge::save(m_data, e);
            write(m_current, QStringLiteral("done"), QString());
        } catch (const recharge::Refused &refused) {
            write(m_current, QStringLiteral("refused"), refused.message());
        }
    }

    // Scratch lines of a sheet: one to three items; returns their total.
    double fillScratch(const QString &djh)
    {
        // The scratch table is emptied and refilled in one local transaction, so lines left by an
        // earlier sheet never mix with this one.
        sql::Transaction t(m_data.local());
        sql::exec(m_data.local(), QStringLiteral("delete from t_xhmxb"));
        double total = 0;
        const int lines = 1 + int(m_random.bounded(3));
        for (int i = 0; i < lines; ++i) {
            // Each line costs 5.00 to 120.00, so a sheet of one to three lines totals 5.00 to
            // 360.00.
            const double price = cents(500, 12000);
            total += price;
            sql::exec(m_data.local(),
                      QStringLiteral("insert into t_xhmxb (djh, tjkh, kbh, xm, lxdh, xmmc, sl, dj, je) "
                                     "values (:d, '', '', '', '', :x, 1, :p, :p)"),
                      {{QStringLiteral(":d"), djh},
                       {QStringLiteral(":x"), QStringLiteral("项目%1").arg(i + 1)},
                       {QStringLiteral(":p"), price}});
        }
        // Two blank lines follow the item lines, after the inserts.
        examsheet::insertBlankLines(m_data.local(), djh, 2);
        t.commit();
        return total;
    }

    examsheet::Sheet sheetFor(const Card &c, const QString &number, double total, double deduction)
    {
        examsheet::Sheet s;
        s.date = desktop::today().toString(QStringLiteral("yyyy-MM-dd"));
        s.number = number;
        s.cardNo = c.tjkh;
        s.serial = c.kbh;
        s.name = c.xm;
        s.phone = c.lxdh;
        s.remark = m_tag;
        s.total = money::text(total);
        s.balance = money::text(c.ye);
        s.deduction = money::text(deduction);
        // With a total of 80.00, a deduction of 30.00 and a balance of 50.00, the balance after is
        // 20.00 and the cash is 50.00, with no change given.
        s.balanceAfter = money::text(c.ye - deduction);
        s.cash = money::text(total - deduction);
        s.change = QStringLiteral("0");
        return s;
    }

    double deductionOf(double total)
    {
        // Some sheets are paid wholly by card, some partly, some in cash.
        const int way = int(m_random.bounded(3));
        if (way == 0)
            return total;
        // The partial deduction is a whole number of cents from 0 up to int(total * 100); for a
        // total of 45.67 that is 0.00 to about 45.67.
        if (way == 1)
            return double(int(m_random.bounded(int(total * 100) + 1))) / 100.0;
        return 0;
    }

    void newSheet()
    {
        const Card c = card();
        m_current = {QStringLiteral("sheet"), {}, m_tag, {}, c.tjkh, 0, {}, m_desk};
        // The number is taken before the scratch lines are filled, because those lines carry it in
        // djh.
        const QString number = NextChargeDocNo(m_data);
        const double total = fillScratch(number);
        const double deduction = deductionOf(total);
        // The requested number is logged first, so a failure still names it. It is replaced by the
        // number the save actually used.
        m_current.key = number;
        m_current.amount = deduction;
        try {
            const examsheet::SaveResult r = examsheet::save(m_data, sheetFor(c, number, total, deduction), false);
            m_current.key = r.number;
            // The sheet is recorded under the saved number, which may differ from the requested
            // one when save reports renumberedFrom.
            m_sheets.insert(r.number, c);
            write(m_current, QStringLiteral("done"),
                  r.renumberedFrom.isEmpty() ? QString() : QStringLiteral("renumbered"));
        } catch (const examsheet::Refused &e) {
            write(m_current, QStringLiteral("refused"), e.message());
        } catch (const sql::Error &e) {
            write(m_current, QStringLiteral("failed"), e.message());
        }
    }

    void resaveSheet()
    {
        // A desk with no sheets of its own makes a new sheet instead.
        if (m_sheets.isEmpty())
            return newSheet();
        // QMap keys come in sorted order, so the draw indexes into a stable list.
        const QString djh = m_sheets.keys().at(int(m_random.bounded(int(m_sheets.size()))));
        // The card is read again, so the sheet carries the current balance instead of the one seen
        // when it was first saved.
        const Card c = cardNamed(m_sheets.value(djh).tjkh);
        m_current = {QStringLiteral("resave"), {}, m_tag, djh, c.tjkh, 0, {}, m_desk};
        chargelist::prepareScratch(m_data, djh, 2);
        // The total is the sum of the scratch lines as prepareScratch left them for this sheet.
        const double total = sql::number(m_data.local(), QStringLiteral("select sum(je) from t_xhmxb"));
        const double deduction = deductionOf(total);
        m_current.amount = deduction;
        try {
            // Passing true saves over the existing number rather than creating a new sheet.
            examsheet::save(m_data, sheetFor(c, djh, total, deduction), true);
            write(m_current, QStringLiteral("done"), QString());
        } catch (const examsheet::Refused &e) {
            write(m_current, QStringLiteral("refused"), e.message());
        } catch (const sql::Error &e) {
            write(m_current, QStringLiteral("failed"), e.message());
        }
    }

    Card cardNamed(const QString &tjkh)
    {
        QSqlQuery q = sql::exec(m_data.main(), QStringLiteral("select kbh, xm, lxdh, ye from t_fkb where tjkh= :k"),
                                {{QStringLiteral(":k"), tjkh}});
        Card c;
        c.tjkh = tjkh;
        if (q.next())
            c = {tjkh, sql::toText(q.value(0)), sql::toText(q.value(1)), sql::toText(q.value(2)),
                 sql::toDouble(q.value(3))};
        return c;
    }

    void deleteSheet()
    {
        if (m_sheets.isEmpty())
            return newSheet();
        const QString djh = m_sheets.keys().at(int(m_random.bounded(int(m_sheets.size()))));
        m_current = {QStringLiteral("sdelete"), {}, m_tag, djh, m_sheets.value(djh).tjkh, 0, {}, m_desk};
        // storedIid finds the stored row for the number. If the remove reports false, the sheet
        // stays in m_sheets and is logged as no longer stored.
        if (chargelist::remove(m_data, examsheet::storedIid(m_data, djh))) {
            m_sheets.remove(djh);
            write(m_current, QStringLiteral("done"));
        } else {
            write(m_current, QStringLiteral("refused"), QStringLiteral("no longer stored"));
        }
    }

    // A random row of a table as (iid, mark), read the way a list screen shows it.
    bool pickRow(const QString &statement, qint64 *iid, QString *mark)
    {
        QList<QPair<qint64, QString>> rows;
        // Column 0 must be the iid and column 1 the mark. Every row is read before one is drawn.
        QSqlQuery q = sql::exec(m_data.main(), statement);
        while (q.next())
            rows.append({q.value(0).toLongLong(), sql::toText(q.value(1))});
        // On an empty result the outputs are left untouched.
        if (rows.isEmpty())
            return false;
        const auto &row = rows.at(int(m_random.bounded(int(rows.size()))));
        *iid = row.first;
        *mark = row.second;
        return true;
    }

    void deleteRecharge()
    {
        qint64 iid = 0;
        QString mark;
        // Any desk's recharge can be picked; with none stored, this step makes a recharge instead.
        if (!pickRow(QStringLiteral("select iid, bzsm from t_czb order by iid"), &iid, &mark))
            return rechargeCard();
        // The logged tag is the picked row's bzsm, the tag of the step that made the recharge, so
        // the delete can be matched to it.
        m_current = {QStringLiteral("rdelete"), {}, mark, {}, {}, 0, {}, m_desk};
        try {
            const bool removed = recharge::remove(m_data, iid);
            write(m_current, removed ? QStringLiteral("done") : QStringLiteral("refused"),
                  removed ? QString() : QStringLiteral("no longer stored"));
        } catch (const recharge::Refused &refused) {
            write(m_current, QStringLiteral("refused"), refused.message());
        }
    }

    void repay()
    {
        qint64 unused = 0;
        QString djh;
        // Only documents with an outstanding amount (zwsfje > 0) are candidates. When there are
        // none the step reverses instead, and that may in turn fall back to a recharge.
        if (!pickRow(QStringLiteral("select iid, djh from s_sfhzb where zwsfje > 0 order by djh"), &unused, &djh))
            return reverse();
        m_current = {QStringLiteral("repay"), {}, m_tag, {}, djh, 0, {}, m_desk};
        repayments::Entry e;
        {
            QSqlQuery q = sql::exec(
                m_data.main(),
                QStringLiteral("select xsxm, zyhhje, zwsfje, zysfje, lxdh, xsbh from s_sfhzb where djh= :d"),
                {{QStringLiteral(":d"), djh}});
            // The document may disappear between the two queries; that case is logged as refused.
            if (!q.next())
                return write(m_current, QStringLiteral("refused"), QStringLiteral("no document"));
            e.djh = djh;
            e.xsxm = sql::toText(q.value(0));
            e.zyhhje = money::text(sql::toDouble(q.value(1)));
            e.zwsfje = money::text(sql::toDouble(q.value(2)));
            e.zysfje = money::text(sql::toDouble(q.value(3)));
            e.lxdh = sql::toText(q.value(4));
            e.xsbh = sql::toText(q.value(5));
        }
        QList<qint64> lines;
        double amount = 0;
        {
            QSqlQuery q = sql::exec(
                m_data.main(),
                QStringLiteral("select iid, wsfje from s_sfmxb where djh= :d and wsfje > 0 order by iid"),
                {{QStringLiteral(":d"), djh}});
            // The repayment covers every line still owing, so its amount is their sum; lines owing
            // 20.00 and 15.50 give 35.50. The line iids go to save so it knows which lines are
            // paid.
            while (q.next()) {
                lines << q.value(0).toLongLong();
                amount += sql::toDouble(q.value(1));
            }
        }
        e.zddh = NextRepaymentDocNo(m_data);
        e.hkje = money::text(amount);
        e.zy = m_tag;
        e.djrq = desktop::today().toString(QStringLiteral("yyyy-MM-dd"));
        e.skr = QStringLiteral("收款员");
        m_current.amount = amount;
        QString why;
        // Only a refusal is caught here, so the log line below is written once with the outcome.
        // An sql::Error skips setting the key and is logged by step without the repayment number.
        try {
            repayments::save(m_data, e, lines);
        } catch (const repayments::Refused &refused) {
            why = refused.message();
        }
        m_current.key = e.zddh;
        write(m_current, why.isEmpty() ? QStringLiteral("done") : QStringLiteral("refused"), why);
    }

    void reverse()
    {
        qint64 iid = 0;
        QString mark;
        // The mark is the zy of the repayment row, which carries the tag of the step that made it.
        if (!pickRow(QStringLiteral("select iid, zy from x_hkb order by iid"), &iid, &mark))
            return rechargeCard();
        m_current = {QStringLiteral("reverse"), {}, mark, {}, {}, 0, {}, m_desk};
        try {
            // A false result means the row had already gone, and it is logged as refused.
            const bool reversed = repayments::reverse(m_data, iid);
            write(m_current, reversed ? QStringLiteral("done") : QStringLiteral("refused"),
                  reversed ? QString() : QStringLiteral("no longer stored"));
        } catch (const repayments::Refused &refused) {
            write(m_current, QStringLiteral("refused"), refused.message());
        }
    }

    Tdbhouse &m_data;
    int m_desk;
    QRandomGenerator m_random;
    QFile &m_log;
    QString m_tag;
    // Each action overwrites this entry at its start, and step's handlers log it when an action
    // throws.
    desklog::Entry m_current;
    QMap<QString, Card> m_sheets; // this desk's stored sheets by number
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 means wrong usage, 3 means a setup failure, and 0 means the run finished.
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: deskdriver FOLDER DESK SEED OPERATIONS USERID LOG\n");
        return 2;
    }
    const QString folder = args[1];
    // The program folder is set before the settings and the database objects are built from it.
    desktop::setProgramFolder(folder);
    TGlobal settings(folder + QStringLiteral("/examdesk.ini"));
    GlobalSettings = &settings;
    Tdbhouse data(&settings);
    try {
        // The local file is locked before it is opened. Either failure ends the run before the
        // main database is touched.
        data.lockLocalFile();
        data.openLocal();
    } catch (const UserError &e) {
        std::fprintf(stderr, "local file: %s\n", qPrintable(e.message()));
        return 3;
    }
    try {
        data.connectMain(settings.server_name);
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "main database: %s\n", qPrintable(e.message()));
        return 3;
    }
    data.CurrentUserId = args[5];
    // The user name is built from the desk argument, for example desk 2 becomes 收费台2.
    data.CurrentUserName = QStringLiteral("收费台%1").arg(args[2]);

    QFile log(args[6]);
    // Truncate makes every run start with an empty log.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "log: %s\n", qPrintable(log.errorString()));
        return 3;
    }
    // toInt and toUInt return 0 for text that is not a number, so a bad desk or seed argument runs
    // as 0.
    Desk desk(data, args[2].toInt(), args[3].toUInt(), log);
    const int operations = args[4].toInt();
    // Steps are numbered from 1, so the tags run from d<desk>-1 to d<desk>-N.
    for (int n = 1; n <= operations; ++n)
        desk.step(n);
    log.close();
    data.disconnectAll();
    // The global pointer is cleared before settings, the local object it points to, is destroyed.
    GlobalSettings = nullptr;
    return 0;
}
