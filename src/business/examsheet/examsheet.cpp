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
#include <QSqlRecord>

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

// The first cell of a counted line that is out of range or negative is refused, naming it.
void checkLineCells(const QList<Line> &lines)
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
            throw Refused(message, QStringLiteral("lines"), line.iid, QString::fromLatin1(cell.field));
        }
    }
}

struct Amounts {
    double total, balance, deduction, balanceAfter, cash, change;
};

std::function<void()> beforeWrite;
std::function<void()> cardsLocked;

bool numberStored(const QSqlDatabase &main, const QString &number)
{
    return sql::number(main, QStringLiteral("select count(*) as expr1001 from t_xhhzb where djh= :djh  "),
                       {{QStringLiteral(":djh"), number}})
           > 0;
}

struct StoredSheet {
    qint64 iid = 0;
    QString card;
    double deduction = 0;
};

struct LockedCard {
    qint64 iid = 0;
    QString number, serial, name, state;
};

Refused editedSheetGone(const QString &number)
{
    return Refused(QStringLiteral("体检单%1已被其他收费台删除或重新保存，本次修改没有保存！"
                                  "请关闭后重新打开这张体检单。")
                       .arg(number));
}

// Locks the card rows with these numbers, in number order so two saves never wait for
// each other crosswise, and reads the one to be charged: the card chargedIid that the form
// looked up, whatever number it carries now, or else the card carrying that number.
std::optional<LockedCard> lockCards(const Tdbhouse &data, QStringList numbers, const QString &charged,
                                    qint64 chargedIid)
{
    numbers.sort();
    numbers.removeDuplicates();
    const Dialect dialect = data.dialect();
    const QString columns = QStringLiteral("select iid, tjkh, kbh, xm, lb from %1 where %3 %2")
                                .arg(dialect.lockedTable(QStringLiteral("t_fkb")), dialect.forUpdate());
    std::optional<LockedCard> card;
    for (const QString &number : numbers) {
        const bool byIid = number == charged && chargedIid != 0;
        QSqlQuery q = byIid ? sql::exec(data.main(), columns.arg(QStringLiteral("iid= :iid")),
                                        {{QStringLiteral(":iid"), chargedIid}})
                            : sql::exec(data.main(), columns.arg(QStringLiteral("tjkh= :tjkh")),
                                        {{QStringLiteral(":tjkh"), number}});
        if (q.next() && number == charged) {
            card = LockedCard{q.value(0).toLongLong(), sql::toText(q.value(1)), sql::toText(q.value(2)),
                              sql::toText(q.value(3)), sql::toText(q.value(4))};
        }
    }
    return card;
}

// The stored version of the sheet under number that an edit replaces, as stored before
// anything is locked: its card is locked first. Refused when it is no longer stored, or
// was replaced since the form loaded it (storedIid).
StoredSheet readStoredSheet(const QSqlDatabase &main, const QString &number, qint64 storedIid)
{
    QSqlQuery q = sql::exec(main, QStringLiteral("select iid, tjkh, kzkkje from t_xhhzb where djh= :djh "),
                            {{QStringLiteral(":djh"), number}});
    if (!q.next() || (storedIid != 0 && q.value(0).toLongLong() != storedIid))
        throw editedSheetGone(number);
    return StoredSheet{q.value(0).toLongLong(), sql::toText(q.value(1)), sql::toDouble(q.value(2))};
}

// Locks that stored version, after its card, before its deduction is read again: another
// desk's re-save or delete of it waits, or has replaced or removed it and it is refused.
StoredSheet lockStoredSheet(const Tdbhouse &data, const QString &number, const StoredSheet &read)
{
    const Dialect dialect = data.dialect();
    QSqlQuery q = sql::exec(data.main(),
                            QStringLiteral("select iid, tjkh, kzkkje from %1 where iid= :iid %2")
                                .arg(dialect.lockedTable(QStringLiteral("t_xhhzb")), dialect.forUpdate()),
                            {{QStringLiteral(":iid"), read.iid}});
    if (!q.next())
        throw editedSheetGone(number);
    return StoredSheet{q.value(0).toLongLong(), sql::toText(q.value(1)), sql::toDouble(q.value(2))};
}

