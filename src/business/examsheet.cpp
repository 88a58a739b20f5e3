/*
 * Checks and saves an exam sheet. save first checks the required fields, the date and the six
 * money fields, then reads the counted scratch lines from the local database. It writes lines,
 * header and the card charge to the main database in one transaction, trying a new sheet up to
 * three times when its number is taken meanwhile. balanceAfter and change compute the money chain
 * in long double from the field texts, and insertBlankLines seeds the local scratch table with
 * empty lines.
 */
#include "examsheet.h"

#include "app/dbhouse.h"
#include "business/fieldvalue.h"
#include "common/docno.h"
#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "platform/text/trim.h"

#include <QDate>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>

#include <charconv>

namespace examsheet {

namespace {

// The only card state, in t_fkb.lb, that a sheet may charge; a card in any other state is refused.
const QString Normal = QStringLiteral("正常");

// A money text in extended precision; nothing when it is not a number.
std::optional<long double> readAmount(const QString &text)
{
    // money::parse decides whether the text is a number at all; the text is then reread with
    // from_chars in long double for the extra precision.
    double d = 0;
    if (!money::parse(text, &d))
        return std::nullopt;
    const QByteArray t = text.trimmed().toLatin1();
    const char *begin = t.constData();
    const char *end = begin + t.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    long double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Any text money::parse accepts but from_chars cannot read to its very end, an empty one
    // included, falls back to the double money::parse gave.
    if (begin == end || ec != std::errc() || ptr != end)
        return static_cast<long double>(d);
    return value;
}

// One scratch line as stored: item name, quantity, unit price and amount, copied without being
// recomputed.
struct Line {
    QString name;
    double quantity;
    double price;
    double amount;
};

// The scratch lines that count: a quantity that is set and not 0, in iid order.
QList<Line> countedLines(const QSqlDatabase &local)
{
    QList<Line> lines;
    QSqlQuery q = sql::exec(local, QStringLiteral("select xmmc, sl, dj, je from t_xhmxb order by iid "));
    while (q.next()) {
        // Only a null quantity and exactly 0 are skipped; a negative quantity still counts.
        if (q.value(1).isNull() || sql::toDouble(q.value(1)) == 0.0)
            continue;
        lines.append({sql::toText(q.value(0)), sql::toDouble(q.value(1)), sql::toDouble(q.value(2)),
                      sql::toDouble(q.value(3))});
    }
    return lines;
}

// The six money fields after conversion by save; write stores them in the header row.
struct Amounts {
    double total, balance, deduction, balanceAfter, cash, change;
};

bool numberStored(const QSqlDatabase &main, const QString &number)
{
    // A count above 0 means some header in t_xhhzb already uses this number.
    return sql::number(main, QStringLiteral("select count(*) as expr1001 from t_xhhzb where djh= :djh  "),
                       {{QStringLiteral(":djh"), number}})
           > 0;
}

// The database's own text, trimmed, is preferred; when that is blank the general error text is
// thrown instead.
[[noreturn]] void fail(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    throw sql::Error(e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed());
}

// One attempt at the whole save, in one transaction.
SaveResult write(Tdbhouse &data, const Sheet &s, const QDate &date, const Amounts &a, const QList<Line> &lines,
                 bool editing)
{
    // Every write below belongs to transaction, and only the commit at the end makes them stand;
    // any return or throw before it leaves them uncommitted.
    const QSqlDatabase main = data.main();
    sql::Transaction transaction(main);
    SaveResult r;
    r.number = s.number;

    bool stored = numberStored(main, r.number);
    if (stored && !editing) {
        // Another desk saved a sheet under this number since the reset.
        r.renumberedFrom = r.number;
        // renumberedFrom keeps the number that was taken, so the result carries both the old
        // number and the new one.
        r.number = NextChargeDocNo(data);
        stored = false;
    }

    const double cards = sql::number(main,
                                     QStringLiteral("select count(*) as expr1001 from t_fkb where tjkh= :tjkh and lb= :lb "),
                                     {{QStringLiteral(":tjkh"), s.cardNo}, {QStringLiteral(":lb"), Normal}});
    // Exactly one card in the Normal state is required; none and more than one both refuse, before
    // anything has been written.
    if (cards != 1) {
        r.status = SaveResult::Status::Refused;
        r.message = QStringLiteral("没有卡号为“%1”的正常状态的体检卡，体检单没有保存！").arg(s.cardNo);
        return r;
    }

    // charge adds :t0 to the card's used total zxhje, and recompute resets the balance ye to zczje
    // minus zxhje; a negative :t0 gives an amount back.
    const QString charge = QStringLiteral("update t_fkb set zxhje=zxhje+ :t0 where tjkh= :tjkh ");
    const QString recompute = QStringLiteral("update t_fkb set ye=zczje-zxhje where tjkh= :tjkh ");
    // For an edited sheet, the stored deduction first goes back to the card it was charged to,
    // which may differ from s.cardNo, and then the stored lines and header are deleted so that
    // they can be written again.
    if (stored) {
        double storedDeduction = 0;
        QString storedCard;
        {
            QSqlQuery q = sql::exec(main, QStringLiteral("select * from t_xhhzb where djh= :djh "),
                                    {{QStringLiteral(":djh"), r.number}});
            // If no header row is read, 0 is given back and storedCard stays empty.
            if (q.next()) {
                storedDeduction = sql::toDouble(q.value(QStringLiteral("kzkkje")));
                storedCard = sql::toText(q.value(QStringLiteral("tjkh")));
            }
        }
        sql::exec(main, charge,
                  {{QStringLiteral(":t0"), -RoundTo(storedDeduction, 2)}, {QStringLiteral(":tjkh"), storedCard}});
        sql::exec(main, recompute, {{QStringLiteral(":tjkh"), storedCard}});
        sql::exec(main, QStringLiteral("delete from t_xhmxb where djh= :djh "), {{QStringLiteral(":djh"), r.number}});
        sql::exec(main, QStringLiteral("delete from t_xhhzb where djh= :djh "), {{QStringLiteral(":djh"), r.number}});
        r.replaced = true;
    }

    const QString user = data.CurrentUserName;
    QSqlQuery insertLine = sql::query(main);
    // The statement is prepared once and rebound for each line; a failed prepare throws through
    // fail, inside the transaction.
    if (!insertLine.prepare(
            QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,ysxm,xmmc,sl,dj,je,czy,zdjh,dwmc,xb,nl) \n"
                           " values(:djh,:drq,:tjkh,:kbh,:xm,:lxdh,:ysxm,:xmmc,:sl,:dj,:je,:czy,:zdjh,:dwmc,:xb,:nl)")))
        fail(insertLine);
    for (const Line &line : lines) {
        insertLine.bindValue(QStringLiteral(":djh"), sql::text(r.number));
        insertLine.bindValue(QStringLiteral(":drq"), date);
        insertLine.bindValue(QStringLiteral(":tjkh"), sql::text(s.cardNo));
        insertLine.bindValue(QStringLiteral(":kbh"), sql::text(s.serial));
        insertLine.bindValue(QStringLiteral(":xm"), sql::text(s.name));
        insertLine.bindValue(QStringLiteral(":lxdh"), sql::text(s.phone));
        insertLine.bindValue(QStringLiteral(":ysxm"), sql::text(s.doctor));
        insertLine.bindValue(QStringLiteral(":xmmc"), sql::text(line.name));
        insertLine.bindValue(QStringLiteral(":sl"), line.quantity);
        insertLine.bindValue(QStringLiteral(":dj"), line.price);
        insertLine.bindValue(QStringLiteral(":je"), line.amount);
        insertLine.bindValue(QStringLiteral(":czy"), sql::text(user));
        insertLine.bindValue(QStringLiteral(":zdjh"), sql::text(QString()));
        insertLine.bindValue(QStringLiteral(":dwmc"), sql::text(s.unit));
        insertLine.bindValue(QStringLiteral(":xb"), sql::text(s.sex));
        insertLine.bindValue(QStringLiteral(":nl"), sql::text(s.age));
        sql::run(insertLine);
    }

