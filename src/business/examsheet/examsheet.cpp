#include "examsheet.h"

#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "common/docno.h"
#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "platform/text/trim.h"

#include <QDate>
#include <QList>
#include <QSqlQuery>

#include <charconv>
#include <cmath>

namespace examsheet {

namespace {

const QString Normal = QStringLiteral("正常");

// A money text in extended precision; nothing when it is not a number.
std::optional<long double> readAmount(const QString &text)
{
    double d = 0;
    if (!money::parse(text, &d))
        return std::nullopt;
    const QByteArray t = text.trimmed().toLatin1();
    const char *begin = t.constData();
    const char *end = begin + t.size();
    if (begin != end && *begin == '+')
        ++begin;
    long double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end)
        return static_cast<long double>(d);
    return value;
}

struct Line {
    qint64 iid;
    int row; // 1-based, among all scratch lines in iid order, as the grid numbers them
    QString name;
    double quantity;
    double price;
    double amount;
};

// The scratch lines that count: a quantity that is set and not 0, in iid order.
QList<Line> countedLines(const QSqlDatabase &local)
{
    QList<Line> lines;
    QSqlQuery q = sql::exec(local, QStringLiteral("select iid, xmmc, sl, dj, je from t_xhmxb order by iid "));
    int row = 0;
    while (q.next()) {
        ++row;
        if (q.value(2).isNull() || sql::toDouble(q.value(2)) == 0.0)
            continue;
        lines.append({q.value(0).toLongLong(), row, sql::toText(q.value(1)), sql::toDouble(q.value(2)),
                      sql::toDouble(q.value(3)), sql::toDouble(q.value(4))});
    }
    return lines;
}

// The first cell of a counted line that is out of range or negative, as a refusal that
// names it.
std::optional<SaveResult> badLineCell(const QList<Line> &lines)
{
    for (const Line &line : lines) {
        const struct {
            double value;
            const char *title;
            const char *field;
        } cells[] = {{line.quantity, "数量", "sl"}, {line.price, "单价", "dj"}, {line.amount, "金额", "je"}};
        for (const auto &cell : cells) {
            QString message;
            if (!std::isfinite(cell.value) || std::fabs(cell.value) >= fieldvalue::MoneyLimit) {
                message = QStringLiteral("“%1”这一行的数量、单价或金额超出了范围（小于1000000000），体检单没有保存！")
                              .arg(line.name);
            } else if (cell.value < 0) {
                const QString item = line.name.isEmpty() ? QString() : QStringLiteral("“%1”").arg(line.name);
                message = QStringLiteral("第%1行%2的%3不能小于0（现在是%4），体检单没有保存！")
                              .arg(QString::number(line.row), item, QString::fromUtf8(cell.title),
                                   money::text(cell.value));
            } else {
                continue;
            }
            SaveResult r;
            r.status = SaveResult::Status::Invalid;
            r.message = message;
            r.focus = Field::Lines;
            r.lineIid = line.iid;
            r.lineField = QString::fromLatin1(cell.field);
            return r;
        }
    }
    return std::nullopt;
}

struct Amounts {
    double total, balance, deduction, balanceAfter, cash, change;
};

std::function<void()> beforeWrite;

bool numberStored(const QSqlDatabase &main, const QString &number)
{
    return sql::number(main, QStringLiteral("select count(*) as expr1001 from t_xhhzb where djh= :djh  "),
                       {{QStringLiteral(":djh"), number}})
           > 0;
}

SaveResult unsaved(SaveResult::Status status, const QString &message, Field focus)
{
    SaveResult r;
    r.status = status;
    r.message = message;
    r.focus = focus;
    return r;
}

SaveResult refused(const QString &message, Field focus)
{
    return unsaved(SaveResult::Status::Refused, message, focus);
}

struct StoredSheet {
    qint64 iid = 0;
    QString card;
    double deduction = 0;
};

struct LockedCard {
    qint64 iid = 0;
    QString serial, name, state;
};

// Locks the card rows with these numbers, in number order so two saves never wait for
// each other crosswise, and reads the one to be charged.
std::optional<LockedCard> lockCards(const Tdbhouse &data, QStringList numbers, const QString &charged)
{
    numbers.sort();
    numbers.removeDuplicates();
    const Dialect dialect = data.dialect();
    const QString statement = QStringLiteral("select iid, tjkh, kbh, xm, lb from %1 where tjkh= :tjkh %2")
                                  .arg(dialect.lockedTable(QStringLiteral("t_fkb")), dialect.forUpdate());
    std::optional<LockedCard> card;
    for (const QString &number : numbers) {
        QSqlQuery q = sql::exec(data.main(), statement, {{QStringLiteral(":tjkh"), number}});
        if (q.next() && number == charged) {
            card = LockedCard{q.value(0).toLongLong(), sql::toText(q.value(2)), sql::toText(q.value(3)),
                              sql::toText(q.value(4))};
        }
    }
    return card;
}

// One attempt at the whole save under number, in one transaction. Nothing when a new
// sheet met the number's unique key: another desk stored that number after it was looked
// for; the attempt is rolled back.
std::optional<SaveResult> write(Tdbhouse &data, const Sheet &s, const QString &number, const QDate &date,
                                const Amounts &a, const QList<Line> &lines, bool editing)
{
    const QSqlDatabase main = data.main();
    const Dialect dialect = data.dialect();
    sql::Transaction transaction(main);
    SaveResult r;
    r.number = number;

    std::optional<StoredSheet> stored;
    if (editing) {
        // The stored version is locked before its deduction is read: another desk's re-save
        // or delete of it waits, and then finds it gone.
        QSqlQuery q = sql::exec(main,
                                QStringLiteral("select iid, tjkh, kzkkje from %1 where djh= :djh %2")
                                    .arg(dialect.lockedTable(QStringLiteral("t_xhhzb")), dialect.forUpdate()),
                                {{QStringLiteral(":djh"), r.number}});
        if (q.next())
            stored = StoredSheet{q.value(0).toLongLong(), sql::toText(q.value(1)), sql::toDouble(q.value(2))};
        if (!stored || (s.storedIid != 0 && stored->iid != s.storedIid)) {
            return refused(QStringLiteral("体检单%1已被其他收费台删除或重新保存，本次修改没有保存！"
                                          "请关闭后重新打开这张体检单。")
                               .arg(r.number),
                           Field::None);
        }
    } else {
        // Another desk saved a sheet under this number since the reset.
        while (numberStored(main, r.number))
            r.number = NextChargeDocNo(data);
    }

    QStringList cardNumbers{s.cardNo};
    if (stored)
        cardNumbers << stored->card;
    const std::optional<LockedCard> card = lockCards(data, cardNumbers, s.cardNo);
    // The card's state counts for new charges: the edit of a sheet already charged to a card
    // disabled since then is saved when it takes no more from the card than the stored sheet.
    const bool chargedBefore = stored && stored->card == s.cardNo;
    const double givenBack = stored ? RoundTo(stored->deduction, 2) : 0.0;
    if (card && card->state != Normal && chargedBefore && a.deduction > givenBack + 0.005) {
        return refused(QStringLiteral("体检卡“%1”已禁用，卡中扣费%2不能超过这张体检单原来的扣费%3，体检单没有保存！")
                           .arg(s.cardNo, money::text(a.deduction), money::text(givenBack)),
                       Field::Deduction);
    }
    if (!card || (card->state != Normal && !chargedBefore)) {
        return refused(QStringLiteral("没有卡号为“%1”的正常状态的体检卡，体检单没有保存！").arg(s.cardNo),
                       Field::CardNo);
    }
    if (text::trim(card->serial) != text::trim(s.serial) || text::trim(card->name) != text::trim(s.name)) {
        return refused(QStringLiteral("体检卡“%1”的卡编号是“%2”、姓名是“%3”，与本单的卡编号“%4”、姓名“%5”不符，"
                                      "体检单没有保存！请重新查询体检卡。")
                           .arg(s.cardNo, card->serial, card->name, s.serial, s.name),
                       Field::CardNo);
    }

    if (beforeWrite)
        beforeWrite();

    const QString recompute = QStringLiteral("update t_fkb set ye=zczje-zxhje where tjkh= :tjkh ");
    if (stored) {
        // The refund counts only through the delete of the very row read above, and only
        // when it reaches one card.
        if (sql::affected(main, QStringLiteral("delete from t_xhhzb where iid= :iid "),
                          {{QStringLiteral(":iid"), stored->iid}})
            != 1) {
            return refused(QStringLiteral("体检单%1已被其他收费台删除或重新保存，本次修改没有保存！").arg(r.number),
                           Field::None);
        }
        sql::exec(main, QStringLiteral("delete from t_xhmxb where djh= :djh "), {{QStringLiteral(":djh"), r.number}});
        const double refund = RoundTo(stored->deduction, 2);
        if (refund != 0.0) {
            if (sql::affected(main, QStringLiteral("update t_fkb set zxhje=zxhje+ :t0 where tjkh= :tjkh "),
                              {{QStringLiteral(":t0"), -refund}, {QStringLiteral(":tjkh"), stored->card}})
                != 1) {
                return refused(QStringLiteral("体检单%1原来扣费的体检卡“%2”已不存在（卡号可能已修改），"
                                              "原扣费%3无法退回，本次修改没有保存！")
                                   .arg(r.number, stored->card, money::text(refund)),
                               Field::None);
            }
            sql::exec(main, recompute, {{QStringLiteral(":tjkh"), stored->card}});
        }
        r.replaced = true;
    }

    const QString user = data.CurrentUserName;
    QSqlQuery insertLine = sql::prepare(
        main, QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,ysxm,xmmc,sl,dj,je,czy,zdjh,dwmc,xb,nl) \n"
                             " values(:djh,:drq,:tjkh,:kbh,:xm,:lxdh,:ysxm,:xmmc,:sl,:dj,:je,:czy,:zdjh,:dwmc,:xb,:nl)"));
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

    QSqlQuery header = sql::prepare(
        main,
        QStringLiteral(
            "insert into t_xhhzb(drq,djh,tjkh,kbh,xm,xb,nl,lxdh,ysxm,bzsm,zje,jyje,kzkkje,kxje,xjje,zlje,czy,dwmc)\n"
            " values(:drq,:djh,:tjkh,:kbh,:xm,:xb,:nl,:lxdh,:ysxm,:bzsm,:zje,:jyje,:kzkkje,:kxje,:xjje,:zlje,:czy,:"
            "dwmc)"));
    const std::pair<const char *, QVariant> values[] = {{":drq", date},
                                                        {":djh", sql::text(r.number)},
                                                        {":tjkh", sql::text(s.cardNo)},
                                                        {":kbh", sql::text(s.serial)},
                                                        {":xm", sql::text(s.name)},
                                                        {":xb", sql::text(s.sex)},
                                                        {":nl", sql::text(s.age)},
                                                        {":lxdh", sql::text(s.phone)},
                                                        {":ysxm", sql::text(s.doctor)},
                                                        {":bzsm", sql::text(s.remark)},
                                                        {":zje", a.total},
                                                        {":jyje", a.balance},
                                                        {":kzkkje", a.deduction},
                                                        {":kxje", a.balanceAfter},
                                                        {":xjje", a.cash},
                                                        {":zlje", a.change},
                                                        {":czy", sql::text(user)},
                                                        {":dwmc", sql::text(s.unit)}};
    for (const auto &[name, value] : values)
        header.bindValue(QString::fromLatin1(name), value);
    try {
        sql::run(header);
    } catch (const sql::Error &e) {
        // The number is the header's only unique key besides its identity.
        if (!editing && !e.connectionLost() && dialect.isUniqueKeyViolation(e.nativeCode()))
            return std::nullopt;
        throw;
    }

    if (a.deduction > 0) {
        // The balance is checked by the charge itself, so two desks cannot overdraw the card
        // together; amounts are whole cents, half a cent absorbs the doubles' residue.
        if (sql::affected(main,
                          QStringLiteral("update t_fkb set zxhje=zxhje+ :t0 where iid= :iid and zczje-zxhje>= :least "),
                          {{QStringLiteral(":t0"), a.deduction},
                           {QStringLiteral(":iid"), card->iid},
                           {QStringLiteral(":least"), a.deduction - 0.005}})
            != 1) {
            const double balance = sql::number(
                main, QStringLiteral("select zczje-zxhje as expr1001 from t_fkb where iid= :iid "),
                {{QStringLiteral(":iid"), card->iid}});
            return refused(QStringLiteral("卡中扣费%1超过了体检卡“%2”的卡中金额%3，体检单没有保存！")
                               .arg(money::text(a.deduction), s.cardNo, money::text(RoundTo(balance, 2))),
                           Field::Deduction);
        }
    }
    sql::exec(main, QStringLiteral("update t_fkb set ye=zczje-zxhje where iid= :iid "),
              {{QStringLiteral(":iid"), card->iid}});

    transaction.commit();
    r.status = SaveResult::Status::Saved;
    r.lines = int(lines.size());
    return r;
}

