#pragma once

#include "platform/db/dataset.h"

#include <QSqlDatabase>

// An in-memory SQLite list of `rows` rows and 10 columns: numbers, texts (Chinese among
// them), amounts and dates, as the centre's lists hold them.
inline void openBenchList(Dataset &list, int rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    list.open(db,
              "with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows) "
              "select i as iid, 'TJ' || (880000 + i) as tjkh, '张三' || (i % 977) as xm, "
              "case i % 2 when 0 then '男' else '女' end as xb, 20 + i % 50 as nl, "
              "'1380000' || (i % 10000) as lxdh, (i % 1000) * 1.5 as czje, "
              "date('2024-01-01', '+' || (i % 365) || ' days') as czrq, "
              "'体检套餐备注' || (i % 13) as bzsm, 'admin' as czy from n",
              {{":rows", rows}});
}
