/*
 * Writes fee documents and their lines straight into s_sfhzb and s_sfmxb for the repayment tests,
 * and reads single numbers back. Header totals come from the arguments and are not computed from
 * lines, so each test decides whether header and lines agree.
 */
#pragma once

#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QDate>
#include <QString>

// Fee documents and lines for the repayment tests, written straight into the tables.
namespace repaydata {

// zdj is set equal to zyhhje with no discount, and the grade, class, student and phone are fixed.
inline void addDocument(const TestDatabases &db, const QString &djh, const QDate &drq, double zyhhje, double zysfje,
                        double zwsfje, const QString &xxmc = QStringLiteral("一中"),
                        const QString &djlx = QStringLiteral("批量收费"))
{
    sql::exec(db.main(),
              "insert into s_sfhzb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, zdj, zyhje, zyhhje, "
              "zysfje, zwsfje, skr, kpr, bzsm, sfxz, djlx) values (:djh, :drq, '2024春', :xxmc, '初一', '一班', "
              "'S01', '李四', '13900000000', :zdj, 0, :zyhhje, :zysfje, :zwsfje, '', '', '', :f, :djlx)",
              {{":djh", djh},
               {":drq", drq},
               {":xxmc", xxmc},
               {":zdj", zyhhje},
               {":zyhhje", zyhhje},
               {":zysfje", zysfje},
               {":zwsfje", zwsfje},
               {":f", false},
               {":djlx", djlx}});
}

// Returns the line's iid.
inline qint64 addLine(const TestDatabases &db, const QString &djh, const QString &xmmc, double yhhje, double ysfje,
                      double wsfje, bool sfxz = false)
{
    // dj is given yhhje and yhje is 0, so the price equals the amount after discount.
    sql::exec(db.main(),
              "insert into s_sfmxb (djh, drq, xmmc, dj, yhje, yhhje, ysfje, wsfje, sfxz) "
              "values (:djh, :drq, :xmmc, :yhhje, 0, :yhhje, :ysfje, :wsfje, :sfxz)",
              {{":djh", djh},
               {":drq", QDate(2024, 3, 1)},
               {":xmmc", xmmc},
               {":yhhje", yhhje},
               {":ysfje", ysfje},
               {":wsfje", wsfje},
               {":sfxz", sfxz}});
    // max(iid) is the row just inserted only as long as nothing else inserts in between.
    return sql::scalar(db.main(), "select max(iid) from s_sfmxb").toLongLong();
}

inline double line(const TestDatabases &db, qint64 iid, const QString &field)
{
    // field is pasted into the statement, so it must be a column name written in the test.
    return sql::number(db.main(), "select " + field + " from s_sfmxb where iid= :iid", {{":iid", iid}});
}

inline double document(const TestDatabases &db, const QString &djh, const QString &field)
{
    return sql::number(db.main(), "select " + field + " from s_sfhzb where djh= :djh", {{":djh", djh}});
}

inline int count(const TestDatabases &db, const QString &table)
{
    // table is pasted into the statement as well, so it too must come from the test.
    return int(sql::number(db.main(), "select count(*) from " + table));
}

} // namespace repaydata
