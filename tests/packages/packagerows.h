#pragma once

#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QStringList>

// Rows of the price list and of stored packages, as tests set them up and read them back.
namespace packagerows {

inline void addItem(const QSqlDatabase &db, const QString &name, double price, const QString &kind = "非套餐")
{
    sql::exec(db, "insert into t_jcxmb (tjmc, je, lb, sfxz) values (:n, :j, :l, :s)",
              {{":n", name}, {":j", price}, {":l", kind}, {":s", false}});
}

inline void addPackage(const QSqlDatabase &db, const QString &name, double price,
                       const QList<QPair<QString, double>> &items)
{
    sql::exec(db, "insert into t_tchzb (tcmc, tcje, bzsm) values (:n, :j, '')", {{":n", name}, {":j", price}});
    for (const auto &i : items)
        sql::exec(db, "insert into t_tcmxb (tcmc, xmmc, dj) values (:n, :x, :d)",
                  {{":n", name}, {":x", i.first}, {":d", i.second}});
    sql::exec(db, "insert into t_jcxmb (tjmc, je, bzsm, lb, sfxz) values (:n, :j, '', '是套餐', :s)",
              {{":n", name}, {":j", price}, {":s", false}});
}

// "name price" of each content row of a package, in stored order.
inline QStringList contents(const QSqlDatabase &db, const QString &name)
{
    QStringList rows;
    QSqlQuery q = sql::exec(db, "select xmmc, dj from t_tcmxb where tcmc= :n order by iid", {{":n", name}});
    while (q.next())
        rows << sql::toText(q.value(0)) + " " + QString::number(sql::toDouble(q.value(1)));
    return rows;
}

// "kind price" of each price-list row of that name.
inline QStringList priceListRows(const QSqlDatabase &db, const QString &name)
{
    QStringList rows;
    QSqlQuery q = sql::exec(db, "select lb, je from t_jcxmb where tjmc= :n order by iid", {{":n", name}});
    while (q.next())
        rows << sql::toText(q.value(0)) + " " + QString::number(sql::toDouble(q.value(1)));
    return rows;
}

// The prices of the headers of that name.
inline QList<double> headerPrices(const QSqlDatabase &db, const QString &name)
{
    QList<double> prices;
    QSqlQuery q = sql::exec(db, "select tcje from t_tchzb where tcmc= :n order by iid", {{":n", name}});
    while (q.next())
        prices << sql::toDouble(q.value(0));
    return prices;
}

inline int tickedRows(const QSqlDatabase &db, const QString &table)
{
    return int(sql::number(db, QString("select count(*) from %1 where sfxz= :t").arg(table), {{":t", true}}));
}

} // namespace packagerows