// Checks the locked card to be charged: it is the card the form looked up and still
// carries the sheet's number, serial and holder; it exists, is in state "正常" (or the edit
// takes no more from the card the stored sheet was charged to), and has the sheet's serial
// and holder.
LockedCard checkCard(const Sheet &s, const Amounts &a, const std::optional<StoredSheet> &stored,
                     const std::optional<LockedCard> &card)
{
    if (s.cardIid != 0
        && (!card || card->number != s.cardNo || text::trim(card->serial) != text::trim(s.serial)
            || text::trim(card->name) != text::trim(s.name))) {
        throw Refused(QStringLiteral("体检卡“%1”（卡编号“%2”，姓名“%3”）查询之后已被其他收费台修改，"
                                     "体检单没有保存！请重新查询体检卡。")
                          .arg(s.cardNo, s.serial, s.name),
                      QStringLiteral("cardNo"));
    }
    // The card's state counts for new charges: the edit of a sheet already charged to a card
    // disabled since then is saved when it takes no more from the card than the stored sheet.
    const bool chargedBefore = stored && stored->card == s.cardNo;
    const double givenBack = stored ? RoundTo(stored->deduction, 2) : 0.0;
    if (card && card->state != Normal && chargedBefore && a.deduction > givenBack + 0.005) {
        throw Refused(QStringLiteral("体检卡“%1”已禁用，卡中扣费%2不能超过这张体检单原来的扣费%3，体检单没有保存！")
                          .arg(s.cardNo, money::text(a.deduction), money::text(givenBack)),
                      QStringLiteral("deduction"));
    }
    if (!card || (card->state != Normal && !chargedBefore)) {
        throw Refused(QStringLiteral("没有卡号为“%1”的正常状态的体检卡，体检单没有保存！").arg(s.cardNo),
                      QStringLiteral("cardNo"));
    }
    if (text::trim(card->serial) != text::trim(s.serial) || text::trim(card->name) != text::trim(s.name)) {
        throw Refused(QStringLiteral("体检卡“%1”的卡编号是“%2”、姓名是“%3”，与本单的卡编号“%4”、姓名“%5”不符，"
                                     "体检单没有保存！请重新查询体检卡。")
                          .arg(s.cardNo, card->serial, card->name, s.serial, s.name),
                      QStringLiteral("cardNo"));
    }
    return *card;
}

// Deletes the stored version and gives its deduction back to its card. The refund counts
// only through the delete of the very row read under the lock, and only when it reaches
// one card.
void giveBack(const QSqlDatabase &main, const QString &number, const StoredSheet &stored)
{
    if (sql::affected(main, QStringLiteral("delete from t_xhhzb where iid= :iid "),
                      {{QStringLiteral(":iid"), stored.iid}})
        != 1) {
        throw Refused(QStringLiteral("体检单%1已被其他收费台删除或重新保存，本次修改没有保存！").arg(number));
    }
    sql::exec(main, QStringLiteral("delete from t_xhmxb where djh= :djh "), {{QStringLiteral(":djh"), number}});
    const double refund = RoundTo(stored.deduction, 2);
    if (refund == 0.0)
        return;
    if (sql::affected(main, QStringLiteral("update t_fkb set zxhje=zxhje+ :t0 where tjkh= :tjkh "),
                      {{QStringLiteral(":t0"), -refund}, {QStringLiteral(":tjkh"), stored.card}})
        != 1) {
        throw Refused(QStringLiteral("体检单%1原来扣费的体检卡“%2”已不存在（卡号可能已修改），"
                                     "原扣费%3无法退回，本次修改没有保存！")
                          .arg(number, stored.card, money::text(refund)));
    }
    sql::exec(main, QStringLiteral("update t_fkb set ye=zczje-zxhje where tjkh= :tjkh "),
              {{QStringLiteral(":tjkh"), stored.card}});
}

void insertLines(const Tdbhouse &data, const Sheet &s, const QString &number, const QDate &date,
                 const QList<Line> &lines)
{
    QSqlQuery insertLine = sql::prepare(
        data.main(),
        QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,ysxm,xmmc,sl,dj,je,czy,zdjh,dwmc,xb,nl) \n"
                       " values(:djh,:drq,:tjkh,:kbh,:xm,:lxdh,:ysxm,:xmmc,:sl,:dj,:je,:czy,:zdjh,:dwmc,:xb,:nl)"));
    for (const Line &line : lines) {
        insertLine.bindValue(QStringLiteral(":djh"), sql::text(number));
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
        insertLine.bindValue(QStringLiteral(":czy"), sql::text(data.CurrentUserName));
        insertLine.bindValue(QStringLiteral(":zdjh"), sql::text(QString()));
        insertLine.bindValue(QStringLiteral(":dwmc"), sql::text(s.unit));
        insertLine.bindValue(QStringLiteral(":xb"), sql::text(s.sex));
        insertLine.bindValue(QStringLiteral(":nl"), sql::text(s.age));
        sql::run(insertLine);
    }
}

