/*
 * Holds the parts the fee-document screens share: fixed column lists for the document and line
 * grids, which adjusted can retitle or resize; a poster on qyskhz that shows refused changes; the
 * search fields, which fillFilters fills and search reads into a feedocs::Search; and the five
 * totals panels. fillFilters must run before search so that each filter holds "所有" or a real
 * entry.
 */
#include "feescreen.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/errors.h"
#include "platform/text/money.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace feescreen {

const QList<GridColumn> &documentColumns()
{
    // Built once on first use. The field names are the header list's columns, in display order.
    static const QList<GridColumn> columns = {{"djh", "单据号"},
                                              {"drq", "生成日期(登记)"},
                                              {"xqmc", "学期"},
                                              {"xxmc", "学校名称"},
                                              {"njmc", "年级"},
                                              {"bjmc", "班级"},
                                              {"xsbh", "学生编号"},
                                              {"xsxm", "姓名"},
                                              {"lxdh", "联系电话"},
                                              {"zdj", "总金额"},
                                              {"zyhje", "优惠金额(减免)"},
                                              {"zyhhje", "优惠后金额"},
                                              {"zysfje", "已收费金额"},
                                              {"zwsfje", "未收费金额"},
                                              {"skr", "收款人"},
                                              {"kpr", "开票人"},
                                              {"bzsm", "备注"},
                                              {"sfrq", "收费日期"}};
    return columns;
}

const QList<GridColumn> &lineColumns()
{
    // The same fields as the document list, plus sfxz first and the line's own xmmc and unit
    // amounts.
    static const QList<GridColumn> columns = {
        {"sfxz", "选择"},           {"djh", "单据号"},       {"drq", "生成日期(登记)"}, {"xqmc", "学期"},
        {"xxmc", "学校名称"},       {"njmc", "年级"},        {"bjmc", "班级"},          {"xsbh", "学生编号"},
        {"xsxm", "姓名"},           {"lxdh", "联系电话"},    {"xmmc", "收费项目名称"},  {"dj", "标准价"},
        {"yhje", "优惠金额(减免)"}, {"yhhje", "优惠后金额"}, {"ysfje", "已收费金额"},   {"wsfje", "未收费金额"},
        {"skr", "收款人"},          {"sfrq", "收费日期"},    {"kpr", "开票人"},         {"bzsm", "备注"}};
    return columns;
}

// Takes the list by value and returns the changed copy. Every change whose field matches is
// applied in turn, so a later title overrides an earlier one, and a change naming no column has no
// effect. Example: {"zdj", "", 80} keeps "总金额" and sets width 80.
QList<GridColumn> adjusted(QList<GridColumn> columns, const QList<GridColumn> &changes)
{
    for (GridColumn &column : columns) {
        for (const GridColumn &change : changes) {
            if (change.field != column.field)
                continue;
            if (!change.title.isEmpty())
                column.title = change.title;
            if (change.width > 0)
                column.width = change.width;
        }
    }
    return columns;
}

void makeEditable(ListGrid *grid)
{
    grid->setReadOnly(false);
    grid->setTitlesCentred(true);
    // Post errors are left to the poster installed by reportHeaderRefusals, which shows them
    // itself.
    grid->setPostErrorsIgnored(true);
}

void reportHeaderRefusals(Tdbhouse &data)
{
    // Only a pointer to data is captured, so the poster does not depend on the screen that
    // installed it.
    data.qyskhz->setPoster([data = &data](Dataset &list, int row) {
        try {
            feedocs::postHeader(*data, list, row);
        } catch (const UserError &e) {
            showError(e);
            // Rethrown after showing so the list still sees the post fail; exceptions that are not
            // UserError pass through without being shown here.
            throw;
        }
    });
}

void fillFilters(Tdbhouse &data, const SearchFields &fields)
{
    const QList<QPair<QComboBox *, QString>> filters = {{fields.school, QStringLiteral("学校名称")},
                                                        {fields.grade, QStringLiteral("年级名称")},
                                                        {fields.className, QStringLiteral("班级名称")},
                                                        {fields.term, QStringLiteral("学期")}};
    // Each entry starts as an empty list, so a filter whose values were not read still gets its
    // "所有" entry below.
    QList<QStringList> entries(filters.size());
    // A list that cannot be read offers "所有" alone.
    reportErrors([&] {
        for (qsizetype i = 0; i < filters.size(); ++i)
            entries[i] = feedocs::lookupList(data, filters[i].second);
    });
    for (qsizetype i = 0; i < filters.size(); ++i) {
        QComboBox *box = filters[i].first;
        box->clear();
        box->addItem(feedocs::anyEntry());
        box->addItems(entries[i]);
        box->setCurrentIndex(0);
        // The edit text is set as well as the index so that an editable box also shows "所有".
        box->setEditText(feedocs::anyEntry());
    }
}

feedocs::Search search(const SearchFields &fields)
{
    feedocs::Search search;
    search.from = fields.from->text();
    search.to = fields.to->text();
    search.school = fields.school->currentText();
    search.grade = fields.grade->currentText();
    search.className = fields.className->currentText();
    search.term = fields.term->currentText();
    // If both buttons were checked, paid would win; with neither checked the search covers all
    // documents.
    search.state = fields.paid->isChecked()     ? feedocs::PayState::Paid
                   : fields.unpaid->isChecked() ? feedocs::PayState::Unpaid
                                                : feedocs::PayState::All;
    return search;
}

QStringList totalCaptions()
{
    return {QStringLiteral("合计金额"), QStringLiteral("总优惠金额"), QStringLiteral("合计优惠后金额"),
            QStringLiteral("合计已收金额"), QStringLiteral("合计未收金额")};
}

void showTotals(const QList<QLabel *> &panels, const feedocs::Totals &totals)
{
    // The values are in the order of totalCaptions. Panels alternate caption and value, so value i
    // goes to panel 2i+1 (i = 0 gives 1, i = 4 gives 9), and the list needs at least ten panels.
    const double values[] = {totals.zdj, totals.zyhje, totals.zyhhje, totals.zysfje, totals.zwsfje};
    for (int i = 0; i < 5; ++i)
        panels[2 * i + 1]->setText(money::text(values[i]));
}

} // namespace feescreen
