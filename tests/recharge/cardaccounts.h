/*
 * Shared helpers for the recharge tests. They insert t_fkb card rows into the main database and
 * read a card's zczje, zxhje and ye back as a Totals value. QCOMPARE can compare Totals with a
 * tolerance and print it on failure.
 */
#pragma once

#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QtTest>

// Card rows of t_fkb for the recharge and charge-list tests.
namespace cardaccounts {

struct Totals {
    double zczje = 0;
    double zxhje = 0;
    double ye = 0;
    bool operator==(const Totals &o) const
    {
        // qFuzzyCompare cannot compare against 0, so 1 is added to both sides. A card total of 0
        // then compares 1 with 1.
        return qFuzzyCompare(1 + zczje, 1 + o.zczje) && qFuzzyCompare(1 + zxhje, 1 + o.zxhje)
               && qFuzzyCompare(1 + ye, 1 + o.ye);
    }
};

inline char *toString(const Totals &t)
{
    // QCOMPARE finds this overload by argument-dependent lookup. 17 significant digits show totals
    // that differ only in their last bits, such as 500.005 against 500.00500000000005.
    return QTest::toString(QStringLiteral("zczje %1 zxhje %2 ye %3")
                               .arg(t.zczje, 0, 'g', 17)
                               .arg(t.zxhje, 0, 'g', 17)
                               .arg(t.ye, 0, 'g', 17));
}

// A card with its totals and a balance that agrees with them; the phone is "139" + number.
inline void add(const TestDatabases &db, const QString &tjkh, const QString &kbh, const QString &xm, const QString &lb,
                double zczje = 0, double zxhje = 0)
{
    // ye is written as zczje − zxhje, so the row is consistent. For example, 500 and 200 give 300,
    // the balance entryFor assumes.
    sql::exec(db.main(),
              "insert into t_fkb (tjkh, kbh, xm, lxdh, xb, nl, lb, zczje, zxhje, ye) "
              "values (:tjkh, :kbh, :xm, :lxdh, '男', '30', :lb, :zczje, :zxhje, :ye)",
              {{":tjkh", tjkh},
               {":kbh", kbh},
               {":xm", xm},
               {":lxdh", "139" + tjkh},
               {":lb", lb},
               {":zczje", zczje},
               {":zxhje", zxhje},
               {":ye", zczje - zxhje}});
}

inline Totals totals(const TestDatabases &db, const QString &tjkh)
{
    QSqlQuery q = sql::exec(db.main(), "select zczje, zxhje, ye from t_fkb where tjkh=:k", {{":k", tjkh}});
    // A missing card comes back as all-zero Totals, equal to a card whose totals are all 0.
    if (!q.next())
        return {};
    return {sql::toDouble(q.value(0)), sql::toDouble(q.value(1)), sql::toDouble(q.value(2))};
}

} // namespace cardaccounts