// The header row; the number is its only unique key besides its identity.
void insertHeader(const Tdbhouse &data, const Sheet &s, const QString &number, const QDate &date, const Amounts &a)
{
    QSqlQuery header = sql::prepare(
        data.main(),
        QStringLiteral(
            "insert into t_xhhzb(drq,djh,tjkh,kbh,xm,xb,nl,lxdh,ysxm,bzsm,zje,jyje,kzkkje,kxje,xjje,zlje,czy,dwmc)\n"
            " values(:drq,:djh,:tjkh,:kbh,:xm,:xb,:nl,:lxdh,:ysxm,:bzsm,:zje,:jyje,:kzkkje,:kxje,:xjje,:zlje,:czy,:"
            "dwmc)"));
    const std::pair<const char *, QVariant> values[] = {{":drq", date},
                                                        {":djh", sql::text(number)},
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
                                                        {":czy", sql::text(data.CurrentUserName)},
                                                        {":dwmc", sql::text(s.unit)}};
    for (const auto &[name, value] : values)
        header.bindValue(QString::fromLatin1(name), value);
    sql::run(header);
}

// Charges the deduction to the card. The balance is checked by the charge itself, so two
// desks cannot overdraw the card together; amounts are whole cents, half a cent absorbs the
// doubles' residue.
void charge(const QSqlDatabase &main, const QString &cardNo, qint64 cardIid, double deduction)
{
    if (deduction > 0) {
        if (sql::affected(main,
                          QStringLiteral("update t_fkb set zxhje=zxhje+ :t0 where iid= :iid and zczje-zxhje>= :least "),
                          {{QStringLiteral(":t0"), deduction},
                           {QStringLiteral(":iid"), cardIid},
                           {QStringLiteral(":least"), deduction - 0.005}})
            != 1) {
            const double balance = sql::number(
                main, QStringLiteral("select zczje-zxhje as expr1001 from t_fkb where iid= :iid "),
                {{QStringLiteral(":iid"), cardIid}});
            throw Refused(QStringLiteral("卡中扣费%1超过了体检卡“%2”的卡中金额%3，体检单没有保存！")
                              .arg(money::text(deduction), cardNo, money::text(RoundTo(balance, 2))),
                          QStringLiteral("deduction"));
        }
    }
    sql::exec(main, QStringLiteral("update t_fkb set ye=zczje-zxhje where iid= :iid "),
              {{QStringLiteral(":iid"), cardIid}});
}

// One attempt at the whole save in one transaction: under number for an edit, else under
// the free number from number on (left in number).
SaveResult write(Tdbhouse &data, const Sheet &s, QString &number, const QDate &date, const Amounts &a,
                 const QList<Line> &lines, bool editing)
{
    const QSqlDatabase main = data.main();
    sql::Transaction transaction(main);

    std::optional<StoredSheet> stored;
    if (editing) {
        stored = readStoredSheet(main, number, s.storedIid);
    } else {
        // Another desk saved a sheet under this number since the reset.
        number = FreeDocNo(
            number, [&](const QString &n) { return numberStored(main, n); }, [&] { return NextChargeDocNo(data); });
    }
    // Cards first, then the sheet, as every path locks them: two desks never hold one each.
    QStringList cardNumbers{s.cardNo};
    if (stored)
        cardNumbers << stored->card;
    const std::optional<LockedCard> locked = lockCards(data, cardNumbers, s.cardNo, s.cardIid);
    if (cardsLocked)
        cardsLocked();
    if (stored)
        stored = lockStoredSheet(data, number, *stored);
    const LockedCard card = checkCard(s, a, stored, locked);

    if (beforeWrite)
        beforeWrite();

    if (stored)
        giveBack(main, number, *stored);
    insertLines(data, s, number, date, lines);
    insertHeader(data, s, number, date, a);
    charge(main, s.cardNo, card.iid, a.deduction);

    transaction.commit();
    SaveResult r;
    r.number = number;
    r.replaced = stored.has_value();
    r.lines = int(lines.size());
    return r;
}

} // namespace

