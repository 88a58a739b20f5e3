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
    for (const CardColumn &c : cardColumns) {
        const QString field = QString::fromLatin1(c.field);
        if (!fields.contains(field))
            continue;
        dataset->setCaption(field, QString::fromUtf8(c.title));
        grid->setFieldWidth(field, c.width);
    }
    dataset->setVisibleFields(fields);
    grid->setDataset(dataset);
}