SaveResult invalid(const QString &message, Field focus)
{
    return unsaved(SaveResult::Status::Invalid, message, focus);
}

} // namespace

std::optional<Problem> missingField(const Sheet &s)
{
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
    const auto b = readAmount(balance);
    const auto d = readAmount(deduction);
    if (!b || !d)
        return std::nullopt;
    // Shown as whole cents: the residue of the doubles never reaches the field.
    return money::text(RoundTo(static_cast<double>(*b - *d), 2));
}

std::optional<QString> change(const QString &deduction, const QString &cash, const QString &total)
{
    const auto d = readAmount(deduction);
    const auto c = readAmount(cash);
    const auto t = readAmount(total);
    if (!d || !c || !t)
        return std::nullopt;
    return money::text(RoundTo(static_cast<double>(*d + *c - *t), 2));
}

SaveResult save(Tdbhouse &data, const Sheet &s, bool editing)
{
    if (const auto p = missingField(s))
        return invalid(p->message, p->focus);
    QDate date;
    try {
        date = fieldvalue::date(s.date);
    } catch (const fieldvalue::InputError &e) {
        return invalid(QStringLiteral("日期") + e.message(), Field::Date);
    }

    Amounts a{};
    enum Check {
        Typed,   // typed by the operator: whole cents below the limit
        Bounded, // computed from typed amounts: below the limit, taken as whole cents
        Shown    // the card's own figures: any size, taken as whole cents
    };
    const struct {
        const QString &text;
        const char *label;
        Field field;
        double &value;
        Check check;
    } amounts[] = {{s.total, "合计金额", Field::Total, a.total, Bounded},
                   {s.balance, "卡中金额", Field::Balance, a.balance, Shown},
                   {s.deduction, "卡中扣费", Field::Deduction, a.deduction, Typed},
                   {s.balanceAfter, "卡中余额", Field::BalanceAfter, a.balanceAfter, Shown},
                   {s.cash, "现金金额", Field::Cash, a.cash, Typed},
                   {s.change, "找零金额", Field::Change, a.change, Bounded}};
    for (const auto &m : amounts) {
        try {
            if (m.check == Typed) {
                m.value = fieldvalue::money(m.text);
            } else {
                m.value = fieldvalue::amount(m.text);
                if (m.check == Bounded)
                    fieldvalue::checkSize(m.value, m.text);
                m.value = RoundTo(m.value, 2);
            }
        } catch (const fieldvalue::InputError &e) {
            return invalid(QString::fromUtf8(m.label) + e.message(), m.field);
        }
    }

    QList<Line> lines;
    try {
        lines = countedLines(data.local());
    } catch (const sql::Error &e) {
        return unsaved(SaveResult::Status::Failed, e.message(), Field::None);
    }
    if (std::optional<SaveResult> bad = badLineCell(lines))
        return *bad;
    if (a.total < 0)
        return invalid(QStringLiteral("合计金额不能小于0！"), Field::Total);
    if (a.deduction < 0)
        return invalid(QStringLiteral("卡中扣费不能小于0！"), Field::Deduction);
    if (a.cash < 0)
        return invalid(QStringLiteral("现金金额不能小于0！"), Field::Cash);
    a.change = RoundTo(a.deduction + a.cash - a.total, 2);
    if (a.change < 0) {
        return invalid(QStringLiteral("卡中扣费加现金金额不足合计金额%1（还差%2），体检单没有保存！")
                           .arg(money::text(a.total), money::text(-a.change)),
                       Field::Cash);
    }

    SaveResult r;
    try {
        // A new sheet whose number another desk stores at the same moment meets the unique
        // number; it then tries again, and takes the next free number when that one is
        // still stored, for as long as the day has one. A link lost at the commit may have
        // stored the sheet: that error ends the save, which is never repeated by itself.
        std::optional<SaveResult> written = write(data, s, s.number, date, a, lines, editing);
        while (!written)
            written = write(data, s, s.number, date, a, lines, editing);
        r = *written;
        if (r.status == SaveResult::Status::Saved && r.number != s.number)
            r.renumberedFrom = s.number;
    } catch (const sql::Error &e) {
        return unsaved(SaveResult::Status::Failed, e.message(), Field::None);
    }
    if (r.status != SaveResult::Status::Saved)
        return r;

    // The scratch lines without a quantity leave the sheet. Nothing is lost when this fails:
    // the sheet is stored, and the next reset or edit load empties the scratch table.
    try {
        sql::exec(data.local(), QStringLiteral("delete from t_xhmxb where sl= :sl "), {{QStringLiteral(":sl"), 0.0}});
        sql::exec(data.local(), QStringLiteral("delete from t_xhmxb where  sl is null "));
    } catch (const sql::Error &e) {
        qWarning("exam sheet %s saved; the blank scratch lines stay: %s", qPrintable(r.number),
                 qPrintable(e.message()));
    }
    return r;
}

qint64 storedIid(Tdbhouse &data, const QString &number)
{
    return sql::scalar(data.main(), QStringLiteral("select iid from t_xhhzb where djh= :djh "),
                       {{QStringLiteral(":djh"), number}})
        .toLongLong();
}

void setBeforeWriteHook(std::function<void()> hook)
{
    beforeWrite = std::move(hook);
}

void insertBlankLines(const QSqlDatabase &local, const QString &djh, int count)
{
    QSqlQuery blank = sql::prepare(local, QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,sl,dj,je,xmmc) \n"
                                                         " values(:djh,:drq,:tjkh,:kbh,:xm,:lxdh,:sl,:dj,:je,:xmmc)"));
    const QVariant noDate(QMetaType::fromType<QDate>());
    const QVariant noNumber(QMetaType::fromType<double>());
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
