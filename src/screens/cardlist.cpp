/*
 * Builds the grid columns for a card list. Each requested field starts with the dataset's caption
 * as its title. A field named in cardColumns gets that table's title and width instead. The
 * columns, in the order of fields, are then handed to the grid together with the dataset.
 */
#include "cardlist.h"

#include "platform/db/dataset.h"
#include "platform/grid/listgrid.h"

namespace {

struct CardColumn {
    const char *field;
    const char *title;
    int width;
};

// Titles and widths of the columns of t_fkb and t_kwhb as every card list shows them.
constexpr CardColumn cardColumns[] = {
    {"lb", "体检卡状态", 90},  {"tjkh", "体检卡号", 150}, {"kbh", "卡编号", 100},    {"xm", "姓名", 80},
    {"sfzh", "身份证号", 160}, {"lxdh", "联系电话", 110}, {"xb", "性别", 50},        {"nl", "年龄", 50},
    {"dwmc", "单位名称", 160}, {"bkrq", "办卡日期", 90},  {"bzsm", "备注说明", 200},
};

} // namespace

void showCardList(ListGrid *grid, Dataset *dataset, const QStringList &fields)
{
    QList<GridColumn> columns;
    for (const QString &field : fields) {
        // A field missing from cardColumns keeps this caption and gets no width of its own.
        GridColumn column{field, dataset->caption(field)};
        for (const CardColumn &c : cardColumns) {
            if (field == QLatin1String(c.field))
                column = {field, QString::fromUtf8(c.title), c.width};
        }
        columns << column;
    }
    grid->setColumns(dataset, columns);
}