    sql::exec(main,
              QStringLiteral("insert into t_xhhzb(drq,djh,tjkh,kbh,xm,xb,nl,lxdh,ysxm,bzsm,zje,jyje,kzkkje,kxje,xjje,zlje,czy,dwmc)\n"
                             " values(:drq,:djh,:tjkh,:kbh,:xm,:xb,:nl,:lxdh,:ysxm,:bzsm,:zje,:jyje,:kzkkje,:kxje,:xjje,:zlje,:czy,:dwmc)"),
              {{QStringLiteral(":drq"), date},
               {QStringLiteral(":djh"), sql::text(r.number)},
               {QStringLiteral(":tjkh"), sql::text(s.cardNo)},
               {QStringLiteral(":kbh"), sql::text(s.serial)},
               {QStringLiteral(":xm"), sql::text(s.name)},
               {QStringLiteral(":xb"), sql::text(s.sex)},
               {QStringLiteral(":nl"), sql::text(s.age)},
               {QStringLiteral(":lxdh"), sql::text(s.phone)},
               {QStringLiteral(":ysxm"), sql::text(s.doctor)},
               {QStringLiteral(":bzsm"), sql::text(s.remark)},
               {QStringLiteral(":zje"), a.total},
               {QStringLiteral(":jyje"), a.balance},
               {QStringLiteral(":kzkkje"), a.deduction},
               {QStringLiteral(":kxje"), a.balanceAfter},
               {QStringLiteral(":xjje"), a.cash},
               {QStringLiteral(":zlje"), a.change},
               {QStringLiteral(":czy"), sql::text(user)},
               {QStringLiteral(":dwmc"), sql::text(s.unit)}});

