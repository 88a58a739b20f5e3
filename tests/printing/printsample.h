#pragma once

#include "business/examsheet/examsheet.h"
#include "business/examsheet/sheetprint.h"

#include "support/testdb.h"

#include "platform/db/sql.h"

#include <QtTest>

// One sample sheet for the print tests: its number, header fields and lines.
namespace printsample {

inline const QString sheetNo = QStringLiteral("TJ240315010007");
inline const QDateTime printedAt(QDate(2024, 3, 15), QTime(14, 5, 9));

// A local file with the header settings and the operator the print reads.
struct LocalFile {
    TestDatabases db{false};
    LocalFile()
    {
        try {
            if (db.ok())
                db.data()->openLocal();
        } catch (const sql::Error &e) {
            qFatal("local file: %s", qPrintable(e.message()));
        }
        db.settings()->s_gsmc = QStringLiteral("康宁体检中心");
        db.settings()->s_gsdz = QStringLiteral("滨江路18号");
        db.data()->CurrentUserName = QStringLiteral("王小明");
    }
    QSqlDatabase local() const { return db.local(); }
    Tdbhouse &data() const { return *db.data(); }
};

// The name and amount of line i (1, 2, ...).
inline QString itemName(int i)
{
    return QStringLiteral("血常规%1").arg(i);
}
inline double amount(int i)
{
    return i + 0.5;
}

// counted lines with quantities first, then blank rows, as the grid leaves them.
inline void addScratchLines(const QSqlDatabase &local, int counted, int blank)
{
    sql::Transaction t(local);
    for (int i = 1; i <= counted; ++i)
        sql::exec(local, QStringLiteral("insert into t_xhmxb(djh,xmmc,sl,dj,je) values(:djh,:xmmc,1,:je,:je)"),
                  {{QStringLiteral(":djh"), sheetNo},
                   {QStringLiteral(":xmmc"), itemName(i)},
                   {QStringLiteral(":je"), amount(i)}});
    t.commit();
    sheetprint::appendBlankLines(local, sheetNo, blank);
}

inline examsheet::Sheet fields()
{
    examsheet::Sheet f;
    f.number = sheetNo;
    f.date = QStringLiteral("2024-3-15");
    f.cardNo = QStringLiteral("1300001");
    f.name = QStringLiteral("李四");
    f.sex = QStringLiteral("女");
    f.age = QStringLiteral("36");
    f.phone = QStringLiteral("13912345678");
    f.total = QStringLiteral("1234.5");
    f.balance = QStringLiteral("2000");
    f.deduction = QStringLiteral("1000");
    f.balanceAfter = QStringLiteral("1000");
    f.cash = QStringLiteral("300");
    f.change = QStringLiteral("65.5");
    return f;
}

} // namespace printsample
