/*
 * Converts an exam sheet's form texts into print values and writes the local print tables from the
 * scratch lines in t_xhmxb. fillPrintTables works in one transaction: it drops lines without a
 * quantity, lets assignPrintGroups give every remaining line a group name (djh_n, a new n every
 * linesPerGroup lines in iid order), then rewrites tb_mxb with one row per line and tb_khb with
 * one header row per distinct group. The groups are sorted by groupBefore first, so
 * openPrintHeaders, reading by iid, gets the headers in numeric group order. Repeated keeps one
 * prepared statement and binds it again for each row.
 */
#include "sheetprint.h"

#include "screens/fieldvalue.h"

#include "data/dbhouse.h"
#include "data/global.h"
#include "common/capitals.h"
#include "platform/db/sql.h"

#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace sheetprint {

namespace {

// A statement prepared once and run once per row.
class Repeated {
public:
    // The statement is prepared once, here; each run() reuses it with whatever values were bound
    // since the last run.
    Repeated(const QSqlDatabase &db, const QString &statement)
        : m_query(sql::prepare(db, statement))
    {}
    // Bound values stay in place between runs, so the loops below rebind every placeholder for
    // each row.
    void bind(const QString &name, const QVariant &value) { m_query.bindValue(name, value); }
    void run() { sql::run(m_query); }

private:
    QSqlQuery m_query;
};

// The two columns assignPrintGroups needs from a scratch line: its key, and the sheet number its
// group name starts with.
struct ScratchLine {
    qint64 iid;
    QString djh;
};

// All keys are read before the first update runs, so the loop in assignPrintGroups walks this copy
// and not an open query over the table it is changing.
std::vector<ScratchLine> readScratchKeys(const QSqlDatabase &local)
{
    std::vector<ScratchLine> lines;
    QSqlQuery q = sql::exec(local, QStringLiteral("select iid, djh from t_xhmxb order by iid "));
    while (q.next())
        lines.push_back({q.value(0).toLongLong(), sql::toText(q.value(1))});
    return lines;
}

// "TJ…_2" before "TJ…_10": the number after the last "_" counts as a number.
bool groupBefore(const QString &a, const QString &b)
{
    const qsizetype ia = a.lastIndexOf(QLatin1Char('_'));
    const qsizetype ib = b.lastIndexOf(QLatin1Char('_'));
    const QString pa = a.left(ia), pb = b.left(ib);
    // Example: "TJ7_2" and "TJ7_10" share the prefix "TJ7", so 2 < 10 decides, where a plain
    // string comparison would put "_10" first.
    if (pa != pb)
        return pa < pb;
    bool okA = false, okB = false;
    const qlonglong na = a.mid(ia + 1).toLongLong(&okA);
    const qlonglong nb = b.mid(ib + 1).toLongLong(&okB);
    if (okA && okB)
        return na < nb;
    // A suffix that is not a whole number falls back to comparing the full names.
    return a < b;
}

} // namespace

SheetHeader readSheet(const examsheet::Sheet &sheet)
{
    SheetHeader h;
    h.djh = sheet.number;
    h.drq = fieldvalue::date(sheet.date);
    h.tjkh = sheet.cardNo;
    h.xm = sheet.name;
    h.xb = sheet.sex;
    h.nl = sheet.age;
    h.lxdh = sheet.phone;
    h.ztjje = fieldvalue::amount(sheet.total);
    h.jyje = fieldvalue::amount(sheet.balance);
    h.kzkkje = fieldvalue::amount(sheet.deduction);
    h.kxje = fieldvalue::amount(sheet.balanceAfter);
    h.xjje = fieldvalue::amount(sheet.cash);
    h.zlje = fieldvalue::amount(sheet.change);
    // An empty total prints as 0, as the form shows it before printing.
    const QString total = sheet.total.trimmed().isEmpty() ? QStringLiteral("0") : sheet.total;
    QString why;
    // The check runs before the conversion, so AmountToChineseCapitals only ever gets a total it
    // can spell; the reason it gives becomes the operator's message.
    if (!CanWriteChineseCapitals(total, &why))
        throw fieldvalue::InputError(why);
    h.jedx = AmountToChineseCapitals(total);
    return h;
}

void assignPrintGroups(const QSqlDatabase &local)
{
    sql::exec(local, QStringLiteral("update t_xhmxb set zdjh= :zdjh "),
              {{QStringLiteral(":zdjh"), sql::text(QString())}});
    Repeated update(local, QStringLiteral("update t_xhmxb set zdjh= :zdjh where iid= :iid "));
    int group = 1;
    int inGroup = 0;
    for (const ScratchLine &line : readScratchKeys(local)) {
        update.bind(QStringLiteral(":zdjh"), QStringLiteral("%1_%2").arg(line.djh).arg(group));
        update.bind(QStringLiteral(":iid"), line.iid);
        update.run();
        if (++inGroup == linesPerGroup) {
            ++group;
            inGroup = 0;
        }
    }
}

bool groupScratchLines(Tdbhouse &data)
{
    const Dataset *lines = data.qxhmxbd;
    if (!lines->isOpen() || lines->isEmpty())
        return false;
    // The commit is reached only when assignPrintGroups returns without throwing.
    sql::Transaction transaction(data.local());
    assignPrintGroups(data.local());
    transaction.commit();
    return true;
}

