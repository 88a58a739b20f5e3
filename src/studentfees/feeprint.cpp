/*
 * Prints fee documents as bills. Each listed document's lines are read from s_sfmxb in iid order
 * and labelled into print groups of perBill lines. The labels are written back to s_sfmxb and
 * s_sfhzb inside a transaction on the main database. fillPrintTables keeps that transaction open
 * while it rebuilds tb_mxb (one row per printed line) and tb_khb (one row per group) in the local
 * database, and commits the main transaction only after the local one. If that last commit fails,
 * the local tables are emptied again. Documents are locked in sorted number order before any line
 * is read.
 */
#include "feeprint.h"

#include "feedocs.h"

#include <algorithm>

#include "data/dbhouse.h"
#include "data/global.h"
#include "common/capitals.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "platform/text/trim.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QVariantMap>

#include <vector>

namespace feeprint {

namespace {

// The text columns a printed line copies from s_sfmxb, in the order they are read.
const QStringList lineTexts = {
    QStringLiteral("djh"),  QStringLiteral("xqmc"), QStringLiteral("xxmc"), QStringLiteral("njmc"),
    QStringLiteral("bjmc"), QStringLiteral("xsbh"), QStringLiteral("xsxm"), QStringLiteral("lxdh"),
    QStringLiteral("xmmc"), QStringLiteral("kpr"),  QStringLiteral("skr"),  QStringLiteral("bzsm"),
};
// The amount columns, in the same order as Line::amounts, Totals::sums and insertBill's total
// columns; all four are paired by index, so index 2 (yhhje) is the amount after discount that
// totalsOf spells in capitals.
const QStringList lineAmounts = {
    QStringLiteral("dj"),    QStringLiteral("yhje"),  QStringLiteral("yhhje"),
    QStringLiteral("ysfje"), QStringLiteral("wsfje"),
};
// The descriptive columns a bill takes from its document's first line.
const QStringList billTexts = {
    QStringLiteral("djh"),  QStringLiteral("xqmc"), QStringLiteral("xxmc"), QStringLiteral("njmc"),
    QStringLiteral("bjmc"), QStringLiteral("xsbh"), QStringLiteral("xsxm"), QStringLiteral("lxdh"),
    QStringLiteral("kpr"),  QStringLiteral("skr"),  QStringLiteral("bzsm"),
};

// One s_sfmxb row as readLines builds it; texts is keyed by the bound parameter name so insertLine
// can pass it straight on as its values.
struct Line {
    qint64 iid = 0;
    QVariantMap texts; // ":djh" -> text, ...
    double amounts[5] = {};
    QDate drq;
    QDate sfrq;
    // Copied from sfxz; with Lines::Ticked only these lines are labelled, summed and printed.
    bool ticked = false;
    QString zdjh; // empty when not labelled
};

// printed decides only whether bills are written; the lines of a document that is not printed are
// still labelled and their labels stored.
struct DocumentLines {
    QString djh;
    bool printed = false;
    std::vector<Line> lines; // in iid order
};

QString param(const QString &column)
{
    // "djh" becomes ":djh", the form used both as a map key and as a placeholder in the insert
    // statements.
    return QLatin1Char(':') + column;
}

// An empty date is written as NULL: the bill then shows no date instead of 1899-12-30.
QVariant dateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

std::vector<Line> readLines(const QSqlDatabase &main, const QString &djh)
{
    // The select list must keep this order: iid at 0, the twelve texts at 1 to 12, the five
    // amounts at 13 to 17, drq at 18, sfrq at 19 and sfxz at 20, matching the column counter
    // below.
    QSqlQuery q = sql::exec(
        main,
        QStringLiteral("select iid,djh,xqmc,xxmc,njmc,bjmc,xsbh,xsxm,lxdh,xmmc,kpr,skr,bzsm,"
                       "dj,yhje,yhhje,ysfje,wsfje,drq,sfrq,sfxz from s_sfmxb where djh= :djh  order by iid "),
        {{QStringLiteral(":djh"), djh}});
    std::vector<Line> lines;
    while (q.next()) {
        Line line;
        line.iid = q.value(0).toLongLong();
        int column = 1;
        for (const QString &name : lineTexts)
            line.texts.insert(param(name), sql::text(sql::toText(q.value(column++))));
        for (double &amount : line.amounts)
            amount = sql::toDouble(q.value(column++));
        line.drq = sql::toDate(q.value(column++));
        line.sfrq = sql::toDate(q.value(column++));
        line.ticked = q.value(column).toBool();
        lines.push_back(std::move(line));
    }
    return lines;
}

bool takesPart(const Line &line, Lines which)
{
    // Under Lines::All every line takes part, whether ticked or not.
    return which == Lines::All || line.ticked;
}

// Labels the lines in memory: "<djh>_<n>", n going up after every perBill lines.
int label(DocumentLines &document, Lines which, int perBill)
{
    // Example: djh "A", perBill 3, seven lines taking part gives labelled 0 to 6, so labels A_1
    // three times, A_2 three times and A_3 once; lines that do not take part keep an empty zdjh
    // and are neither stored nor printed.
    int labelled = 0;
    for (Line &line : document.lines) {
        line.zdjh.clear();
        if (!takesPart(line, which))
            continue;
        line.zdjh = QStringLiteral("%1_%2").arg(document.djh).arg(labelled / perBill + 1);
        ++labelled;
    }
    return labelled;
}

// Inside the caller's write transaction: locks the documents, in the order of their numbers
// as every change of several documents does, then reads and labels the lines of every
// document, each number once. What is labelled and printed is what is stored until the
// commit.
std::vector<DocumentLines> readAndLabel(Tdbhouse &data, const QList<Document> &documents, Lines which, int perBill,
                                        int *labelled)
{
    // Duplicates are removed so each document is locked once, and sorting fixes the order in which
    // the locks are taken; the result of lockDocument is not used here.
    QStringList numbers;
    for (const Document &document : documents)
        numbers << document.djh;
    numbers.removeDuplicates();
    std::sort(numbers.begin(), numbers.end());
    for (const QString &djh : std::as_const(numbers))
        feedocs::lockDocument(data, djh);

    const QSqlDatabase main = data.main();
    std::vector<DocumentLines> read;
    QSet<QString> seen;
    *labelled = 0;
    // The reading loop keeps the caller's list order, not the sorted order, and the first entry of
    // a repeated number decides whether that document is printed.
    for (const Document &document : documents) {
        if (seen.contains(document.djh))
            continue;
        seen.insert(document.djh);
        DocumentLines lines;
        lines.djh = document.djh;
        lines.printed = which == Lines::All || document.ticked;
        lines.lines = readLines(main, document.djh);
        *labelled += label(lines, which, perBill);
        read.push_back(std::move(lines));
    }
    return read;
}

// Stores the labels inside the caller's transaction: each document's labels are cleared,
// then its labelled lines and its header (the last label) are written.
void writeLabels(const QSqlDatabase &main, const std::vector<DocumentLines> &documents)
{
    // The first update clears the label of every line of the document, including lines that no
    // longer take part, so labels from an earlier print are not left behind.
    const QString djhParam = QStringLiteral(":djh");
    const QString zdjhParam = QStringLiteral(":zdjh");
    for (const DocumentLines &document : documents) {
        sql::exec(main, QStringLiteral("update s_sfmxb set zdjh= :zdjh where djh= :djh  "),
                  {{zdjhParam, sql::text(QString())}, {djhParam, document.djh}});
        // Lines are in iid order, so last ends as the highest group label (for example "A_3"); a
        // document with no labelled line gives its header the cleared value.
        QString last;
        for (const Line &line : document.lines) {
            if (line.zdjh.isEmpty())
                continue;
            sql::exec(main, QStringLiteral("update s_sfmxb set zdjh= :zdjh where iid= :iid "),
                      {{zdjhParam, line.zdjh}, {QStringLiteral(":iid"), line.iid}});
            last = line.zdjh;
        }
        sql::exec(main, QStringLiteral("update s_sfhzb set zdjh= :zdjh where djh= :djh  "),
                  {{zdjhParam, sql::text(last)}, {djhParam, document.djh}});
    }
}

// sums follows lineAmounts order; jedx is sums[2] written in Chinese capitals.
struct Totals {
    double sums[5] = {};
    QString jedx;
};

// Sums every line of the document that takes part, not one group's lines, so every bill of a
// document carries the same totals.
Totals totalsOf(const DocumentLines &document, Lines which)
{
    Totals totals;
    for (const Line &line : document.lines) {
        if (!takesPart(line, which))
            continue;
        for (int i = 0; i < 5; ++i)
            totals.sums[i] += line.amounts[i];
    }
    // The amount is checked before it is spelled. In fillPrintTables this runs before writeLabels
    // and before the local tables are touched, so Refused leaves nothing written.
    const QString afterDiscount = money::text(totals.sums[2]);
    QString why;
    if (!CanWriteChineseCapitals(afterDiscount, &why))
        throw Refused(QStringLiteral("单据%1：%2").arg(document.djh, why));
    totals.jedx = AmountToChineseCapitals(afterDiscount);
    return totals;
}

// ixh counts the document's printed lines from 1 and runs on across its groups.
void insertLine(const QSqlDatabase &local, const Line &line, int ixh)
{
    QVariantMap values = line.texts;
    for (int i = 0; i < 5; ++i)
        values.insert(param(lineAmounts[i]), line.amounts[i]);
    values.insert(QStringLiteral(":drq"), dateValue(line.drq));
    values.insert(QStringLiteral(":sfrq"), dateValue(line.sfrq));
    values.insert(QStringLiteral(":zdjh"), line.zdjh);
    values.insert(QStringLiteral(":ixh"), ixh);
    sql::exec(local,
              QStringLiteral("insert into tb_mxb(djh,drq,xqmc,xxmc,njmc,bjmc,xsbh,xsxm,lxdh,xmmc,dj,yhje,yhhje,"
                             "ysfje,wsfje,kpr,skr,sfrq,bzsm,zdjh,ixh) \n"
                             " values(:djh,:drq,:xqmc,:xxmc,:njmc,:bjmc,:xsbh,:xsxm,:lxdh,:xmmc,:dj,:yhje,"
                             ":yhhje,:ysfje,:wsfje,:kpr,:skr,:sfrq,:bzsm,:zdjh,:ixh)"),
              values);
}

// The descriptive fields and dates come from the document's first line in iid order, whether or
// not that line takes part.
void insertBill(const QSqlDatabase &local, const Line &first, const Totals &totals, const QString &zdjh,
                const QString &gsmc)
{
    // Paired by index with Totals::sums.
    static const char *const totalColumns[5] = {":zdj", ":zyhje", ":zyhhje", ":zysfje", ":zwsfje"};
    QVariantMap values;
    for (const QString &name : billTexts)
        values.insert(param(name), first.texts.value(param(name)));
    for (int i = 0; i < 5; ++i)
        values.insert(QString::fromLatin1(totalColumns[i]), totals.sums[i]);
    values.insert(QStringLiteral(":drq"), dateValue(first.drq));
    values.insert(QStringLiteral(":sfrq"), dateValue(first.sfrq));
    values.insert(QStringLiteral(":zdjh"), zdjh);
    values.insert(QStringLiteral(":gsmc"), sql::text(gsmc));
    values.insert(QStringLiteral(":jedx"), sql::text(totals.jedx));
    sql::exec(local,
              QStringLiteral("insert into tb_khb(djh,drq,xqmc,xxmc,njmc,bjmc,xsbh,xsxm,lxdh,zdj,zyhje,zyhhje,"
                             "zysfje,zwsfje,kpr,skr,sfrq,bzsm,zdjh,gsmc,jedx) \n"
                             " values(:djh,:drq,:xqmc,:xxmc,:njmc,:bjmc,:xsbh,:xsxm,:lxdh,:zdj,:zyhje,:zyhhje,"
                             ":zysfje,:zwsfje,:kpr,:skr,:sfrq,:bzsm,:zdjh,:gsmc,:jedx )"),
              values);
}

} // namespace

// A closed list yields no documents; for a number listed twice, the first row's sfxz decides
// whether it is ticked.
QList<Document> listedDocuments(const Dataset &list)
{
    QList<Document> documents;
    if (!list.isOpen())
        return documents;
    QSet<QString> seen;
    for (int row = 0; row < list.count(); ++row) {
        const QString djh = sql::toText(list.value(row, QStringLiteral("djh")));
        if (seen.contains(djh))
            continue;
        seen.insert(djh);
        documents.append({djh, list.value(row, QStringLiteral("sfxz")).toBool()});
    }
    return documents;
}

int linesPerBill(const QString &strdyhs)
{
    bool ok = false;
    // For example, " 8 " gives 8, "abc" or an empty setting is refused, and "-2" becomes 1.
    const int lines = text::trim(strdyhs).toInt(&ok);
    if (!ok)
        throw Refused(
            QStringLiteral("每张收费单的打印行数（strdyhs）应为整数，现为“%1”，请先在系统设置中改正。").arg(strdyhs));
    // 0 or less: every line is a group of its own.
    return std::max(lines, 1);
}

// Every document is passed as unticked; labelling looks only at each line's tick, so Lines::Ticked
// still labels the ticked lines. Nothing is printed here.
int labelPrintGroups(Tdbhouse &data, const QStringList &documents, Lines which, const QString &strdyhs)
{
    const int perBill = linesPerBill(strdyhs);
    QList<Document> list;
    for (const QString &djh : documents)
        list.append({djh, false});
    int labelled = 0;
    // On any throw before commit, the transaction is left uncommitted together with the locks
    // taken in readAndLabel.
    sql::Transaction transaction(data.main());
    const std::vector<DocumentLines> read = readAndLabel(data, list, which, perBill, &labelled);
    writeLabels(data.main(), read);
    transaction.commit();
    return labelled;
}

PrintTables fillPrintTables(Tdbhouse &data, const QList<Document> &documents, Lines which, const TGlobal &settings)
{
    const int perBill = linesPerBill(settings.strdyhs);
    int labelled = 0;
    // The labels and the print tables are stored together or not at all: the labels wait
    // uncommitted until the local file holds the bills.
    sql::Transaction labels(data.main());
    const std::vector<DocumentLines> read = readAndLabel(data, documents, which, perBill, &labelled);

    // Only printed documents get totals; the others stay zero and are never read.
    std::vector<Totals> totals(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i].printed)
            totals[i] = totalsOf(read[i], which);
    }
    writeLabels(data.main(), read);

    const QSqlDatabase local = data.local();
    PrintTables result;
    {
        sql::Transaction transaction(local);
        // Both tables are emptied first so they hold only this print.
        sql::exec(local, QStringLiteral("delete from tb_khb "));
        sql::exec(local, QStringLiteral("delete from tb_mxb "));
        for (size_t i = 0; i < read.size(); ++i) {
            const DocumentLines &document = read[i];
            // A printed document with no lines, or with no line taking part, adds no bill.
            if (!document.printed || document.lines.empty())
                continue;
            QStringList groups; // in the order labelled, which is the groups' numeric order
            int ixh = 0;
            for (const Line &line : document.lines) {
                if (!takesPart(line, which))
                    continue;
                insertLine(local, line, ++ixh);
                // Labels rise along iid order, so a new group begins exactly where zdjh changes,
                // and comparing with the last label found is enough.
                if (groups.isEmpty() || groups.last() != line.zdjh)
                    groups << line.zdjh;
            }
            for (const QString &zdjh : std::as_const(groups))
                insertBill(local, document.lines.front(), totals[i], zdjh, settings.str_gsmc);
            result.bills += int(groups.size());
            result.lines += ixh;
        }
        transaction.commit();
    }
    feedocs::beforeCommit();
    try {
        labels.commit();
    } catch (const sql::Error &) {
        // The labels were rolled back: bills printed from the tables would carry labels the
        // main database does not hold, so the tables are emptied (they are refilled before
        // every print) and the error is shown.
        sql::Transaction undo(local);
        sql::exec(local, QStringLiteral("delete from tb_khb "));
        sql::exec(local, QStringLiteral("delete from tb_mxb "));
        undo.commit();
        throw;
    }

    // qkh is reopened on the freshly filled tb_khb, and qdd is closed.
    data.qkh->open(local, QStringLiteral("select * from tb_khb order by iid "));
    data.qdd->close();
    return result;
}

} // namespace feeprint
