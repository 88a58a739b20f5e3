#include "finance.h"

#include "screens/fieldvalue.h"

#include "data/dbhouse.h"
#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

#include <cmath>

namespace finance {

namespace {

// A statement over a date column with optional ends, as its lines and parameters.
struct DateRange {
    QStringList lines;
    QVariantMap params;
};

// Adds " and <column>>= :rq0 " / " and <column><= :rq1 " for the ends that are given.
// Both dates are converted before anything runs.
void addOpenRange(DateRange &statement, const QString &column, const QString &from, const QString &to)
{
    if (!from.isEmpty()) {
        statement.lines << QStringLiteral(" and %1>= :rq0 ").arg(column);
        statement.params.insert(QStringLiteral(":rq0"), fieldvalue::date(from));
    }
    if (!to.isEmpty()) {
        statement.lines << QStringLiteral(" and %1<= :rq1 ").arg(column);
        statement.params.insert(QStringLiteral(":rq1"), fieldvalue::date(to));
    }
}

// A year of a busy centre is a million lines: only the fields the screen shows are read.
void openLines(Tdbhouse &data, const QString &from, const QString &to, const QString &fields, const QString &order)
{
    data.qkty->close();
    const QDate first = fieldvalue::date(from);
    const QDate last = fieldvalue::date(to);
    data.qkty->open(
        data.main(),
        QStringLiteral("select %1 from t_xhmxb where drq>= :rq0 and drq<= :rq1 order by %2 ").arg(fields, order),
        {{QStringLiteral(":rq0"), first}, {QStringLiteral(":rq1"), last}});
}

// A total typed into the correction, or InputError naming it and its field.
// A total left as the dialog showed it is the card's own, whatever its size: only a typed one
// must be an amount of money.
double correctedTotal(const QString &text, double shown, bool recharged)
{
    if (text == money::text(shown) && std::isfinite(shown)) {
        try {
            return fieldvalue::money(text);
        } catch (const fieldvalue::InputError &) {
            return shown;
        }
    }
    return fieldvalue::money(text,
                             {recharged ? QStringLiteral("总充值金额") : QStringLiteral("总消费金额"),
                              recharged ? QStringLiteral("zczje") : QStringLiteral("zxhje"), QStringLiteral("！")});
}

} // namespace

Takings sumTakings(Tdbhouse &data, const QString &from, const QString &to)
{
    DateRange statement;
    // Cash kept is the cash tendered less the change handed back; a sheet whose cash,
    // change or deduction is missing still counts with the other amounts.
    statement.lines << QStringLiteral(
        "select sum(kzkkje) as expr1001,sum(coalesce(xjje,0)-coalesce(zlje,0)) as expr1002,"
        "sum(coalesce(kzkkje,0)+coalesce(xjje,0)-coalesce(zlje,0)) as expr1003 "
        "from t_xhhzb where 1=1 ");
    addOpenRange(statement, QStringLiteral("drq"), from, to);
    QSqlQuery q = sql::exec(data.main(), statement.lines.join(QLatin1Char('\n')), statement.params);
    Takings t;
    if (q.next()) {
        t.tjkje = RoundTo(sql::toDouble(q.value(0)), 2);
        t.xjje = RoundTo(sql::toDouble(q.value(1)), 2);
        t.zje = RoundTo(sql::toDouble(q.value(2)), 2);
    }
    return t;
}

void storeTakings(Tdbhouse &data, const QString &from, const QString &to)
{
    data.qsfmxbd->close();
    const Takings t = sumTakings(data, from, to);
    const QSqlDatabase local = data.local();
    {
        sql::Transaction transaction(local);
        sql::exec(local, QStringLiteral("delete from t_sftjb "));
        sql::exec(local,
                  QStringLiteral("insert into t_sftjb(tjkje,xjje,zje,ksrq,jsrq)\n"
                                 " values(:tjkje,:xjje,:zje,:ksrq,:jsrq) "),
                  {{QStringLiteral(":tjkje"), t.tjkje},
                   {QStringLiteral(":xjje"), t.xjje},
                   {QStringLiteral(":zje"), t.zje},
                   {QStringLiteral(":ksrq"), sql::text(from)},
                   {QStringLiteral(":jsrq"), sql::text(to)}});
        transaction.commit();
    }
    data.qsfmxbd->open(local, QStringLiteral("select tjkje,xjje,zje,ksrq,jsrq from t_sftjb order by iid "));
}

void openItemLines(Tdbhouse &data, const QString &from, const QString &to)
{
    openLines(data, from, to, QStringLiteral("drq,xmmc,dj,sl,je"), QStringLiteral("djh,iid"));
}

void openUnitLines(Tdbhouse &data, const QString &from, const QString &to)
{
    openLines(data, from, to, QStringLiteral("drq,tjkh,xm,xb,nl,dwmc,je"), QStringLiteral("drq,iid"));
}

void openRecharges(Tdbhouse &data, const QString &search, const QString &from, const QString &to)
{
    data.qkty->close();
    const QString like = data.dialect().like();
    DateRange statement;
    statement.lines << QStringLiteral("select czrq,tjkh,xm,czje from t_czb"
                                      " where (tjkh %1 :tjkh escape '\\' or kbh %1 :kbh escape '\\'"
                                      " or xm %1 :xm escape '\\' )")
                           .arg(like);
    const QString pattern = data.dialect().literalPattern(search);
    statement.params.insert(QStringLiteral(":tjkh"), pattern + QStringLiteral("%"));
    statement.params.insert(QStringLiteral(":kbh"), pattern + QStringLiteral("%"));
    statement.params.insert(QStringLiteral(":xm"), QStringLiteral("%") + pattern + QStringLiteral("%"));
    addOpenRange(statement, QStringLiteral("czrq"), from, to);
    statement.lines << QStringLiteral(" order by czrq,iid ");
    data.qkty->open(data.main(), statement.lines.join(QLatin1Char('\n')), statement.params);
}

void openBalances(Tdbhouse &data, const QString &search)
{
    data.qkty->close();
    const QString like = data.dialect().like();
    const QString pattern = data.dialect().literalPattern(search);
    data.qkty->open(data.main(),
                    QStringLiteral("select iid,tjkh,kbh,xm,xb,nl,lxdh,zczje,zxhje,ye,lb from t_fkb where %2 or %3"
                                   " or xm %1 :xm escape '\\' or lxdh %1 :lxdh escape '\\' order by tjkh,kbh ")
                        .arg(like, data.dialect().likeOf(QStringLiteral("tjkh"), QStringLiteral(":tjkh")),
                             data.dialect().likeOf(QStringLiteral("kbh"), QStringLiteral(":kbh"))),
                    {{QStringLiteral(":tjkh"), pattern + QStringLiteral("%")},
                     {QStringLiteral(":kbh"), pattern + QStringLiteral("%")},
                     {QStringLiteral(":xm"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                     {QStringLiteral(":lxdh"), pattern + QStringLiteral("%")}});
}

bool correctTotals(Tdbhouse &data, const CardTotals &shown, const QString &zczje, const QString &zxhje)
{
    const double recharged = correctedTotal(zczje, shown.zczje, true);
    const double charged = correctedTotal(zxhje, shown.zxhje, false);
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    // Another desk's recharge, charge or correction since the dialog was filled changes the
    // totals: the correction would overwrite it. The totals come back unchanged through a
    // double; a millionth of a cent spares the comparison any residue.
    if (sql::affected(db,
                      QStringLiteral("update t_fkb set zczje= :t0,zxhje= :t1 where iid= :iid "
                                     "and abs(zczje- :z0)< 0.00000001 and abs(zxhje- :z1)< 0.00000001 "),
                      {{QStringLiteral(":t0"), recharged},
                       {QStringLiteral(":t1"), charged},
                       {QStringLiteral(":iid"), shown.iid},
                       {QStringLiteral(":z0"), shown.zczje},
                       {QStringLiteral(":z1"), shown.zxhje}})
        != 1)
        return false;
    sql::exec(db, QStringLiteral("update t_fkb set ye=zczje-zxhje where iid= :iid "),
              {{QStringLiteral(":iid"), shown.iid}});
    transaction.commit();
    return true;
}

QString totalsChanged(const QString &tjkh)
{
    return QStringLiteral("体检卡“%1”的金额已被其他收费台改变（或卡已不存在），本次修改没有保存！"
                          "请重新查询后再修改。")
        .arg(tjkh);
}

} // namespace finance
