#include "repayments.h"

#include "data/dbhouse.h"
#include "data/global.h"
#include "screens/fieldvalue.h"
#include "common/capitals.h"
#include "common/docno.h"
#include "common/rounding.h"
#include "common/splitstring.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace repayments {

feedocs::Totals openDocuments(Tdbhouse &data, const feedocs::Search &search)
{
    data.qyskhz->close();
    return feedocs::openDocuments(data, search, feedocs::Kinds::All);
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

void reopenDocumentsAtCurrent(Tdbhouse &data, const QString &djh)
{
    Dataset &list = *data.qyskhz;
    list.requery();
    for (int row = 0; row < list.count(); ++row) {
        if (sql::toText(list.value(row, QStringLiteral("djh"))).startsWith(djh, Qt::CaseInsensitive)) {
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

void checkRequired(const Entry &entry)
{
    if (entry.djh.isEmpty())
        throw Refused(QStringLiteral("欠款单号不能为空！"), QStringLiteral("djh"));
    if (entry.xsxm.isEmpty())
        throw Refused(QStringLiteral("学生名称单号不能为空！"), QStringLiteral("xsxm"));
    if (entry.hkje.isEmpty())
        throw Refused(QStringLiteral("还款金额不能为空！"), QStringLiteral("hkje"));
    if (entry.djrq.isEmpty())
        throw Refused(QStringLiteral("日期不能为空！"), QStringLiteral("djrq"));
}

QString noAmountMessage()
{
    return QStringLiteral("没有还款金额，不能再保存！");
}

QString changedMessage()
{
    return QStringLiteral("该单据已被修改，请返回重新查询后再补交！");
}

QString linesOfAnotherDocumentMessage()
{
    return QStringLiteral("下方列出的明细不是当前单据的，请先点击该单据再补交！");
}

QString otherDocumentMessage()
{
    return QStringLiteral("这条补交记录列有其他单据的明细，不能删除！");
}

QString reversedElsewhereMessage()
{
    return QStringLiteral("这条补交记录已被其他站点删除，本次什么也没有改。");
}

QString renumberedMessage(const QString &zddh)
{
    return QStringLiteral("原自动单号已被其他站点使用，本次补交的单号改为 %1。").arg(zddh);
}

namespace {

struct PaidLine {
    qint64 iid;
    double amount;
};

bool numberTaken(const QSqlDatabase &db, const QString &zddh)
{
    return sql::number(db, QStringLiteral("select count(*) from x_hkdh where zddh= :zddh "),
                       {{QStringLiteral(":zddh"), zddh}})
               > 0
           || sql::number(db, QStringLiteral("select count(*) from x_hkb where zddh= :zddh "),
                          {{QStringLiteral(":zddh"), zddh}})
                  > 0;
}

// The received and outstanding sums of the document's lines into its header; the caller
// holds the document's lock.
void storeLineTotals(const QSqlDatabase &db, const QString &djh, bool rounded, const QDate *sfrq)
{
    const feedocs::LineSums sums = feedocs::lineSums(db, djh);
    const double zysfje = rounded ? RoundTo(sums.ysfje, 2) : sums.ysfje;
    const double zwsfje = rounded ? RoundTo(sums.wsfje, 2) : sums.wsfje;
    if (sfrq)
        sql::exec(db,
                  QStringLiteral("update s_sfhzb set zysfje= :zysfje,zwsfje= :zwsfje,sfrq= :sfrq  where djh= :djh "),
                  {{QStringLiteral(":zysfje"), zysfje},
                   {QStringLiteral(":zwsfje"), zwsfje},
                   {QStringLiteral(":sfrq"), *sfrq},
                   {QStringLiteral(":djh"), djh}});
    else
        sql::exec(
            db, QStringLiteral("update s_sfhzb set zysfje= :zysfje,zwsfje= :zwsfje where djh= :djh "),
            {{QStringLiteral(":zysfje"), zysfje}, {QStringLiteral(":zwsfje"), zwsfje}, {QStringLiteral(":djh"), djh}});
}

// One attempt of the save in its own transaction under zddh, or the next free number; zddh
// holds the number it used.
void saveOnce(Tdbhouse &data, const Entry &entry, QString &zddh, const QList<qint64> &lineIds, double hkje,
              const QDate &djrq)
{
    const QSqlDatabase db = data.main();
    const Dialect &dialect = data.dialect();
    sql::Transaction transaction(db);
    if (!feedocs::lockDocument(data, entry.djh))
        throw Refused(changedMessage());

    // The ticked lines must still be the document's and still owe what the form shows;
    // another desk may have paid, moved or changed them since it opened.
    QHash<qint64, double> outstanding;
    {
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("select iid, wsfje from ")
                                    + dialect.lockedTable(QStringLiteral("s_sfmxb"))
                                    + QStringLiteral(" where djh= :djh ") + dialect.forUpdate(),
                                {{QStringLiteral(":djh"), entry.djh}});
        while (q.next())
            outstanding.insert(q.value(0).toLongLong(), sql::toDouble(q.value(1)));
    }
    double owed = 0;
    QList<PaidLine> paid;
    for (qint64 iid : lineIds) {
        const auto found = outstanding.constFind(iid);
        if (found == outstanding.cend()) {
            const QVariant owner = sql::scalar(db, QStringLiteral("select djh from s_sfmxb where iid= :iid "),
                                               {{QStringLiteral(":iid"), iid}});
            throw Refused(owner.isValid() ? linesOfAnotherDocumentMessage() : changedMessage());
        }
        owed += found.value();
        // A line that owes nothing is not changed, so the repayment does not record it.
        if (found.value() != 0)
            paid.append({iid, found.value()});
    }
    if (std::fabs(owed - hkje) >= 0.005)
        throw Refused(changedMessage());

    // The number shown was not reserved: one given meanwhile is replaced by the next free
    // one. The unique key of x_hkdh refuses a number that another desk is storing now.
    zddh = FreeDocNo(
        zddh, [&](const QString &number) { return numberTaken(db, number); }, [&] { return NextRepaymentDocNo(data); });
    sql::exec(db, QStringLiteral("insert into x_hkdh(zddh) values(:zddh)"), {{QStringLiteral(":zddh"), zddh}});

    QSqlQuery line = sql::prepare(
        db, QStringLiteral("update s_sfmxb set ysfje=coalesce(yhhje,0),wsfje= :wsfje,sfrq= :sfrq  "
                           "where iid= :iid "));
    QSqlQuery detail = sql::prepare(db, QStringLiteral("insert into x_hkmx(zddh,mxid,je) values(:zddh,:mxid,:je)"));
    QStringList ids;
    for (const PaidLine &p : paid) {
        ids << QString::number(p.iid);
        line.bindValue(QStringLiteral(":wsfje"), 0.0);
        line.bindValue(QStringLiteral(":sfrq"), djrq);
        line.bindValue(QStringLiteral(":iid"), p.iid);
        sql::run(line);
        detail.bindValue(QStringLiteral(":zddh"), zddh);
        detail.bindValue(QStringLiteral(":mxid"), p.iid);
        detail.bindValue(QStringLiteral(":je"), p.amount);
        sql::run(detail);
    }
    storeLineTotals(db, entry.djh, true, &djrq);

    sql::exec(db,
              QStringLiteral("insert into x_hkb(zddh,sgdh,qkdh,zy,hkje,djrq,czy,lxdh,xsxm,bz,xsbh,skr )\n"
                             " values(:zddh,:sgdh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:xsxm,:bz,:xsbh,:skr)"),
              {{QStringLiteral(":zddh"), zddh},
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

    feedocs::beforeCommit();
    transaction.commit();
}

// A field of the entry, named by its Entry member when its text does not convert.
fieldvalue::Label inField(const char *field)
{
    return {{}, QString::fromLatin1(field), {}};
}

} // namespace

void save(Tdbhouse &data, Entry &entry, const QList<qint64> &lineIds)
{
    entry.renumbered = false;
    checkRequired(entry);
    fieldvalue::amount(entry.zwsfje, inField("zwsfje"));
    fieldvalue::amount(entry.zysfje, inField("zysfje"));
    const double hkje = fieldvalue::amount(entry.hkje, inField("hkje"));
    if (!(hkje > 0))
        throw Refused(noAmountMessage(), QStringLiteral("hkje"));
    const QDate djrq = fieldvalue::date(entry.djrq, inField("djrq"));

    // The unique key of x_hkdh refuses a number that another desk is storing at the same
    // moment; the number is then taken, and the next attempt takes the next free one.
    const QString shown = entry.zddh;
    entry.zddh = StoreUnderFreeDocNo(
        shown,
        [&](QString &zddh) {
            saveOnce(data, entry, zddh, lineIds, hkje, djrq);
            return zddh;
        },
        [&](const sql::Error &, const QString &tried) { return !tried.isEmpty() && numberTaken(data.main(), tried); });
    entry.renumbered = !shown.isEmpty() && entry.zddh != shown;
}

QString shortReversalMessage(const Reversal &reversal)
{
    return QStringLiteral("这条补交记录收了%1元，但它的明细上只剩%2元可以退回（明细在补交后被改过或删过，"
                          "之后的补交所收的钱不退），已退回%2元。")
        .arg(money::text(reversal.amount), money::text(reversal.givenBack));
}

namespace {

// A repayment record as stored, its row locked.
struct Record {
    QString qkdh; // its document
    QString bz;   // the ids of the lines it paid, "|"-separated
    QString zddh;
    double hkje = 0;
    QDate djrq;
};

std::optional<Record> lockRecord(const QSqlDatabase &db, const Dialect &dialect, qint64 iid)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("select qkdh, bz, zddh, hkje, djrq from ")
                                + dialect.lockedTable(QStringLiteral("x_hkb")) + QStringLiteral(" where iid= :iid ")
                                + dialect.forUpdate(),
                            {{QStringLiteral(":iid"), iid}});
    if (!q.next())
        return std::nullopt;
    return Record{sql::toText(q.value(0)), sql::toText(q.value(1)), sql::toText(q.value(2)), sql::toDouble(q.value(3)),
                  sql::toDate(q.value(4))};
}

// What a record paid on each line. Records stored before the amounts were kept list only
// line ids (amount 0): they give back at most the record's amount, line by line.
struct PaidLines {
    QList<PaidLine> lines;
    bool amountsKept = false;
};

PaidLines paidLines(const QSqlDatabase &db, const Record &record)
{
    PaidLines paid;
    QSqlQuery q = sql::exec(db, QStringLiteral("select mxid, je from x_hkmx where zddh= :zddh order by iid "),
                            {{QStringLiteral(":zddh"), record.zddh}});
    while (q.next()) {
        paid.lines.append({q.value(0).toLongLong(), sql::toDouble(q.value(1))});
        paid.amountsKept = true;
    }
    if (paid.amountsKept)
        return paid;
    for (const QString &piece : SplitString(record.bz, QLatin1Char('|'))) {
        bool isNumber = false;
        const qint64 line = piece.trimmed().toLongLong(&isNumber);
        if (isNumber)
            paid.lines.append({line, 0});
    }
    return paid;
}

// A line a record paid on, as it is stored now.
struct HeldLine {
    qint64 iid;
    double kept;       // the most it can give back
    bool paidOnTheDay; // its payment date is the record's date
    double amount;     // what the record paid on it; 0: not kept
};

// What each line still holds of record iid, each line locked: what it received, less what
// the live repayments stored after this one paid on it (they keep their money). Lines
// deleted since are left out. Refused when a line belongs to another document.
QList<HeldLine> heldLines(const QSqlDatabase &db, const Dialect &dialect, qint64 iid, const Record &record,
                          const QList<PaidLine> &paid)
{
    QList<HeldLine> lines;
    QSqlQuery read = sql::prepare(db, QStringLiteral("select djh, ysfje, sfrq from ")
                                          + dialect.lockedTable(QStringLiteral("s_sfmxb"))
                                          + QStringLiteral(" where iid= :iid ") + dialect.forUpdate());
    QSqlQuery later = sql::prepare(db, QStringLiteral("select sum(m.je) from x_hkmx m join x_hkb b on b.zddh=m.zddh "
                                                      "where m.mxid= :mxid and b.iid> :iid "));
    for (const PaidLine &p : paid) {
        read.bindValue(QStringLiteral(":iid"), p.iid);
        sql::run(read);
        if (!read.next())
            continue; // the line was deleted since: nothing of it to give back
        const QString djh = sql::toText(read.value(0));
        const double ysfje = sql::toDouble(read.value(1));
        const QDate sfrq = sql::toDate(read.value(2));
        read.finish();
        if (djh != record.qkdh)
            throw Refused(otherDocumentMessage());
        later.bindValue(QStringLiteral(":mxid"), p.iid);
        later.bindValue(QStringLiteral(":iid"), iid);
        sql::run(later);
        const double laterPaid = later.next() ? sql::toDouble(later.value(0)) : 0.0;
        later.finish();
        lines.append({p.iid, std::max(ysfje - laterPaid, 0.0), sfrq.isValid() && sfrq == record.djrq, p.amount});
    }
    return lines;
}

// What each line gives back: what the record paid on it, or for an older record its amount
// spread over the lines; never more than a line holds, a line named twice giving back once.
QList<PaidLine> amountsToGiveBack(QList<HeldLine> lines, bool amountsKept, double hkje)
{
    // An older record first gives back on the lines it paid itself: those whose payment date
    // is its own (a line it names may have been paid at the counter before).
    if (!amountsKept)
        std::stable_partition(lines.begin(), lines.end(), [](const HeldLine &l) { return l.paidOnTheDay; });
    QList<PaidLine> giveBack;
    QHash<qint64, double> given;
    double left = hkje;
    for (const HeldLine &l : lines) {
        double amount = amountsKept ? l.amount : std::max(left, 0.0);
        if (amount > 0)
            amount = std::min(amount, std::max(l.kept - given.value(l.iid), 0.0));
        left -= amount;
        if (amount != 0) {
            giveBack.append({l.iid, amount});
            given[l.iid] += amount;
        }
    }
    return giveBack;
}

void giveBackOnLines(const QSqlDatabase &db, const QList<PaidLine> &giveBack)
{
    QSqlQuery line = sql::prepare(db, QStringLiteral("update s_sfmxb set ysfje=coalesce(ysfje,0)- :je,"
                                                     "wsfje=coalesce(wsfje,0)+ :je2 where iid= :iid "));
    for (const PaidLine &p : giveBack) {
        line.bindValue(QStringLiteral(":je"), p.amount);
        line.bindValue(QStringLiteral(":je2"), p.amount);
        line.bindValue(QStringLiteral(":iid"), p.iid);
        sql::run(line);
    }
}

} // namespace

Reversal reverse(Tdbhouse &data, qint64 iid)
{
    const QSqlDatabase db = data.main();
    const Dialect &dialect = data.dialect();
    sql::Transaction transaction(db);
    const std::optional<Record> record = lockRecord(db, dialect, iid);
    if (!record)
        return {};
    // Every repayment, reversal and line change of the document takes this lock first: what
    // is read below stays as read until the commit.
    const bool hasDocument = feedocs::lockDocument(data, record->qkdh);
    const PaidLines paid = paidLines(db, *record);
    const QList<PaidLine> giveBack = amountsToGiveBack(heldLines(db, dialect, iid, *record, paid.lines),
                                                       paid.amountsKept, record->hkje);

    // Only the desk whose delete removes the record gives its lines back.
    if (sql::affected(db, QStringLiteral("delete from x_hkb where iid= :iid "), {{QStringLiteral(":iid"), iid}}) != 1)
        return {};
    sql::exec(db, QStringLiteral("delete from x_hkmx where zddh= :zddh "), {{QStringLiteral(":zddh"), record->zddh}});
    giveBackOnLines(db, giveBack);
    if (hasDocument)
        storeLineTotals(db, record->qkdh, false, nullptr);
    feedocs::beforeCommit();
    transaction.commit();
    double givenBack = 0;
    for (const PaidLine &p : giveBack)
        givenBack += p.amount;
    return {true, record->hkje, givenBack};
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
