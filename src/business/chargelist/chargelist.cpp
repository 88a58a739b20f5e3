/*
 * Charge list data access. search opens matching headers from t_xhhzb into qtchz and the first
 * header's lines from t_xhmxb into qtcmx. storedHeader and prepareEdit read one header by iid, and
 * prepareEdit copies that sheet's lines into the scratch t_xhmxb on the local connection for
 * editing. remove deletes a header and its lines and returns the header's card deduction to the
 * card, all in one transaction. Stored lines are read on the main connection before the scratch
 * table is written, and remove locks the card row before the header row.
 */
#include "chargelist.h"

#include "business/examsheet/examsheet.h"
#include "screens/fieldvalue.h"

#include "data/dbhouse.h"
#include "common/rounding.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

namespace chargelist {

namespace {

// Shared by openLines and storedLines, so both list a sheet's lines in iid order.
const char *const linesStatement = "select * from t_xhmxb where djh= :djh order by iid ";

// Optional hook run right after remove locks the card row; it stays empty unless setCardLockedHook
// sets it.
std::function<void()> cardLocked;

QString textOf(const QSqlQuery &q, const char *field)
{
    return sql::toText(q.value(QString::fromLatin1(field)));
}

QString moneyOf(const QSqlQuery &q, const char *field)
{
    return money::text(sql::toDouble(q.value(QString::fromLatin1(field))));
}

// The stored lines of sheet djh, in their order, as scratch lines to insert. Read before the
// scratch table is written: it lives on another connection.
QList<QVariantMap> storedLines(Tdbhouse &data, const QString &djh)
{
    QList<QVariantMap> rows;
    QSqlQuery q = sql::exec(data.main(), QString::fromLatin1(linesStatement), {{QStringLiteral(":djh"), djh}});
    while (q.next()) {
        QVariantMap row;
        // Keys carry the leading colon so that fillScratch can bind each entry by name as it
        // stands.
        row.insert(QStringLiteral(":djh"), sql::text(djh));
        row.insert(QStringLiteral(":drq"), sql::toDate(q.value(QStringLiteral("drq"))));
        for (const char *f : {"tjkh", "kbh", "xm", "lxdh", "zdjh", "xmmc", "nl", "xb"})
            row.insert(QLatin1Char(':') + QLatin1String(f), sql::text(textOf(q, f)));
        for (const char *f : {"sl", "dj", "je"})
            row.insert(QLatin1Char(':') + QLatin1String(f), sql::toDouble(q.value(QString::fromLatin1(f))));
        rows << row;
    }
    return rows;
}

void fillScratch(Tdbhouse &data, const QString &djh, const QList<QVariantMap> &rows, int blankLines)
{
    const QSqlDatabase local = data.local();
    // The delete, the inserts and the blank lines are committed together, at the end of the
    // function.
    sql::Transaction transaction(local);
    // The whole scratch table is emptied first, so it holds only the one sheet written here.
    sql::exec(local, QStringLiteral("delete from t_xhmxb "));
    QSqlQuery line = sql::prepare(
        local, QStringLiteral("insert into t_xhmxb(djh,drq,tjkh,kbh,xm,lxdh,sl,dj,je,zdjh,xmmc,nl,xb) \n"
                              " values(:djh,:drq,:tjkh,:kbh,:xm,:lxdh,:sl,:dj,:je,:zdjh,:xmmc,:nl,:xb)"));
    for (const QVariantMap &row : rows) {
        // Each map entry is bound by its colon-prefixed name before the row is run.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            line.bindValue(it.key(), it.value());
        sql::run(line);
    }
    line.finish();
    // Blank lines are added after the stored ones, in the same transaction.
    examsheet::insertBlankLines(local, djh, blankLines);
    transaction.commit();
}

} // namespace

void search(Tdbhouse &data, const Search &s)
{
    // A search that fails leaves both lists closed.
    data.qtchz->close();
    data.qtcmx->close();
    // The typed text becomes a pattern through literalPattern, and each comparison declares a
    // backslash escape. Number, serial and phone match by prefix, while the name matches anywhere
    // in it.
    const QString like = data.dialect().like();
    QStringList lines;
    QVariantMap params;
    lines << QStringLiteral("select * from t_xhhzb where (tjkh %1 :tjkh escape '\\' or kbh %1 :kbh escape '\\'"
                            " or xm %1 :xm escape '\\'"
                            " or lxdh %1 :lxdh escape '\\' ) ")
                 .arg(like);
    const QString pattern = data.dialect().literalPattern(s.text);
    params.insert(QStringLiteral(":tjkh"), pattern + QStringLiteral("%"));
    params.insert(QStringLiteral(":kbh"), pattern + QStringLiteral("%"));
    // For example, the text 张 gives 张% for the number, serial and phone, and %张% for the name.
    params.insert(QStringLiteral(":xm"), QStringLiteral("%") + pattern + QStringLiteral("%"));
    params.insert(QStringLiteral(":lxdh"), pattern + QStringLiteral("%"));
    if (!s.from.isEmpty()) {
        lines << QStringLiteral(" and drq>= :rq0 ");
        // Each date bound is inclusive and is added only when its text is given.
        params.insert(QStringLiteral(":rq0"), fieldvalue::date(s.from));
    }
    if (!s.to.isEmpty()) {
        lines << QStringLiteral(" and drq<= :rq1 ");
        params.insert(QStringLiteral(":rq1"), fieldvalue::date(s.to));
    }
    lines << QStringLiteral(" order by djh ");
    data.qtchz->open(data.main(), lines.join(QLatin1Char('\n')), params);
    // The lines list follows the sheet on qtchz's current row once the headers are open.
    openLines(data, data.qtchz->text(QStringLiteral("djh")));
}

void openLines(Tdbhouse &data, const QString &djh)
{
    data.qtcmx->open(data.main(), QString::fromLatin1(linesStatement), {{QStringLiteral(":djh"), sql::text(djh)}});
}

std::optional<StoredHeader> storedHeader(Tdbhouse &data, qint64 iid)
{
    QSqlQuery q = sql::exec(data.main(), QStringLiteral("select * from t_xhhzb where iid= :iid "),
                            {{QStringLiteral(":iid"), iid}});
    // Returns nullopt when no header has this iid.
    if (!q.next())
        return std::nullopt;
    StoredHeader h;
    h.iid = iid;
    h.djh = textOf(q, "djh");
    const QDate drq = sql::toDate(q.value(QStringLiteral("drq")));
    // A null or invalid date gives empty text.
    h.drq = drq.isValid() ? fieldvalue::dateText(drq) : QString();
    h.tjkh = textOf(q, "tjkh");
    h.kbh = textOf(q, "kbh");
    h.xm = textOf(q, "xm");
    h.xb = textOf(q, "xb");
    h.nl = textOf(q, "nl");
    h.lxdh = textOf(q, "lxdh");
    h.dwmc = textOf(q, "dwmc");
    h.ysxm = textOf(q, "ysxm");
    h.bzsm = textOf(q, "bzsm");
    h.zje = moneyOf(q, "zje");
    h.jyje = moneyOf(q, "jyje");
    h.kzkkje = moneyOf(q, "kzkkje");
    h.kxje = moneyOf(q, "kxje");
    h.xjje = moneyOf(q, "xjje");
    h.zlje = moneyOf(q, "zlje");
    return h;
}

void prepareScratch(Tdbhouse &data, const QString &djh, int blankLines)
{
    fillScratch(data, djh, storedLines(data, djh), blankLines);
}

std::optional<StoredHeader> prepareEdit(Tdbhouse &data, qint64 iid, int blankLines)
{
    const std::optional<StoredHeader> header = storedHeader(data, iid);
    if (!header)
        return std::nullopt;
    const QList<QVariantMap> rows = storedLines(data, header->djh);
    // A header is never changed in place: still stored after its lines were read, it was
    // stored while they were read, and they are its own lines.
    if (!storedHeader(data, iid))
        return std::nullopt;
    // The scratch table is written only after the recheck, so a sheet removed meanwhile leaves it
    // untouched.
    fillScratch(data, header->djh, rows, blankLines);
    return header;
}

QString openedElsewhere(const QString &djh)
{
    return QStringLiteral("体检单%1已被其他收费台删除或重新保存，没有打开！请重新查询后再操作。").arg(djh);
}

// Returns false, with nothing committed, when the header is found gone at any step. Throws when
// the deduction cannot be returned to the card.
bool remove(Tdbhouse &data, qint64 iid)
{
    const QSqlDatabase db = data.main();
    const Dialect dialect = data.dialect();
    sql::Transaction transaction(db);
    QString djh;
    QString tjkh;
    {
        // The card a header names never changes: a header is replaced, never updated.
        QSqlQuery q = sql::exec(db, QStringLiteral("select djh, tjkh from t_xhhzb where iid= :iid "),
                                {{QStringLiteral(":iid"), iid}});
        if (!q.next())
            return false;
        djh = sql::toText(q.value(0));
        tjkh = sql::toText(q.value(1));
    }
    // The card first, then the sheet, as every path locks them: two desks never hold one each.
    sql::exec(db,
              QStringLiteral("select iid from %1 where tjkh= :tjkh %2")
                  .arg(dialect.lockedTable(QStringLiteral("t_fkb")), dialect.forUpdate()),
              {{QStringLiteral(":tjkh"), tjkh}});
    // Runs inside the transaction while the card row is locked.
    if (cardLocked)
        cardLocked();
    double kzkkje = 0.0;
    {
        // Locked before its deduction is read: a re-save or delete from another desk waits,
        // or has replaced or removed this header already and it is not found.
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("select kzkkje from %1 where iid= :iid %2")
                                    .arg(dialect.lockedTable(QStringLiteral("t_xhhzb")), dialect.forUpdate()),
                                {{QStringLiteral(":iid"), iid}});
        if (!q.next())
            return false;
        kzkkje = sql::toDouble(q.value(0));
    }
    // The refund counts only through the delete of the very row read above.
    if (sql::affected(db, QStringLiteral("delete from t_xhhzb where iid= :iid "), {{QStringLiteral(":iid"), iid}}) != 1)
        return false;
    // The lines go by sheet number, after the header's own delete has succeeded.
    sql::exec(db, QStringLiteral("delete from t_xhmxb where djh= :djh "), {{QStringLiteral(":djh"), djh}});
    // Rounded to two decimals; for example, a deduction of 0.004 rounds to 0, and then the card is
    // left untouched.
    const double refund = RoundTo(kzkkje, 2);
    if (refund != 0.0) {
        // Adding minus the refund lowers the card's charge total; for example, a zxhje of 300 with
        // a refund of 120 becomes 180.
        if (sql::affected(db, QStringLiteral("update t_fkb set zxhje=zxhje+ :t0 where tjkh= :tjkh "),
                          {{QStringLiteral(":t0"), -refund}, {QStringLiteral(":tjkh"), tjkh}})
            != 1) {
            // Thrown before the commit, so the header and line deletes above are not committed.
            throw sql::Error(QStringLiteral("体检单%1扣费的体检卡“%2”已不存在（卡号可能已修改），原扣费%3无法退回，"
                                            "体检单没有删除！")
                                 .arg(djh, tjkh, money::text(refund)));
        }
        // The balance is recomputed from the two totals; for example, a zczje of 500 and a zxhje
        // of 180 give a ye of 320.
        sql::exec(db, QStringLiteral("update t_fkb set ye=zczje-zxhje where tjkh= :tjkh "),
                  {{QStringLiteral(":tjkh"), tjkh}});
    }
    transaction.commit();
    return true;
}

void setCardLockedHook(std::function<void()> hook)
{
    // Replaces any earlier hook.
    cardLocked = std::move(hook);
}

QString removedElsewhere(const QString &djh)
{
    return QStringLiteral("体检单%1已被其他收费台删除或重新保存，没有删除！请重新查询后再操作。").arg(djh);
}

// Returns the index of the first listed row whose sheet number starts with prefix, ignoring case,
// or -1 when none does.
int rowOfNumber(const Dataset &list, const QString &prefix)
{
    for (int r = 0; r < list.count(); ++r) {
        if (sql::toText(list.value(r, QStringLiteral("djh"))).startsWith(prefix, Qt::CaseInsensitive))
            return r;
    }
    return -1;
}

} // namespace chargelist