PrintTables fillPrintTables(Tdbhouse &data, const SheetHeader &header, const TGlobal &settings,
                            const QDateTime &printedAt)
{
    const QSqlDatabase local = data.local();
    PrintTables result;
    sql::Transaction transaction(local);

    // Lines without a quantity (0 or null) are removed before the grouping, so they take no place
    // in a group and never reach tb_mxb.
    sql::exec(local, QStringLiteral("delete from t_xhmxb where sl= :sl "), {{QStringLiteral(":sl"), 0.0}});
    sql::exec(local, QStringLiteral("delete from t_xhmxb where  sl is null "));
    assignPrintGroups(local);

    // Both print tables hold only the current print: they are emptied on every call before being
    // refilled.
    sql::exec(local, QStringLiteral("delete from tb_khb "));
    sql::exec(local, QStringLiteral("delete from tb_mxb "));

    Repeated line(local, QStringLiteral("insert into tb_mxb(djh,drq,xmmc,yhhje,zdjh,ixh )\n"
                                        " values(:djh,:drq,:xmmc,:yhhje,:zdjh,:ixh)"));
    QSqlQuery scratch = sql::exec(local, QStringLiteral("select xmmc, je, zdjh from t_xhmxb  order by iid "));
    // groups collects each distinct zdjh in the order first seen; contains makes this a linear
    // scan per line.
    QStringList groups;
    while (scratch.next()) {
        const QString zdjh = sql::toText(scratch.value(2));
        line.bind(QStringLiteral(":djh"), sql::text(header.djh));
        line.bind(QStringLiteral(":drq"), header.drq);
        line.bind(QStringLiteral(":xmmc"), sql::text(sql::toText(scratch.value(0))));
        line.bind(QStringLiteral(":yhhje"), sql::toDouble(scratch.value(1)));
        line.bind(QStringLiteral(":zdjh"), sql::text(zdjh));
        // ixh numbers the printed lines from 1 in iid order, and result.lines ends as their count.
        line.bind(QStringLiteral(":ixh"), ++result.lines);
        line.run();
        if (!groups.contains(zdjh))
            groups << zdjh;
    }
    // Sorted so that the header rows are inserted, and read back by iid, as _1, _2, ..., _10
    // rather than in plain text order.
    std::sort(groups.begin(), groups.end(), groupBefore);

    Repeated head(
        local,
        QStringLiteral(
            "insert into tb_khb(djh,dysj,tjkh,xm,xb,nl,ztjje,jyje,kzkkje,kxje,xjje,zlje,lxdh,gsmc,gsdz,kpr,zdjh,jedx)\n"
            " values(:djh,:dysj,:tjkh,:xm,:xb,:nl,:ztjje,:jyje,:kzkkje,:kxje,:xjje,:zlje,:lxdh,:gsmc,:gsdz,:kpr,:zdjh,:"
            "jedx)"));
    // Formatted once, so every header row of this print carries the same time.
    const QString dysj = printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Every group's row carries the same header values; only zdjh differs from one row to the
    // next.
    for (const QString &zdjh : std::as_const(groups)) {
        head.bind(QStringLiteral(":djh"), sql::text(header.djh));
        head.bind(QStringLiteral(":dysj"), dysj);
        head.bind(QStringLiteral(":tjkh"), sql::text(header.tjkh));
        head.bind(QStringLiteral(":xm"), sql::text(header.xm));
        head.bind(QStringLiteral(":xb"), sql::text(header.xb));
        head.bind(QStringLiteral(":nl"), sql::text(header.nl));
        head.bind(QStringLiteral(":ztjje"), header.ztjje);
        head.bind(QStringLiteral(":jyje"), header.jyje);
        head.bind(QStringLiteral(":kzkkje"), header.kzkkje);
        head.bind(QStringLiteral(":kxje"), header.kxje);
        head.bind(QStringLiteral(":xjje"), header.xjje);
        head.bind(QStringLiteral(":zlje"), header.zlje);
        head.bind(QStringLiteral(":lxdh"), sql::text(header.lxdh));
        head.bind(QStringLiteral(":gsmc"), sql::text(settings.s_gsmc));
        head.bind(QStringLiteral(":gsdz"), sql::text(settings.s_gsdz));
        head.bind(QStringLiteral(":kpr"), sql::text(data.CurrentUserName));
        head.bind(QStringLiteral(":zdjh"), sql::text(zdjh));
        head.bind(QStringLiteral(":jedx"), sql::text(header.jedx));
        head.run();
    }
    result.groups = int(groups.size());

    transaction.commit();
    return result;
}

void appendBlankLines(const QSqlDatabase &local, const QString &djh, int count)
{
    sql::Transaction transaction(local);
    // The blank lines are inserted inside their own transaction and committed together.
    examsheet::insertBlankLines(local, djh, count);
    transaction.commit();
}

void openPrintHeaders(Tdbhouse &data)
{
    data.qkh->open(data.local(), QStringLiteral("select * from tb_khb order by iid "));
    data.qdd->close();
}

} // namespace sheetprint
