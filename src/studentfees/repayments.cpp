#include "repayments.h"

#include "app/dbhouse.h"
#include "app/global.h"
#include "business/fieldvalue.h"
#include "common/capitals.h"
#include "common/docno.h"
#include "common/rounding.h"
#include "common/splitstring.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"

#include <cmath>

namespace repayments {

feedocs::Totals openDocuments(Tdbhouse &data, const DocumentSearch &search)
{
    data.qyskhz->close();
    QStringList where;
    QVariantMap params;
    where << QStringLiteral(" drq>= :rq0 ");
    params.insert(QStringLiteral(":rq0"), fieldvalue::date(search.from));
    if (!search.to.isEmpty()) {
        where << QStringLiteral(" and drq<= :rq1 ");
        params.insert(QStringLiteral(":rq1"), fieldvalue::date(search.to));
    }
    const QList<QPair<QString, QString>> filters = {{QStringLiteral("xxmc"), search.xxmc},
                                                    {QStringLiteral("njmc"), search.njmc},
                                                    {QStringLiteral("bjmc"), search.bjmc},
                                                    {QStringLiteral("xqmc"), search.xqmc}};
    for (const auto &f : filters) {
        if (f.second == feedocs::anyEntry())
            continue;
        where << QStringLiteral(" and %1= :%1 ").arg(f.first);
        params.insert(QLatin1Char(':') + f.first, f.second);
    }
    if (search.state == feedocs::PayState::Paid)
        where << QStringLiteral(" and zwsfje<= :zwsfje ");
    else if (search.state == feedocs::PayState::Unpaid)
        where << QStringLiteral(" and zwsfje> :zwsfje ");
    if (search.state != feedocs::PayState::All)
        params.insert(QStringLiteral(":zwsfje"), 0);

    data.qyskhz->open(data.main(),
                      QStringLiteral("select * from s_sfhzb where ") + where.join(QLatin1Char('\n'))
                          + QStringLiteral("\n order by djh "),
                      params);

    QSqlQuery q = sql::exec(data.main(),
                            QStringLiteral("select sum(zdj) as expr1001,sum(zyhje) as expr1002,sum(zyhhje) as "
                                           "expr1003,sum(zysfje) as expr1004,sum(zwsfje) as expr1005 from s_sfhzb "
                                           "where ")
                                + where.join(QLatin1Char('\n')),
                            params);
    feedocs::Totals totals;
    if (q.next()) {
        totals.zdj = sql::toDouble(q.value(0));
        totals.zyhje = sql::toDouble(q.value(1));
        totals.zyhhje = sql::toDouble(q.value(2));
        totals.zysfje = sql::toDouble(q.value(3));
        totals.zwsfje = sql::toDouble(q.value(4));
    }
    return totals;
}

void tickUnpaidLines(Tdbhouse &data, const QString &djh)
{
    sql::exec(data.main(), QStringLiteral("update s_sfmxb set sfxz= :t0 where wsfje> :t1 and djh= :djh "),
              {{QStringLiteral(":t0"), true}, {QStringLiteral(":t1"), 0}, {QStringLiteral(":djh"), djh}});
}

void openLinesAndRepayments(Tdbhouse &data, const QString &djh)
{
    data.qyskcx->open(data.main(), QStringLiteral("select * from s_sfmxb where djh= :djh order by iid "),
                      {{QStringLiteral(":djh"), djh}});
    data.qhkmxcx->open(data.main(), QStringLiteral("select * from x_hkb where qkdh= :qkdh order by iid "),
                       {{QStringLiteral(":qkdh"), djh}});
}

void reopenDocumentsAtCurrent(Tdbhouse &data)
{
    Dataset &list = *data.qyskhz;
    list.requery();
    for (int row = 0; row < list.count(); ++row) {
        if (sql::toText(list.value(row, QStringLiteral("djh"))).startsWith(data.CurrentFeeDocNo, Qt::CaseInsensitive)) {
            list.setCurrentRow(row);
            return;
        }
    }
}

static bool ticked(const Dataset &lines, int row)
{
    return lines.value(row, QStringLiteral("sfxz")).toBool();
}

QList<qint64> tickedLineIds(const Dataset &lines)
{
    QList<qint64> ids;
    for (int row = 0; row < lines.count(); ++row) {
        if (ticked(lines, row))
            ids << lines.value(row, QStringLiteral("iid")).toLongLong();
    }
    return ids;
}

double tickedOutstanding(const Dataset &lines)
{
    double amount = 0;
    for (int row = 0; row < lines.count(); ++row) {
        if (ticked(lines, row))
            amount += sql::toDouble(lines.value(row, QStringLiteral("wsfje")));
    }
    return amount;
}

QString missingField(const Entry &entry)
{
    if (entry.djh.isEmpty())
        return QStringLiteral("欠款单号不能为空！");
    if (entry.xsxm.isEmpty())
        return QStringLiteral("学生名称单号不能为空！");
    if (entry.hkje.isEmpty())
        return QStringLiteral("还款金额不能为空！");
    if (entry.djrq.isEmpty())
        return QStringLiteral("日期不能为空！");
    return QString();
}

QString noAmountMessage()
{
    return QStringLiteral("没有还款金额，不能再保存！");
}

QString changedMessage()
{
    return QStringLiteral("该单据已被修改，请返回重新查询后再补交！");
}

// Takes the write locks of a document's header and lines before they are read, so that
// what is read stays true until the transaction ends (another desk waits meanwhile).
static int lockDocument(const QSqlDatabase &db, const QString &djh)
{
    const int headers = sql::affected(db, QStringLiteral("update s_sfhzb set sfxz=sfxz where djh= :djh "),
                                      {{QStringLiteral(":djh"), djh}});
    sql::exec(db, QStringLiteral("update s_sfmxb set sfxz=sfxz where djh= :djh "), {{QStringLiteral(":djh"), djh}});
    return headers;
}

QString save(Tdbhouse &data, Entry &entry, const QList<qint64> &lineIds)
{
    const QString missing = missingField(entry);
    if (!missing.isEmpty())
        return missing;
    fieldvalue::amount(entry.zwsfje);
    fieldvalue::amount(entry.zysfje);
    const double hkje = fieldvalue::amount(entry.hkje);
    if (!(hkje > 0))
        return noAmountMessage();
    const QDate djrq = fieldvalue::date(entry.djrq);

    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    if (lockDocument(db, entry.djh) == 0)
        return changedMessage();

    // The ticked lines must still owe what the form shows; another desk may have paid or
    // changed them since it opened.
    double owed = 0;
    for (qint64 iid : lineIds) {
        QSqlQuery q = sql::exec(db, QStringLiteral("select wsfje from s_sfmxb where iid= :iid and djh= :djh "),
                                {{QStringLiteral(":iid"), iid}, {QStringLiteral(":djh"), entry.djh}});
        if (!q.next())
            return changedMessage();
        owed += sql::toDouble(q.value(0));
    }
    if (std::fabs(owed - hkje) >= 0.005)
        return changedMessage();

    // The document moves from its stored totals, not from what the form showed.
    double zysfje = 0;
    double zwsfje = 0;
    {
        QSqlQuery q = sql::exec(db, QStringLiteral("select zysfje, zwsfje from s_sfhzb where djh= :djh "),
                                {{QStringLiteral(":djh"), entry.djh}});
        if (q.next()) {
            zysfje = sql::toDouble(q.value(0));
            zwsfje = sql::toDouble(q.value(1));
        }
    }
    sql::exec(db, QStringLiteral("update s_sfhzb set zysfje= :zysfje,zwsfje= :zwsfje,sfrq= :sfrq  where djh= :djh "),
              {{QStringLiteral(":zysfje"), RoundTo(zysfje + hkje, 2)},
               {QStringLiteral(":zwsfje"), RoundTo(zwsfje - hkje, 2)},
               {QStringLiteral(":sfrq"), djrq},
               {QStringLiteral(":djh"), entry.djh}});

    QStringList ids;
    for (qint64 iid : lineIds) {
        ids << QString::number(iid);
        sql::exec(db,
                  QStringLiteral("update s_sfmxb set ysfje=coalesce(yhhje,0),wsfje= :wsfje,sfrq= :sfrq  where iid= :iid "),
                  {{QStringLiteral(":wsfje"), 0.0}, {QStringLiteral(":sfrq"), djrq}, {QStringLiteral(":iid"), iid}});
    }

    // The number shown was not reserved: one another desk stored meanwhile is replaced.
    if (sql::number(db, QStringLiteral("select count(*) from x_hkb where zddh= :zddh "),
                    {{QStringLiteral(":zddh"), entry.zddh}})
        > 0)
        entry.zddh = NextRepaymentDocNo(data);

    sql::exec(db,
              QStringLiteral("insert into x_hkb(zddh,sgdh,qkdh,zy,hkje,djrq,czy,lxdh,xsxm,bz,xsbh,skr )\n"
                             " values(:zddh,:sgdh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:xsxm,:bz,:xsbh,:skr)"),
              {{QStringLiteral(":zddh"), entry.zddh},
               {QStringLiteral(":sgdh"), sql::text(QString())},
               {QStringLiteral(":qkdh"), entry.djh},
               {QStringLiteral(":zy"), sql::text(entry.zy)},
               {QStringLiteral(":hkje"), hkje},
               {QStringLiteral(":djrq"), djrq},
               {QStringLiteral(":czy"), sql::text(data.CurrentUserCode)},
               {QStringLiteral(":lxdh"), sql::text(entry.lxdh)},
               {QStringLiteral(":xsxm"), sql::text(entry.xsxm)},
               {QStringLiteral(":bz"), sql::text(ids.join(QLatin1Char('|')))},
               {QStringLiteral(":xsbh"), sql::text(entry.xsbh)},
               {QStringLiteral(":skr"), sql::text(entry.skr)}});

    if (!entry.zy.isEmpty()
        && sql::number(db, QStringLiteral("select count(*) as expr1001 from x_zyb where zymc= :zymc "),
                       {{QStringLiteral(":zymc"), entry.zy}})
               == 0)
        sql::exec(db, QStringLiteral("insert into x_zyb(zymc) values(:zymc)"), {{QStringLiteral(":zymc"), entry.zy}});

    transaction.commit();
    return QString();
}

bool reverse(Tdbhouse &data, qint64 iid)
{
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    QString qkdh;
    QString bz;
    {
        QSqlQuery q = sql::exec(db, QStringLiteral("select qkdh, bz from x_hkb where iid= :iid "),
                                {{QStringLiteral(":iid"), iid}});
        if (!q.next())
            return false;
        qkdh = sql::toText(q.value(0));
        bz = sql::toText(q.value(1));
    }
    // Only the desk whose delete removes the record gives its lines back.
    if (sql::affected(db, QStringLiteral("delete from x_hkb where iid= :iid "), {{QStringLiteral(":iid"), iid}}) != 1)
        return false;
    lockDocument(db, qkdh);

    for (const QString &piece : SplitString(bz, QLatin1Char('|'))) {
        bool isNumber = false;
        const qint64 line = piece.trimmed().toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const QVariant received = sql::scalar(db, QStringLiteral("select ysfje from s_sfmxb where iid= :iid "),
                                              {{QStringLiteral(":iid"), line}});
        if (!received.isValid())
            continue;
        // The document gets back exactly what the line gives back.
        const double ysfje = sql::toDouble(received);
        sql::exec(db,
                  QStringLiteral("update s_sfhzb set zysfje=coalesce(zysfje,0)+ :zysfje,"
                                 "zwsfje=coalesce(zwsfje,0)+ :zwsfje where djh= :djh "),
                  {{QStringLiteral(":zysfje"), -ysfje}, {QStringLiteral(":zwsfje"), ysfje}, {QStringLiteral(":djh"), qkdh}});
        sql::exec(db,
                  QStringLiteral("update s_sfmxb set wsfje=coalesce(wsfje,0)+coalesce(ysfje,0),ysfje= :ysfje  "
                                 "where iid= :iid "),
                  {{QStringLiteral(":ysfje"), 0.0}, {QStringLiteral(":iid"), line}});
    }
    transaction.commit();
    return true;
}

void writeReceipt(Tdbhouse &data, const Entry &entry, const TGlobal &settings)
{
    const QString amountText = entry.hkje.isEmpty() ? QStringLiteral("0") : entry.hkje;
    const double hkje = fieldvalue::amount(amountText);
    const QDate djrq = fieldvalue::date(entry.djrq);
    QString why;
    if (!CanWriteChineseCapitals(amountText, &why))
        throw fieldvalue::InputError(why);

    const QSqlDatabase db = data.local();
    sql::Transaction transaction(db);
    sql::exec(db, QStringLiteral("delete from x_hkbdy "));
    sql::exec(db,
              QStringLiteral("insert into x_hkbdy(zddh,sgdh,qkdh,zy,hkje,djrq,czy,lxdh,xsxm,bz,xsbh ,gsmc,skr,jedx)\n"
                             " values(:zddh,:sgdh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:xsxm,:bz,:xsbh,:gsmc,:skr,:jedx)"),
              {{QStringLiteral(":zddh"), sql::text(entry.zddh)},
               {QStringLiteral(":sgdh"), sql::text(QString())},
               {QStringLiteral(":qkdh"), sql::text(entry.djh)},
               {QStringLiteral(":zy"), sql::text(entry.zy)},
               {QStringLiteral(":hkje"), hkje},
               {QStringLiteral(":djrq"), djrq},
               {QStringLiteral(":czy"), sql::text(entry.skr)},
               {QStringLiteral(":lxdh"), sql::text(entry.lxdh)},
               {QStringLiteral(":xsxm"), sql::text(entry.xsxm)},
               {QStringLiteral(":bz"), sql::text(QString())},
               {QStringLiteral(":xsbh"), sql::text(entry.xsbh)},
               {QStringLiteral(":gsmc"), settings.strdybt + QStringLiteral("(补交欠款单)")},
               {QStringLiteral(":skr"), sql::text(entry.skr)},
               {QStringLiteral(":jedx"), AmountToChineseCapitals(amountText)}});
    transaction.commit();
    data.qkdst->close();
}

void openPhrases(Tdbhouse &data, const QString &pattern)
{
    data.qzy->open(data.main(),
                   QStringLiteral("select * from x_zyb where zymc %1 :zymc escape '\\' order by %2 ")
                       .arg(data.dialect().like(), data.dialect().orderByPinyin(QStringLiteral("zymc"))),
                   {{QStringLiteral(":zymc"), pattern}});
}

void deletePhrase(Tdbhouse &data, qint64 iid)
{
    sql::exec(data.main(), QStringLiteral("delete from x_zyb where iid= :iid "), {{QStringLiteral(":iid"), iid}});
}

} // namespace repayments