    // The charge must change exactly one card row; any other count throws, which abandons the
    // whole transaction, lines and header included.
    if (sql::affected(main, charge, {{QStringLiteral(":t0"), a.deduction}, {QStringLiteral(":tjkh"), s.cardNo}}) != 1)
        throw sql::Error(QStringLiteral("体检卡“%1”没有扣费，体检单没有保存！").arg(s.cardNo));
    sql::exec(main, recompute, {{QStringLiteral(":tjkh"), s.cardNo}});

    transaction.commit();
    r.status = SaveResult::Status::Saved;
    // The count of lines actually written, which is the counted lines only.
    r.lines = int(lines.size());
    return r;
}

SaveResult invalid(const QString &message, Field focus)
{
    // An Invalid result carries the message and the field to focus, and it is returned before
    // anything is written.
    SaveResult r;
    r.status = SaveResult::Status::Invalid;
    r.message = message;
    r.focus = focus;
    return r;
}

} // namespace

std::optional<Problem> missingField(const Sheet &s)
{
    // Checked in this order: date, card number, serial, name; text::trim makes a text of spaces
    // count as empty.
    if (text::trim(s.date).isEmpty())
        return Problem{QStringLiteral("日期不能为空！"), Field::Date};
    if (text::trim(s.cardNo).isEmpty())
        return Problem{QStringLiteral("体检卡号不能为空！"), Field::CardNo};
    if (text::trim(s.serial).isEmpty())
        return Problem{QStringLiteral("卡编号不能为空！"), Field::Serial};
    if (text::trim(s.name).isEmpty())
        return Problem{QStringLiteral("姓名不能为空！"), Field::CardNo};
    return std::nullopt;
}

std::optional<QString> balanceAfter(const QString &balance, const QString &deduction)
{
    // Example: balance "100" and deduction "30.5" give the money text of 69.5.
    const auto b = readAmount(balance);
    const auto d = readAmount(deduction);
    if (!b || !d)
        return std::nullopt;
    // The subtraction runs in long double and is narrowed to double only for money::text.
    return money::text(static_cast<double>(*b - *d));
}

std::optional<QString> change(const QString &deduction, const QString &cash, const QString &total)
{
    const auto d = readAmount(deduction);
    const auto c = readAmount(cash);
    const auto t = readAmount(total);
    if (!d || !c || !t)
        return std::nullopt;
    return money::text(static_cast<double>(*d + *c - *t));
}

