#include "cards.h"

#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "platform/db/sql.h"
#include "platform/text/trim.h"

namespace cards {

namespace {

// The refusal used whenever another card already holds the number, both in the pre-checks and
// after a failed write.
const QString DuplicateNumber = QStringLiteral("存在相同的体检卡号！");

// With exceptIid set, the card being modified is left out of the count, so keeping a card's own
// number is not a duplicate.
bool numberTaken(const QSqlDatabase &db, const QString &tjkh, const QVariant &exceptIid = QVariant())
{
    if (exceptIid.isValid())
        return sql::number(db,
                           QStringLiteral("select count(*) as expr1001 from t_fkb where tjkh= :tjkh and iid<> :iid "),
                           {{":tjkh", sql::text(tjkh)}, {":iid", exceptIid}})
               > 0;
    return sql::number(db, QStringLiteral("select count(*) as expr1001 from t_fkb where tjkh= :tjkh "),
                       {{":tjkh", sql::text(tjkh)}})
           > 0;
}

// Whether a stored sheet or recharge carries the number.
bool numberCarried(const QSqlDatabase &db, const QString &tjkh)
{
    // The table name is spliced into the SQL from this fixed pair; only the number is bound as a
    // parameter.
    for (const char *table : {"t_xhhzb", "t_czb"}) {
        if (sql::number(
                db, QStringLiteral("select count(*) as expr1001 from %1 where tjkh= :tjkh ").arg(QLatin1String(table)),
                {{":tjkh", sql::text(tjkh)}})
            > 0)
            return true;
    }
    return false;
}

QString carriedNumber(const QString &tjkh)
{
    return QStringLiteral("卡号“%1”已有体检单或充值记录，这些记录属于原来用这个卡号的体检卡，"
                          "这个卡号不能再给其他体检卡使用！请换一个卡号。")
        .arg(tjkh);
}

// The text fields pass through sql::text and the date is bound as a QDate; callers add :lb or :iid
// as their statement needs.
QVariantMap cardParams(const CardFields &c, const QDate &issued)
{
    return {{":tjkh", sql::text(c.tjkh)},
            {":kbh", sql::text(c.kbh)},
            {":xm", sql::text(c.xm)},
            {":sfzh", sql::text(c.sfzh)},
            {":lxdh", sql::text(c.lxdh)},
            {":nl", sql::text(c.nl)},
            {":bkrq", issued},
            {":dwmc", sql::text(c.dwmc)},
            {":bzsm", sql::text(c.bzsm)},
            {":xb", sql::text(c.xb)}};
}

// The keys of the fields a refusal sends the operator back to.
const QString NumberField = QStringLiteral("tjkh");
const QString SerialField = QStringLiteral("kbh");
const QString DateField = QStringLiteral("bkrq");

// A date that is blank after trimming and one that does not parse get different messages, both
// pointing at the date field.
InputRefused badDate(const QString &text)
{
    if (text::trim(text).isEmpty())
        return InputRefused(QStringLiteral("办卡日期不能为空！"), DateField);
    return InputRefused(QStringLiteral("“%1”不是有效的日期！").arg(text), DateField);
}

} // namespace

void queryStock(Tdbhouse &data, const QString &search)
{
    // The search goes through the dialect's literalPattern and is matched with backslash as the
    // escape character. The trailing '%' makes it a prefix match on either column: 12 finds tjkh
    // 1203 or kbh 12A.
    const QString like = data.dialect().like();
    const QString pattern = data.dialect().literalPattern(search);
    data.qkty->open(data.main(),
                    QStringLiteral("select * from t_kwhb where tjkh %1 :tjkh escape '\\'"
                                   " or kbh %1 :kbh escape '\\' order by tjkh,kbh ")
                        .arg(like),
                    {{":tjkh", pattern + QLatin1Char('%')}, {":kbh", pattern + QLatin1Char('%')}});
}

void addStockRow(const QSqlDatabase &db, const QString &tjkh, const QString &kbh)
{
    if (tjkh.isEmpty())
        throw InputRefused(QStringLiteral("体检卡号不能为空！"), NumberField);
    if (kbh.isEmpty())
        throw InputRefused(QStringLiteral("卡编号不能为空！"), SerialField);
    // Delete and insert share one transaction, so adding an existing number replaces its serial
    // instead of making a second row, and a failure leaves the old row.
    sql::Transaction transaction(db);
    sql::exec(db, QStringLiteral("delete from t_kwhb where tjkh= :tjkh"), {{":tjkh", tjkh}});
    sql::exec(db, QStringLiteral("insert into t_kwhb(tjkh,kbh) values(:tjkh,:kbh)"), {{":tjkh", tjkh}, {":kbh", kbh}});
    transaction.commit();
}

void updateStockRow(const QSqlDatabase &db, const StockRow &shown, const QString &tjkh, const QString &kbh)
{
    // The row must still hold the shown number and serial; coalesce lets a stored NULL equal a
    // shown empty value. Any count other than one means another desk changed or removed it.
    if (sql::affected(db,
                      QStringLiteral("update t_kwhb set tjkh= :tjkh,kbh= :kbh where iid= :iid "
                                     "and coalesce(tjkh,'')= :tjkh0 and coalesce(kbh,'')= :kbh0 "),
                      {{":tjkh", sql::text(tjkh)},
                       {":kbh", sql::text(kbh)},
                       {":iid", shown.iid},
                       {":tjkh0", sql::text(shown.tjkh)},
                       {":kbh0", sql::text(shown.kbh)}})
        != 1) {
        throw InputRefused(
            QStringLiteral("卡库中的卡号“%1”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。")
                .arg(shown.tjkh));
    }
}

// Same guard as updateStockRow: the row is deleted only while it still holds what was shown.
void deleteStockRow(const QSqlDatabase &db, const StockRow &shown)
{
    if (sql::affected(db,
                      QStringLiteral("delete from t_kwhb where iid= :iid and coalesce(tjkh,'')= :tjkh0 "
                                     "and coalesce(kbh,'')= :kbh0 "),
                      {{":iid", shown.iid}, {":tjkh0", sql::text(shown.tjkh)}, {":kbh0", sql::text(shown.kbh)}})
        != 1) {
        throw InputRefused(
            QStringLiteral("卡库中的卡号“%1”已被其他收费台修改或删除，没有删除！请重新查询后再删除。").arg(shown.tjkh));
    }
}

void emptyStock(const QSqlDatabase &db)
{
    // Removes every stock row in one statement.
    sql::exec(db, QStringLiteral("delete from t_kwhb "));
}

// Column 0 is the number and column 1 the serial; the replace works as in addStockRow but with no
// empty checks and no transaction of its own.
void importStockRow(const QSqlDatabase &db, const workbookimport::Row &row)
{
    const QString tjkh = row.cell(0);
    sql::exec(db, QStringLiteral("delete from t_kwhb where tjkh= :tjkh"), {{":tjkh", tjkh}});
    sql::exec(db, QStringLiteral("insert into t_kwhb(tjkh,kbh) values(:tjkh,:kbh)"),
              {{":tjkh", tjkh}, {":kbh", sql::text(row.cell(1))}});
}

int lookupStock(Tdbhouse &data, const QString &text)
{
    const QString like = data.dialect().like();
    const QString pattern = data.dialect().literalPattern(text);
    // Same prefix match as queryStock, but into qdcty and ordered by number only; the row count
    // lets the caller tell none, one or several matches apart.
    data.qdcty->open(data.main(),
                     QStringLiteral("select * from t_kwhb where tjkh %1 :tjkh escape '\\'"
                                    " or kbh %1 :kbh escape '\\' order by tjkh ")
                         .arg(like),
                     {{":tjkh", pattern + QLatin1Char('%')}, {":kbh", pattern + QLatin1Char('%')}});
    return data.qdcty->count();
}

void queryCards(Tdbhouse &data, const QString &nameOrPhone, const QString &number, const QString &state)
{
    const QString like = data.dialect().like();
    QStringList lines{QStringLiteral("select * from t_fkb where (xm %1 :xm escape '\\'"
                                     " or lxdh %1 :lxdh escape '\\' ) ")
                          .arg(like)};
    const QString nameOrPhonePattern = data.dialect().literalPattern(nameOrPhone);
    // The name or phone is a contained match: 138 finds 13800001111 in lxdh or any name containing
    // 138.
    QVariantMap params{{":xm", QLatin1Char('%') + nameOrPhonePattern + QLatin1Char('%')},
                       {":lxdh", QLatin1Char('%') + nameOrPhonePattern + QLatin1Char('%')}};
    // The number condition is added only when a number is given; it is a prefix match on either
    // the number or the serial.
    if (!number.isEmpty()) {
        lines << QStringLiteral(" and (%1 or %2 ) ")
                     .arg(data.dialect().likeOf(QStringLiteral("tjkh"), QStringLiteral(":tjkh")),
                          data.dialect().likeOf(QStringLiteral("kbh"), QStringLiteral(":kbh")));
        const QString numberPattern = data.dialect().literalPattern(number);
        params.insert(QStringLiteral(":tjkh"), numberPattern + QLatin1Char('%'));
        params.insert(QStringLiteral(":kbh"), numberPattern + QLatin1Char('%'));
    }
    // An empty state or StateAll adds no condition.
    if (!state.isEmpty() && state != StateAll) {
        lines << QStringLiteral(" and lb= :lb ");
        params.insert(QStringLiteral(":lb"), state);
    }
    lines << QStringLiteral(" order by kbh,xm ");
    // Fragments are joined with newlines, and each one carries its own spaces.
    data.qbkcx->open(data.main(), lines.join(QLatin1Char('\n')), params);
}

QStringList unitNames(const QSqlDatabase &db)
{
    QStringList names;
    // Distinct unit names of the issued cards, sorted by name.
    QSqlQuery q = sql::exec(db, QStringLiteral("select distinct dwmc from t_fkb order by dwmc "));
    while (q.next())
        names << sql::toText(q.value(0));
    return names;
}

void issueCard(const QSqlDatabase &db, const CardFields &card)
{
    // The checks run in order: number, serial, date given, date valid, number free; the first
    // failure is thrown.
    if (card.tjkh.isEmpty())
        throw InputRefused(QStringLiteral("体检卡号不能为空！"), NumberField);
    if (card.kbh.isEmpty())
        throw InputRefused(QStringLiteral("卡编号不能为空！"), SerialField);
    if (card.bkrq.isEmpty())
        throw InputRefused(QStringLiteral("办卡日期不能为空！"), DateField);
    const QDate issued = fieldvalue::parseDate(card.bkrq);
    if (!issued.isValid())
        throw badDate(card.bkrq);
    // This early check gives a quick refusal; insertCard still handles a number issued by another
    // desk after this point.
    if (numberTaken(db, card.tjkh))
        throw InputRefused(DuplicateNumber);
    insertCard(db, card, issued);
}

void insertCard(const QSqlDatabase &db, const CardFields &card, const QDate &issued)
{
    QVariantMap params = cardParams(card, issued);
    // A new card always starts in StateNormal.
    params.insert(QStringLiteral(":lb"), StateNormal);
    // The flag separates an error from the insert itself from one raised by numberCarried's
    // queries.
    bool inserting = false;
    try {
        // Records are written only on a card that carries their number, and no card carries
        // this one (the unique key below): none can appear between the check and the insert.
        sql::Transaction transaction(db);
        if (numberCarried(db, card.tjkh))
            throw InputRefused(carriedNumber(card.tjkh), NumberField);
        inserting = true;
        sql::exec(db,
                  QStringLiteral("insert into t_fkb(tjkh,kbh,xm,sfzh,lxdh,nl,bkrq,dwmc,bzsm,lb,xb )\n"
                                 " values(:tjkh,:kbh,:xm,:sfzh,:lxdh,:nl,:bkrq,:dwmc,:bzsm,:lb,:xb) "),
                  params);
        transaction.commit();
    } catch (const sql::Error &) {
        // Rolled back by now. The unique key on the number refuses a card another desk has
        // just issued.
        if (inserting && numberTaken(db, card.tjkh))
            throw InputRefused(DuplicateNumber);
        // Any other error, including one from the carried-number check or an insert error while
        // the number is still free, is rethrown unchanged.
        throw;
    }
}

void modifyCard(Tdbhouse &data, const QVariant &iid, const CardFields &shown, const CardFields &card)
{
    // The date is checked before the transaction opens, so a bad date locks nothing.
    const QDate issued = fieldvalue::parseDate(card.bkrq);
    if (!issued.isValid())
        throw badDate(card.bkrq);
    const QSqlDatabase db = data.main();
    const Dialect dialect = data.dialect();
    bool updating = false;
    try {
        sql::Transaction transaction(db);
        // The card is locked before anything is checked: a sheet or recharge that another
        // desk is saving on it is either committed and seen by the checks below, or waits
        // and then no longer finds the card under its old number.
        CardFields stored;
        {
            // Scoping q to this block releases the query object before the checks and the update
            // run.
            QSqlQuery q = sql::exec(db,
                                    QStringLiteral("select tjkh, kbh, xm, sfzh, lxdh, nl, xb, bkrq, dwmc, bzsm from %1 "
                                                   "where iid= :iid %2")
                                        .arg(dialect.lockedTable(QStringLiteral("t_fkb")), dialect.forUpdate()),
                                    {{":iid", iid}});
            if (!q.next()) {
                throw CardChanged(QStringLiteral("体检卡“%1”已不存在，本次修改没有保存！请重新查询。").arg(shown.tjkh));
            }
            // A NULL or invalid stored date becomes empty text; otherwise it is formatted by the
            // same dateText that filled the form.
            const QDate bkrq = sql::toDate(q.value(7));
            // Brace initialisation follows the member order of CardFields, so the select lists its
            // columns in that order.
            stored = {sql::toText(q.value(0)), sql::toText(q.value(1)),
                      sql::toText(q.value(2)), sql::toText(q.value(3)),
                      sql::toText(q.value(4)), sql::toText(q.value(5)),
                      sql::toText(q.value(6)), bkrq.isValid() ? fieldvalue::dateText(bkrq) : QString(),
                      sql::toText(q.value(8)), sql::toText(q.value(9))};
        }
        // All ten fields are compared, so a change by another desk to any field refuses the save,
        // even a field the operator left alone.
        if (stored != shown) {
            throw CardChanged(QStringLiteral("体检卡“%1”的资料已被其他收费台修改，本次修改没有保存！"
                                             "请重新查询后再修改。")
                                  .arg(shown.tjkh));
        }
        // Example: changing A001 to A002 is refused if A001 already has a sheet or recharge, if
        // another card holds A002, or if A002 still has records from an earlier card.
        if (card.tjkh != stored.tjkh) {
            if (numberCarried(db, stored.tjkh)) {
                throw InputRefused(QStringLiteral("体检卡“%1”已有体检单或充值记录，这些记录记在这个卡号上，"
                                                  "卡号不能修改！请把卡号改回“%1”再保存其他资料；"
                                                  "要用别的卡号，请另办一张新卡。")
                                       .arg(stored.tjkh),
                                   NumberField);
            }
            if (numberTaken(db, card.tjkh, iid))
                throw InputRefused(DuplicateNumber, NumberField);
            if (numberCarried(db, card.tjkh))
                throw InputRefused(carriedNumber(card.tjkh), NumberField);
        }
        QVariantMap params = cardParams(card, issued);
        params.insert(QStringLiteral(":iid"), iid);
        // As in insertCard, only an error from the update itself is checked for a number taken
        // meanwhile.
        updating = true;
        sql::exec(db,
                  QStringLiteral("update t_fkb set tjkh= :tjkh,kbh= :kbh,xm= :xm,sfzh= :sfzh,lxdh= :lxdh,nl= :nl,"
                                 "bkrq= :bkrq,dwmc= :dwmc,bzsm= :bzsm,xb= :xb  where iid= :iid "),
                  params);
        transaction.commit();
    } catch (const sql::Error &) {
        // Rolled back by now. Another desk may have issued the number meanwhile.
        if (updating && numberTaken(db, card.tjkh, iid))
            throw InputRefused(DuplicateNumber, NumberField);
        // Any other error is rethrown unchanged.
        throw;
    }
}

void setCardState(const QSqlDatabase &db, const ListedCard &shown, const QString &state)
{
    // The state is set only while the card still has the shown key, number and state; any count
    // other than one is reported as CardChanged.
    if (sql::affected(
            db, QStringLiteral("update t_fkb set lb= :lb where iid= :iid and tjkh= :tjkh and coalesce(lb,'')= :shown "),
            {{":lb", state}, {":iid", shown.iid}, {":tjkh", sql::text(shown.tjkh)}, {":shown", sql::text(shown.lb)}})
        != 1) {
        throw CardChanged(QStringLiteral("体检卡“%1”已被其他收费台修改（卡号或状态已改变，或卡已不存在），"
                                         "状态没有设置！请重新查询后再设置。")
                              .arg(shown.tjkh));
    }
}

void setCardState(const QSqlDatabase &db, const QString &tjkh, const QString &state)
{
    // Sets the state by number alone, with no check of what was shown and no error when no card
    // matches.
    sql::exec(db, QStringLiteral("update t_fkb set lb= :lb where tjkh= :tjkh "), {{":lb", state}, {":tjkh", tjkh}});
}

} // namespace cards