std::optional<Refused> missingField(const Sheet &s)
{
    if (text::trim(s.date).isEmpty())
        return Refused(QStringLiteral("日期不能为空！"), QStringLiteral("date"));
    if (text::trim(s.cardNo).isEmpty())
        return Refused(QStringLiteral("体检卡号不能为空！"), QStringLiteral("cardNo"));
    if (text::trim(s.serial).isEmpty())
        return Refused(QStringLiteral("卡编号不能为空！"), QStringLiteral("serial"));
    if (text::trim(s.name).isEmpty())
        return Refused(QStringLiteral("姓名不能为空！"), QStringLiteral("cardNo"));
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
        throw *p;
    const QDate date = fieldvalue::date<Refused>(s.date, {QStringLiteral("日期"), QStringLiteral("date"), {}});

    Amounts a{};
    enum Check {
        Typed,   // typed by the operator: whole cents below the limit
        Bounded, // computed from typed amounts: below the limit, taken as whole cents
        Shown    // the card's own figures: any size, taken as whole cents
    };
    const struct {
        const QString &text;
        const char *label;
        const char *field;
        double &value;
        Check check;
    } amounts[] = {{s.total, "合计金额", "total", a.total, Bounded},
                   {s.balance, "卡中金额", "balance", a.balance, Shown},
                   {s.deduction, "卡中扣费", "deduction", a.deduction, Typed},
                   {s.balanceAfter, "卡中余额", "balanceAfter", a.balanceAfter, Shown},
                   {s.cash, "现金金额", "cash", a.cash, Typed},
                   {s.change, "找零金额", "change", a.change, Bounded}};
    for (const auto &m : amounts) {
        const fieldvalue::Label label{QString::fromUtf8(m.label), QString::fromLatin1(m.field), {}};
        if (m.check == Typed) {
            m.value = fieldvalue::money<Refused>(m.text, label);
        } else {
            m.value = fieldvalue::amount<Refused>(m.text, label);
            if (m.check == Bounded)
                fieldvalue::checkSize<Refused>(m.value, m.text, label);
            m.value = RoundTo(m.value, 2);
        }
    }

    const QList<Line> lines = countedLines(data.local());
    checkLineCells(lines);
    if (a.total < 0)
        throw Refused(QStringLiteral("合计金额不能小于0！"), QStringLiteral("total"));
    if (a.deduction < 0)
        throw Refused(QStringLiteral("卡中扣费不能小于0！"), QStringLiteral("deduction"));
    if (a.cash < 0)
        throw Refused(QStringLiteral("现金金额不能小于0！"), QStringLiteral("cash"));
    a.change = RoundTo(a.deduction + a.cash - a.total, 2);
    if (a.change < 0) {
        throw Refused(QStringLiteral("卡中扣费加现金金额不足合计金额%1（还差%2），体检单没有保存！")
                          .arg(money::text(a.total), money::text(-a.change)),
                      QStringLiteral("cash"));
    }

    // A new sheet whose number another desk stores at the same moment meets the number's
    // unique key at its header; it then tries again, and takes the next free number when
    // that one is still stored.
    const Dialect dialect = data.dialect();
    SaveResult r = StoreUnderFreeDocNo(
        s.number, [&](QString &number) { return write(data, s, number, date, a, lines, editing); },
        [&](const sql::Error &e, const QString &) { return !editing && dialect.isUniqueKeyViolation(e.nativeCode()); });
    if (r.number != s.number)
        r.renumberedFrom = s.number;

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

void setCardsLockedHook(std::function<void()> hook)
{
    cardsLocked = std::move(hook);
}

void insertBlankLines(const QSqlDatabase &local, const QString &djh, int count)
{
    QSqlQuery blank = sql::prepare(local,
                                   QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,sl,dj,je,xmmc) \n"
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

void resetScratchLines(Tdbhouse &data, const QString &djh, int count)
{
    const QSqlDatabase local = data.local();
    sql::Transaction transaction(local);
    sql::exec(local, QStringLiteral("delete from t_xhmxb "));
    insertBlankLines(local, djh, count);
    transaction.commit();
}

void openScratchLines(Tdbhouse &data)
{
    data.qxhmxbd->open(data.local(), QStringLiteral("select * from t_xhmxb order by iid "));
}

QStringList doctorNames(const Tdbhouse &data)
{
    QStringList names;
    QSqlQuery q = sql::exec(
        data.main(),
        QStringLiteral("select * from jf_ygb order by %1 ").arg(data.dialect().orderByPinyin(QStringLiteral("ygxm"))));
    const int field = q.record().indexOf(QStringLiteral("ygxm"));
    while (q.next())
        names << sql::toText(q.value(field));
    return names;
}

} // namespace examsheet
