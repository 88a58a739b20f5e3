/*
 * The data side of the price list's single items: search, save from the edit dialog, delete and
 * import. Every store goes through replaceItem, which deletes all rows of a name before inserting
 * one, so the name acts as the key and each save gives the row a new iid. saveItem and deleteItem
 * compare that iid together with the name to notice a row another desk changed since it was
 * listed.
 */
#include "items.h"

#include "screens/fieldvalue.h"

#include "data/dbhouse.h"
#include "common/pinyin.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "platform/text/usererror.h"

namespace items {

namespace {

// Removes every row of the name, of either kind, and inserts the single item.
void replaceItem(const QSqlDatabase &db, const QString &name, const QString &mnemonic, double price)
{
    // No kind filter here, so a package of the same name is deleted too.
    sql::exec(db, QStringLiteral("delete from t_jcxmb where tjmc= :tjmc "), {{":tjmc", name}});
    sql::exec(db, QStringLiteral("insert into t_jcxmb(tjmc,pyzjh,je,lb) values(:tjmc,:pyzjh,:je,:lb)"),
              {{":tjmc", name}, {":pyzjh", sql::text(mnemonic)}, {":je", price}, {":lb", SingleItem}});
}

} // namespace

void query(Tdbhouse &data, const QString &search)
{
    const QString like = data.dialect().like();
    // The search text is wrapped in %, so it matches anywhere in the name or the mnemonic.
    // Backslash is the escape character of both LIKE tests.
    const QString contains = QLatin1Char('%') + data.dialect().typedPattern(search) + QLatin1Char('%');
    data.qsfxmcx->open(data.main(),
                       QStringLiteral("select * from t_jcxmb where (tjmc %1 :tjmc escape '\\'"
                                      " or pyzjh %1 :pyzjh escape '\\') and lb= :lb \n"
                                      " order by %2 ")
                           .arg(like, data.dialect().orderByPinyin(QStringLiteral("tjmc"))),
                       {{":tjmc", contains}, {":pyzjh", contains}, {":lb", SingleItem}});
}

SaveResult saveItem(const QSqlDatabase &db, const QString &name, const QString &mnemonic, const QString &priceText,
                    const std::optional<Listed> &shown)
{
    if (name.isEmpty())
        return {QStringLiteral("收费项目不能为空！")};
    if (priceText.isEmpty())
        return {QStringLiteral("单价不能为空！")};
    // A non-numeric price throws here, before the transaction opens, so nothing is written.
    const double price = fieldvalue::amount(priceText);

    // The transaction spans the stale-row check, the count and the replace. Commit is reached only
    // when every step succeeded.
    sql::Transaction transaction(db);
    // Locks the row shown; a desk that saves or deletes it meanwhile has given it up.
    if (shown
        && sql::affected(db, QStringLiteral("update t_jcxmb set tjmc=tjmc where iid= :iid and tjmc= :tjmc "),
                         {{":iid", shown->iid}, {":tjmc", shown->name}})
               != 1)
        throw InputRefused(
            QStringLiteral("收费项目“%1”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。")
                .arg(shown->name));
    // Counted before replaceItem deletes the rows. A name stored twice gives 2 and the result says
    // replaced; a new name gives 0, so replaced is false.
    const double found = sql::number(db, QStringLiteral("select count(*) as expr1001 from t_jcxmb where tjmc= :tjmc  "),
                                     {{":tjmc", name}});
    replaceItem(db, name, mnemonic, price);
    transaction.commit();
    SaveResult result;
    result.replaced = found > 0;
    return result;
}

void deleteItem(const QSqlDatabase &db, const Listed &shown)
{
    if (sql::affected(db, QStringLiteral("delete from t_jcxmb where iid= :iid and tjmc= :tjmc "),
                      {{":iid", shown.iid}, {":tjmc", shown.name}})
        != 1)
        throw InputRefused(
            QStringLiteral("收费项目“%1”已被其他收费台修改或删除，没有删除！请重新查询后再操作。").arg(shown.name));
}

void deleteAllSingleItems(const QSqlDatabase &db)
{
    sql::exec(db, QStringLiteral("delete from t_jcxmb where lb= :lb "), {{":lb", SingleItem}});
}

double importedPrice(const QString &cell)
{
    double price = 0.0;
    // An empty cell and text that money::parse rejects both give 0; for example "abc" stores the
    // price 0.
    if (cell.isEmpty() || !money::parse(cell, &price))
        return 0.0;
    return price;
}

void importItemRow(const QSqlDatabase &db, const workbookimport::Row &row)
{
    const QString name = row.cell(0);
    // A number cell's price is its number, whatever its format shows ("¥25.00").
    const std::optional<double> price = row.number(1);
    // A number cell's value wins; only a text cell goes through importedPrice. The mnemonic is
    // always generated from the name and never read from the workbook.
    replaceItem(db, name, PinyinInitials(name), price ? *price : importedPrice(row.cell(1)));
}

} // namespace items
