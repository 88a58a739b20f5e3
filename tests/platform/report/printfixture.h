/*
 * Builds test data for the exam-sheet print and reads back what external tools print.
 * fillExamSheet clears both tables, inserts one detail row per line with an item and an amount
 * derived from the line number, then inserts one header row per distinct group key found while
 * inserting. examAmount and examTotal use the same formula, so a header total always equals the
 * sum of its sheet's detail amounts. outputOf runs a program and returns its stdout; pdfText uses
 * it to extract a PDF's text. fillExamSheet needs an open database that already has tb_khb and
 * tb_mxb.
 */
#pragma once

#include "platform/db/sql.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <algorithm>

// Print tables filled as the exam-sheet print fills them: lines in groups of 220, one
// header row per group (in text order of the group), every header with the sheet's totals.
namespace printfixture {

// What a reader nobody here wrote (pdftotext, pdfinfo, python3-xlrd) prints; empty when
// it fails.
inline QString outputOf(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A run that takes more than 30 seconds, crashes or exits nonzero all count as a failure.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opening with WriteOnly truncates any existing file, and a short write also returns false.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QString pdfText(const QString &path)
{
    // The output path "-" sends the text to stdout, which outputOf captures.
    return outputOf(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

inline QString examItem(int line)
{
    static const QStringList items = {QStringLiteral("血常规"), QStringLiteral("肝功能五项"), QStringLiteral("心电图"),
                                      QStringLiteral("胸部正位片"), QStringLiteral("腹部彩超（肝胆胰脾肾）")};
    return items.at(line % items.size());
}

inline double examAmount(int line)
{
    return 10 + (line % 7) * 2.5;
}

inline double examTotal(int lines)
{
    // A count of zero or less gives 0. For two lines the total is 12.5 + 15 = 27.5.
    double total = 0;
    for (int i = 1; i <= lines; ++i)
        total += examAmount(i);
    return total;
}

inline void fillExamSheet(const QSqlDatabase &local, int lines, const QString &djh = QStringLiteral("S0001"))
{
    sql::Transaction t(local);
    // Clearing both tables first keeps rows from earlier fills out of the print.
    sql::exec(local, QStringLiteral("delete from tb_khb "));
    sql::exec(local, QStringLiteral("delete from tb_mxb "));
    const double total = examTotal(lines);
    QStringList groups;
    for (int i = 1; i <= lines; ++i) {
        const QString group = djh + QStringLiteral("_%1").arg((i - 1) / 220 + 1);
        if (!groups.contains(group))
            groups << group;
        sql::exec(local,
                  QStringLiteral(
                      "insert into tb_mxb(djh,drq,xmmc,yhhje,zdjh,ixh ) values(:djh,:drq,:xmmc,:yhhje,:zdjh,:ixh)"),
                  {{QStringLiteral(":djh"), djh},
                   {QStringLiteral(":drq"), QDate(2024, 3, 15)},
                   {QStringLiteral(":xmmc"), examItem(i)},
                   {QStringLiteral(":yhhje"), examAmount(i)},
                   {QStringLiteral(":zdjh"), group},
                   {QStringLiteral(":ixh"), i}});
    }
    // Because the sort is textual, S0001_10 comes before S0001_2 once there are ten or more
    // groups.
    std::sort(groups.begin(), groups.end());
    for (const QString &group : groups) {
        // Only zdjh differs between headers. Each header carries the whole sheet's total, not its
        // group's share, and kxje turns negative once that total passes 2000.
        sql::exec(local,
                  QStringLiteral(
                      "insert into "
                      "tb_khb(djh,dysj,tjkh,xm,xb,nl,ztjje,jyje,kzkkje,kxje,xjje,zlje,lxdh,gsmc,gsdz,kpr,zdjh,jedx) "
                      "values(:djh,:dysj,:tjkh,:xm,:xb,:nl,:ztjje,:jyje,:kzkkje,:kxje,:xjje,:zlje,:lxdh,:gsmc,:gsdz,:"
                      "kpr,:zdjh,:jedx)"),
                  {{QStringLiteral(":djh"), djh},
                   {QStringLiteral(":dysj"), QStringLiteral("2024-03-15 10:30:05")},
                   {QStringLiteral(":tjkh"), QStringLiteral("800100123456789")},
                   {QStringLiteral(":xm"), QStringLiteral("张三丰")},
                   {QStringLiteral(":xb"), QStringLiteral("男")},
                   {QStringLiteral(":nl"), QStringLiteral("45")},
                   {QStringLiteral(":ztjje"), total},
                   {QStringLiteral(":jyje"), 2000.0},
                   {QStringLiteral(":kzkkje"), total},
                   {QStringLiteral(":kxje"), 2000.0 - total},
                   {QStringLiteral(":xjje"), 0.0},
                   {QStringLiteral(":zlje"), 0.0},
                   {QStringLiteral(":lxdh"), QStringLiteral("13800138000")},
                   {QStringLiteral(":gsmc"), QStringLiteral("康宁体检中心")},
                   {QStringLiteral(":gsdz"), QStringLiteral("幸福路 88 号")},
                   {QStringLiteral(":kpr"), QStringLiteral("李收款")},
                   {QStringLiteral(":zdjh"), group},
                   {QStringLiteral(":jedx"), QStringLiteral("壹仟贰佰叁拾肆元伍角整")}});
    }
    t.commit();
}

} // namespace printfixture
