/*
 * Inserts fixture rows straight into the main test database with sql::exec and named placeholders,
 * one helper per table (t_xhhzb, t_xhmxb, t_czb, t_fkb), and reads a card's three totals back from
 * t_fkb. Columns the tests never vary, such as tjkh 'K001' on sheets and lines or the name and sex
 * of a line, are filled with constants, so callers pass only what a test depends on.
 */
#pragma once

#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QDate>
#include <QVariant>

// Rows of the main database for the finance query tests.
namespace financedata {

// An exam sheet's takings; a null amount is stored as NULL.
inline void addSheet(const TestDatabases &db, const QString &djh, const QDate &drq, const QVariant &kzkkje,
                     const QVariant &xjje, const QVariant &zlje = QVariant())
{
    // Each amount is bound as given, so QVariant() for kzkkje, xjje or the defaulted zlje lands as
    // NULL rather than 0; the takings tests rely on that for a sheet without cash.
    sql::exec(db.main(),
              "insert into t_xhhzb (djh, drq, tjkh, kzkkje, xjje, zlje) values (:djh, :drq, 'K001', :k, :x, :z)",
              {{":djh", djh}, {":drq", drq}, {":k", kzkkje}, {":x", xjje}, {":z", zlje}});
}

// A charged line of a sheet; returns its iid.
inline qint64 addLine(const TestDatabases &db, const QString &djh, const QDate &drq, const QString &xmmc, double sl,
                      double dj, const QString &dwmc = QStringLiteral("第一中学"))
{
    // je is never passed in but computed here as sl * dj, so a line of 2 at 40 is stored with je
    // 80.
    sql::exec(
        db.main(),
        "insert into t_xhmxb (djh, drq, tjkh, kbh, xm, xb, nl, dwmc, xmmc, sl, dj, je) "
        "values (:djh, :drq, 'K001', 'B1', '张三', '男', '30', :dwmc, :xmmc, :sl, :dj, :je)",
        {{":djh", djh}, {":drq", drq}, {":dwmc", dwmc}, {":xmmc", xmmc}, {":sl", sl}, {":dj", dj}, {":je", sl * dj}});
    // The new iid is read back as the largest iid in t_xhmxb, which presumes no other connection
    // inserts lines between the two statements.
    return qint64(sql::number(db.main(), "select max(iid) from t_xhmxb"));
}

// Every recharge row starts with kyye 0 and kxye equal to czje; only the card, serial, name, date
// and amount vary.
inline void addRecharge(const TestDatabases &db, const QString &tjkh, const QString &kbh, const QString &xm,
                        const QDate &czrq, double czje)
{
    sql::exec(db.main(),
              "insert into t_czb (tjkh, kbh, czrq, xm, lxdh, kyye, czje, kxye, czy, bzsm) "
              "values (:tjkh, :kbh, :czrq, :xm, '139', 0, :czje, :czje, 'admin', '')",
              {{":tjkh", tjkh}, {":kbh", kbh}, {":czrq", czrq}, {":xm", xm}, {":czje", czje}});
}

// A card whose balance agrees with its totals.
inline void addCard(const TestDatabases &db, const QString &tjkh, const QString &kbh, const QString &xm,
                    const QString &lxdh, const QString &lb, double zczje = 0, double zxhje = 0)
{
    // ye is written as zczje - zxhje, so 500 and 120 give 380; with both totals left at their
    // default of 0 the balance is 0.
    sql::exec(db.main(),
              "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, lb, zczje, zxhje, ye) "
              "values (:tjkh, :kbh, :xm, :lxdh, '男', '30', :lb, :zczje, :zxhje, :ye)",
              {{":tjkh", tjkh},
               {":kbh", kbh},
               {":xm", xm},
               {":lxdh", lxdh},
               {":lb", lb},
               {":zczje", zczje},
               {":zxhje", zxhje},
               {":ye", zczje - zxhje}});
}

// zczje, zxhje and ye of a card.
inline QList<double> cardTotals(const TestDatabases &db, const QString &tjkh)
{
    QSqlQuery q = sql::exec(db.main(), "select zczje, zxhje, ye from t_fkb where tjkh = :k", {{":k", tjkh}});
    // An unknown or deleted card yields an empty list, which the tests compare against an empty
    // Amounts.
    if (!q.next())
        return {};
    return {sql::toDouble(q.value(0)), sql::toDouble(q.value(1)), sql::toDouble(q.value(2))};
}

} // namespace financedata
