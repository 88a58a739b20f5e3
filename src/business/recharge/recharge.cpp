#include "recharge.h"

#include "screens/fieldvalue.h"

#include "data/dbhouse.h"
#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

#include <cmath>

namespace recharge {

namespace {

std::function<void()> beforeWrite;

} // namespace

QString normalCardState()
{
    return QStringLiteral("正常");
}

QString noCardMessage()
{
    return QStringLiteral("请先进行新卡登记(没有查询到您需要的信息)！");
}

void openList(Tdbhouse &data, const ListSearch &search)
{
    // A search that fails leaves the list closed.
    data.qkty->close();
    const QString like = data.dialect().like();
    QStringList lines;
    QVariantMap params;
    lines << QStringLiteral("select iid,tjkh,kbh,xm,lxdh,czrq,kyye,czje,kxye,czy,bzsm from t_czb\n"
                            " where (xm %1 :xm escape '\\' or lxdh %1 :lxdh escape '\\' )")
                 .arg(like);
    const QString nameOrPhone = data.dialect().literalPattern(search.nameOrPhone);
    params.insert(QStringLiteral(":xm"), QStringLiteral("%") + nameOrPhone + QStringLiteral("%"));
    params.insert(QStringLiteral(":lxdh"), QStringLiteral("%") + nameOrPhone + QStringLiteral("%"));
    if (!search.cardOrSerial.isEmpty()) {
        lines << QStringLiteral(" and (tjkh %1 :tjkh escape '\\' or kbh %1 :kbh escape '\\' )").arg(like);
        const QString cardOrSerial = data.dialect().literalPattern(search.cardOrSerial);
        params.insert(QStringLiteral(":tjkh"), cardOrSerial + QStringLiteral("%"));
        params.insert(QStringLiteral(":kbh"), cardOrSerial + QStringLiteral("%"));
    }
    if (!search.from.isEmpty()) {
        lines << QStringLiteral(" and czrq>= :rq0 ");
        params.insert(QStringLiteral(":rq0"), fieldvalue::date(search.from));
    }
    if (!search.to.isEmpty()) {
        lines << QStringLiteral(" and czrq<= :rq1 ");
        params.insert(QStringLiteral(":rq1"), fieldvalue::date(search.to));
    }
    lines << QStringLiteral(" order by tjkh,czrq ");
    data.qkty->open(data.main(), lines.join(QLatin1Char('\n')), params);
}

bool balanceAfter(const QString &before, const QString &amount, QString *after)
{
    double b = 0.0;
    double a = 0.0;
    if (!money::parse(before, &b) || !money::parse(amount, &a))
        return false;
    // Shown as whole cents: the residue of the doubles never reaches the field.
    *after = money::text(RoundTo(b + a, 2));
    return true;
}

std::optional<Refused> missingField(const Entry &entry)
{
    if (entry.tjkh.isEmpty())
        return Refused(QStringLiteral("体检卡号不能为空！"));
    if (entry.kbh.isEmpty())
        return Refused(QStringLiteral("卡编号不能为空！"));
    if (entry.czrq.isEmpty())
        return Refused(QStringLiteral("充值日期不能为空！"));
    return std::nullopt;
}

void save(Tdbhouse &data, const Entry &entry)
{
    if (const auto missing = missingField(entry))
        throw *missing;
    const QDate czrq = fieldvalue::date(entry.czrq);
    // Text that is no number throws like the other fields; a number that is no amount of
    // money, or not above 0, is refused with its message.
    const double czje = fieldvalue::amount(entry.czje);
    fieldvalue::money<Refused>(entry.czje, {QStringLiteral("充值金额"), {}, QStringLiteral("！")});
    if (czje <= 0)
        throw Refused(QStringLiteral("充值金额必须大于0！"));
    double kyye = 0.0;
    double kxye = 0.0;
    // The balances are the card's figures as shown, not typed: a card's balance may lie above
    // what one amount may be, so only a figure that is no number at all is refused.
    for (const auto &[text, value] : {std::pair{&entry.kyye, &kyye}, std::pair{&entry.kxye, &kxye}}) {
        *value = fieldvalue::amount(*text);
        if (!std::isfinite(*value))
            fieldvalue::checkSize(*value, *text);
        *value = RoundTo(*value, 2);
    }

    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    // The card is credited only while it still holds what the form showed: another desk may
    // have renumbered it, given its number to another holder, or disabled it since the lookup,
    // and the number stays editable after the lookup.
    QVariantMap card{{QStringLiteral(":tjkh"), entry.tjkh},
                     {QStringLiteral(":kbh"), entry.kbh},
                     {QStringLiteral(":xm"), sql::text(entry.xm)}};
    QString which = QStringLiteral("tjkh= :tjkh and kbh= :kbh and coalesce(xm,'')= :xm ");
    if (entry.cardIid != 0) {
        card.insert(QStringLiteral(":iid"), entry.cardIid);
        which += QStringLiteral("and iid= :iid ");
    }
    if (beforeWrite)
        beforeWrite();
    QVariantMap credit = card;
    credit.insert(QStringLiteral(":t0"), czje);
    credit.insert(QStringLiteral(":lb"), normalCardState());
    if (sql::exec(db,
                  QStringLiteral("update t_fkb set zczje=zczje+ :t0 where ") + which + QStringLiteral("and lb= :lb "),
                  credit)
            .numRowsAffected()
        != 1) {
        const bool stillShown = sql::exec(db, QStringLiteral("select iid from t_fkb where ") + which, card).next();
        if (entry.cardIid != 0 && !stillShown)
            throw Refused(cardChanged(entry), QStringLiteral("Edit1"));
        throw Refused(noCardMessage());
    }
    sql::exec(db, QStringLiteral("update t_fkb set ye=zczje-zxhje where ") + which, card);
    sql::exec(db,
              QStringLiteral("insert into t_czb(tjkh,kbh,czrq,xm,lxdh,kyye,czje,kxye,czy,bzsm)\n"
                             " values(:tjkh,:kbh,:czrq,:xm,:lxdh,:kyye,:czje,:kxye,:czy,:bzsm) "),
              {{QStringLiteral(":tjkh"), entry.tjkh},
               {QStringLiteral(":kbh"), entry.kbh},
               {QStringLiteral(":czrq"), czrq},
               {QStringLiteral(":xm"), sql::text(entry.xm)},
               {QStringLiteral(":lxdh"), sql::text(entry.lxdh)},
               {QStringLiteral(":kyye"), kyye},
               {QStringLiteral(":czje"), czje},
               {QStringLiteral(":kxye"), kxye},
               {QStringLiteral(":czy"), sql::text(data.CurrentUserName)},
               {QStringLiteral(":bzsm"), sql::text(entry.bzsm)}});
    transaction.commit();
}

QString cardChanged(const Entry &entry)
{
    return QStringLiteral("查询到的体检卡已改变（卡号、卡编号或姓名已不是“%1”、“%2”、“%3”，或卡已不存在），"
                          "本次充值没有保存！请重新查询体检卡后再充值。")
        .arg(entry.tjkh, entry.kbh, entry.xm);
}

bool remove(Tdbhouse &data, qint64 iid)
{
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    QString tjkh;
    double czje = 0.0;
    {
        const Dialect dialect = data.dialect();
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("select tjkh, czje from %1 where iid= :iid %2")
                                    .arg(dialect.lockedTable(QStringLiteral("t_czb")), dialect.forUpdate()),
                                {{QStringLiteral(":iid"), iid}});
        if (!q.next())
            return false;
        tjkh = sql::toText(q.value(0));
        czje = sql::toDouble(q.value(1));
    }
    // Another desk may delete the same recharge meanwhile: only the delete that removes the
    // row gives its amount back.
    if (sql::affected(db, QStringLiteral("delete from t_czb where iid= :iid "), {{QStringLiteral(":iid"), iid}}) != 1)
        return false;
    // The balance is checked by the statement that takes the amount off, so a sheet saved on
    // the card at the same time cannot spend it as well; amounts are whole cents, half a cent
    // absorbs the doubles' residue. (A recharge of 0 or less, stored before such amounts
    // were refused, only adds to the balance.)
    const double amount = RoundTo(czje, 2);
    const QString takeOff = QStringLiteral("update t_fkb set zczje=zczje+ :t0 where tjkh= :tjkh ");
    const int taken = amount > 0 ? sql::affected(db, takeOff + QStringLiteral("and zczje-zxhje>= :least "),
                                                 {{QStringLiteral(":t0"), -amount},
                                                  {QStringLiteral(":tjkh"), tjkh},
                                                  {QStringLiteral(":least"), amount - 0.005}})
                                 : sql::affected(db, takeOff,
                                                 {{QStringLiteral(":t0"), -amount}, {QStringLiteral(":tjkh"), tjkh}});
    if (taken != 1) {
        QSqlQuery q = sql::exec(db, QStringLiteral("select zczje-zxhje as expr1001 from t_fkb where tjkh= :tjkh "),
                                {{QStringLiteral(":tjkh"), tjkh}});
        if (!q.next()) {
            throw sql::Error(QStringLiteral("充值的体检卡“%1”已不存在（卡号可能已修改），充值金额%2无法从卡中扣回，"
                                            "充值记录没有删除！")
                                 .arg(tjkh, money::text(amount)));
        }
        throw Refused(QStringLiteral("体检卡“%1”的卡中余额%2少于要删除的充值%3，充值记录不能删除！"
                                     "要删除它，请先删除用这张卡扣费的体检单。")
                          .arg(tjkh, money::text(RoundTo(sql::toDouble(q.value(0)), 2)), money::text(amount)));
    }
    sql::exec(db, QStringLiteral("update t_fkb set ye=zczje-zxhje where tjkh= :tjkh "),
              {{QStringLiteral(":tjkh"), tjkh}});
    transaction.commit();
    return true;
}

void setBeforeWriteHook(std::function<void()> hook)
{
    beforeWrite = std::move(hook);
}

QString removedElsewhere()
{
    return QStringLiteral("这条充值记录已被其他收费台删除！");
}

} // namespace recharge