SaveResult save(Tdbhouse &data, const Sheet &s, bool editing)
{
    // All fields are checked here before any database access.
    if (const auto p = missingField(s))
        return invalid(p->message, p->focus);
    QDate date;
    try {
        // fieldvalue::date throws InputError on a bad date; its message is prefixed with the
        // field's label.
        date = fieldvalue::date(s.date);
    } catch (const fieldvalue::InputError &e) {
        return invalid(QStringLiteral("日期") + e.message(), Field::Date);
    }

    // Each row of amounts ties a field's text, label and focus to the Amounts member it fills
    // through a reference; the loop stops at the first one that does not convert, in table order.
    Amounts a{};
    const struct {
        const QString &text;
        const char *label;
        Field field;
        double &value;
    } amounts[] = {{s.total, "合计金额", Field::Total, a.total},
                   {s.balance, "卡中金额", Field::Balance, a.balance},
                   {s.deduction, "卡中扣费", Field::Deduction, a.deduction},
                   {s.balanceAfter, "卡中余额", Field::BalanceAfter, a.balanceAfter},
                   {s.cash, "现金金额", Field::Cash, a.cash},
                   {s.change, "找零金额", Field::Change, a.change}};
    for (const auto &m : amounts) {
        try {
            m.value = fieldvalue::amount(m.text);
        } catch (const fieldvalue::InputError &e) {
            // The labels are UTF-8 literals, so they are converted with fromUtf8.
            return invalid(QString::fromUtf8(m.label) + e.message(), m.field);
        }
    }

    SaveResult r;
    try {
        // The lines are read once, before the attempts, so every attempt writes the same lines.
        const QList<Line> lines = countedLines(data.local());
        // A new sheet whose number another desk stored at the same moment fails on the
        // unique number; the next attempt takes the next free one.
        for (int attempt = 1;; ++attempt) {
            try {
                r = write(data, s, date, a, lines, editing);
                break;
            } catch (const sql::Error &) {
                // Rethrows for an edit, on the third failure, or when the sheet's own number is
                // still free, because then the error cannot be a clash over that number.
                if (editing || attempt >= 3 || !numberStored(data.main(), s.number))
                    throw;
            }
        }
    } catch (const sql::Error &e) {
        // A Failed result carries only the database's message and none of the saved fields.
        r = SaveResult();
        r.status = SaveResult::Status::Failed;
        r.message = e.message();
        return r;
    }
    // A Refused result returns here, and the scratch lines stay as they were.
    if (r.status != SaveResult::Status::Saved)
        return r;

    // The scratch lines without a quantity leave the sheet; nothing depends on them.
    try {
        // There are two deletes because sl = 0 never matches a null quantity in SQL.
        sql::exec(data.local(), QStringLiteral("delete from t_xhmxb where sl= :sl "), {{QStringLiteral(":sl"), 0.0}});
        sql::exec(data.local(), QStringLiteral("delete from t_xhmxb where  sl is null "));
    } catch (const sql::Error &) {
    }
    return r;
}

void insertBlankLines(const QSqlDatabase &local, const QString &djh, int count)
{
    QSqlQuery blank = sql::query(local);
    if (!blank.prepare(QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,sl,dj,je,xmmc) \n"
                                      " values(:djh,:drq,:tjkh,:kbh,:xm,:lxdh,:sl,:dj,:je,:xmmc)")))
        fail(blank);
    // These are typed null QVariants, so the blank date and numbers are bound as nulls of their
    // own types.
    const QVariant noDate(QMetaType::fromType<QDate>());
    const QVariant noNumber(QMetaType::fromType<double>());
    // A count of 0 or less inserts no lines.
    for (int i = 0; i < count; ++i) {
        blank.bindValue(QStringLiteral(":djh"), sql::text(djh));
        blank.bindValue(QStringLiteral(":drq"), noDate);
        for (const char *empty : {":tjkh", ":kbh", ":xm", ":lxdh", ":xmmc"})
            blank.bindValue(QString::fromLatin1(empty), sql::text(QString()));
        for (const char *number : {":sl", ":dj", ":je"})
            blank.bindValue(QString::fromLatin1(number), noNumber);
        sql::run(blank);
    }
}

} // namespace examsheet
