/*
 * The data side of packages: search over t_tchzb with its contents in t_tcmxb, composing and
 * editing packages, saving and removing. A package is written as three parts under its name: a
 * header row, one contents row per ticked item, and a price-list row of the package kind priced at
 * the sum of its items. A new package is composed from ticks stored in the shared price list
 * t_jcxmb, each guarded by iid and name. A modified package uses ticks in the local copy t_jcxmlsb
 * that fillWorkingList builds. save refuses an unnamed or empty package before any write, and
 * store does all writes in one transaction.
 */
#include "packages.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"
#include "platform/text/usererror.h"

#include <QSet>

namespace packages {

QString packageKind()
{
    return QStringLiteral("是套餐");
}

QString singleItemKind()
{
    return QStringLiteral("非套餐");
}

QString noNameMessage()
{
    return QStringLiteral("套餐名称不能为空！");
}

QString noItemMessage()
{
    return QStringLiteral("至少要选择一条记录，才能保存！");
}

void search(Tdbhouse &data, const QString &text)
{
    // A search that fails leaves both lists closed.
    data.qtchz->close();
    data.qtcmx->close();
    data.qtchz->open(
        data.main(),
        QStringLiteral("select * from t_tchzb where tcmc %1 :tcmc escape '\\' order by %2 ")
            .arg(data.dialect().like(), data.dialect().orderByPinyin(QStringLiteral("tcmc"))),
        {{QStringLiteral(":tcmc"), QStringLiteral("%") + data.dialect().typedPattern(text) + QStringLiteral("%")}});
    // The contents follow the current row of the header list just opened.
    openContents(data, data.qtchz->text(QStringLiteral("tcmc")));
}

void openContents(Tdbhouse &data, const QString &tcmc)
{
    data.qtcmx->open(data.main(), QStringLiteral("select * from t_tcmxb where tcmc= :tcmc order by iid "),
                     {{QStringLiteral(":tcmc"), sql::text(tcmc)}});
}

QList<Item> tickedItems(const Dataset &list)
{
    QList<Item> items;
    // Rows are read by index, not through the cursor. A row counts when its sfxz value converts to
    // true.
    for (int r = 0; r < list.count(); ++r) {
        if (list.value(r, QStringLiteral("sfxz")).toBool())
            items << Item{sql::toText(list.value(r, QStringLiteral("tjmc"))),
                          sql::toDouble(list.value(r, QStringLiteral("je")))};
    }
    return items;
}

double priceOf(const QList<Item> &items)
{
    // A plain double sum: ticked prices 25.5 and 30 give 55.5, with no rounding here.
    double price = 0.0;
    for (const Item &i : items)
        price += i.price;
    return price;
}

QString refusal(const Package &package)
{
    // The name is checked before the items. A package with neither gets the name message, which
    // PackageDialog::acceptable uses to focus the name field.
    if (package.name.isEmpty())
        return noNameMessage();
    if (package.items.isEmpty())
        return noItemMessage();
    return {};
}

namespace {

// %1 takes the dialect's pinyin ordering of tjmc. startComposing and fillWorkingList both use this
// statement, so they offer single items in the same order.
const QString itemsStatement = QStringLiteral("select * from t_jcxmb where lb= :lb order by %1 ");

void showTicks(Dataset *list, const QString &table)
{
    list->setCheckableFields({QStringLiteral("sfxz")});
    // Ticks in the local working list post as plain sfxz updates keyed by iid, with no name check.
    list->setPoster(rowUpdater(table, QStringLiteral("iid"), {QStringLiteral("sfxz")}));
}

// A tick of the price list is stored in the row the list showed while it is still stored:
// an item another desk saved again or deleted is not offered under its old price.
void postPriceListTick(Dataset &list, int row)
{
    const QString name = sql::toText(list.value(row, QStringLiteral("tjmc")));
    // Exactly one row must match. A replaced item has a new iid and a deleted one has none, so
    // either case matches 0 rows and is refused.
    if (sql::affected(list.database(),
                      QStringLiteral("update t_jcxmb set sfxz= :sfxz where iid= :iid and tjmc= :tjmc "),
                      {{QStringLiteral(":sfxz"), list.value(row, QStringLiteral("sfxz"))},
                       {QStringLiteral(":iid"), list.value(row, QStringLiteral("iid"))},
                       {QStringLiteral(":tjmc"), sql::text(name)}})
        != 1)
        throw InputRefused(
            QStringLiteral("收费项目“%1”已被其他收费台修改或删除，没有勾选！请关闭本窗口后重新新增套餐。").arg(name));
}

} // namespace

void startComposing(Tdbhouse &data)
{
    // Clears every tick in the shared price list, of every kind, before composing starts.
    sql::exec(data.main(), QStringLiteral("update t_jcxmb set sfxz= :t0 "), {{QStringLiteral(":t0"), false}});
    Dataset *items = data.qxzxm;
    items->setCheckableFields({QStringLiteral("sfxz")});
    // Ticks here post through postPriceListTick, which checks iid and name, because they land in
    // the shared t_jcxmb.
    items->setPoster(postPriceListTick);
    items->open(data.main(), itemsStatement.arg(data.dialect().orderByPinyin(QStringLiteral("tjmc"))),
                {{QStringLiteral(":lb"), singleItemKind()}});
}

namespace {

// When shown is given, the header row the list showed is first locked with the dialect's
// row-locking syntax. A concurrent save of the same package therefore waits for this commit, or
// finds the header gone.
void store(Tdbhouse &data, const Package &package, bool clearTicks, const std::optional<Listed> &shown)
{
    const QString &name = package.name;
    const double price = priceOf(package.items);
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    if (shown) {
        const Dialect &dialect = data.dialect();
        // No row means the header now has a new iid or was deleted, so the save writes nothing.
        if (!sql::exec(db,
                       QStringLiteral("select iid from %1 where iid= :iid and tcmc= :tcmc %2")
                           .arg(dialect.lockedTable(QStringLiteral("t_tchzb")), dialect.forUpdate()),
                       {{QStringLiteral(":iid"), shown->iid}, {QStringLiteral(":tcmc"), sql::text(shown->name)}})
                 .next())
            throw InputRefused(
                QStringLiteral("体检套餐“%1”已被其他收费台修改或删除，本次修改没有保存！请重新查询后再修改。")
                    .arg(shown->name));
    }
    // Header, contents, price-list row: the order every package write takes its locks in.
    sql::exec(db, QStringLiteral("delete from t_tchzb where tcmc= :tcmc "), {{QStringLiteral(":tcmc"), name}});
    sql::exec(db, QStringLiteral("insert into t_tchzb(tcmc,tcje,bzsm)\n values(:tcmc,:tcje,:bzsm)"),
              {{QStringLiteral(":tcmc"), name},
               {QStringLiteral(":tcje"), price},
               {QStringLiteral(":bzsm"), sql::text(package.remark)}});
    // Contents are replaced whole: the rows of this name are deleted, then one is inserted per
    // ticked item with the price the list showed.
    sql::exec(db, QStringLiteral("delete from t_tcmxb where tcmc= :tcmc "), {{QStringLiteral(":tcmc"), name}});
    for (const Item &item : package.items) {
        sql::exec(db, QStringLiteral("insert into t_tcmxb(tcmc,xmmc,dj)\n values(:tcmc,:xmmc,:dj) "),
                  {{QStringLiteral(":tcmc"), name},
                   {QStringLiteral(":xmmc"), sql::text(item.name)},
                   {QStringLiteral(":dj"), item.price}});
    }
    // No kind filter here, so a single item named like the package is replaced by the package's
    // row.
    sql::exec(db, QStringLiteral("delete from t_jcxmb where tjmc= :tjmc "), {{QStringLiteral(":tjmc"), name}});
    // The package's price-list row carries the item sum, for example 55.5 for items 25.5 and 30,
    // and it is stored unticked.
    sql::exec(db, QStringLiteral("insert into t_jcxmb(tjmc,je,bzsm,lb,sfxz)\n values(:tjmc,:je,:bzsm,:lb,:sfxz) "),
              {{QStringLiteral(":tjmc"), name},
               {QStringLiteral(":je"), price},
               {QStringLiteral(":bzsm"), sql::text(package.remark)},
               {QStringLiteral(":lb"), packageKind()},
               {QStringLiteral(":sfxz"), false}});
    if (clearTicks) {
        // Every tick in t_jcxmb is cleared, not only those of this package.
        sql::exec(db, QStringLiteral("update t_jcxmb set sfxz= :t0 "), {{QStringLiteral(":t0"), false}});
        // Read while the cleared ticks are still locked by this transaction: a tick another
        // desk posts once it commits is that desk's, not this one's.
        if (data.qxzxm->isOpen())
            data.qxzxm->requery(QStringLiteral("iid"));
    }
    transaction.commit();
}

} // namespace

bool save(Tdbhouse &data, const Package &package, bool clearTicks, const std::optional<Listed> &shown)
{
    // Returns false, writing nothing, for any package that refusal names a reason for.
    if (!refusal(package).isEmpty())
        return false;
    try {
        store(data, package, clearTicks, shown);
    } catch (const sql::Error &) {
        // Rolled back: the offered items show the stored ticks again for another try.
        if (clearTicks && data.qxzxm->isOpen())
            data.qxzxm->requery(QStringLiteral("iid"));
        // After the reread the error is rethrown, so the caller still reports it.
        throw;
    }
    return true;
}

// The contents and the package's price-list row are deleted only after the header delete matched
// exactly one row. Commit applies all three deletions together.
void remove(Tdbhouse &data, const QVariant &iid, const QString &tcmc)
{
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    // The header the list showed: a package another desk saved again or deleted has no longer
    // got it.
    if (sql::affected(db, QStringLiteral("delete from t_tchzb where iid= :iid and tcmc= :tcmc "),
                      {{QStringLiteral(":iid"), iid}, {QStringLiteral(":tcmc"), sql::text(tcmc)}})
        != 1)
        throw InputRefused(
            QStringLiteral("体检套餐“%1”已被其他收费台修改或删除，没有删除！请重新查询后再操作。").arg(tcmc));
    // Contents are deleted by name alone.
    sql::exec(db, QStringLiteral("delete from t_tcmxb where tcmc= :tcmc "),
              {{QStringLiteral(":tcmc"), sql::text(tcmc)}});
    // Only the package's own price-list row: a single item given the same name later stays.
    sql::exec(db, QStringLiteral("delete from t_jcxmb where tjmc= :tjmc and lb= :lb "),
              {{QStringLiteral(":tjmc"), sql::text(tcmc)}, {QStringLiteral(":lb"), packageKind()}});
    transaction.commit();
}

// Rebuilds the local working list for editing package tcmc. Every single item in the price list is
// copied there, ticked when the package's contents name it; for example, contents {A, C} over
// items A, B, C give the ticks true, false, true.
void fillWorkingList(Tdbhouse &data, const QString &tcmc)
{
    // Everything is read from the main database before the local file is touched.
    QSet<QString> contents;
    {
        QSqlQuery q = sql::exec(data.main(), QStringLiteral("select xmmc from t_tcmxb where tcmc= :tcmc "),
                                {{QStringLiteral(":tcmc"), sql::text(tcmc)}});
        while (q.next())
            contents.insert(sql::toText(q.value(0)));
    }
    QList<Item> items;
    {
        QSqlQuery q = sql::exec(data.main(), itemsStatement.arg(data.dialect().orderByPinyin(QStringLiteral("tjmc"))),
                                {{QStringLiteral(":lb"), singleItemKind()}});
        while (q.next())
            items << Item{sql::toText(q.value(QStringLiteral("tjmc"))), sql::toDouble(q.value(QStringLiteral("je")))};
    }
    // The dataset over t_jcxmlsb is closed before its rows are replaced; openWorkingList reopens
    // it.
    data.qxzxmbd->close();
    const QSqlDatabase local = data.local();
    sql::Transaction transaction(local);
    sql::exec(local, QStringLiteral("delete from t_jcxmlsb "));
    const QVariant noRemark(QMetaType::fromType<QString>());
    // Matching is by exact name. A contents item that is no longer a single item in the price list
    // does not appear in the working list.
    for (const Item &item : items) {
        sql::exec(local,
                  QStringLiteral("insert into t_jcxmlsb(tjmc,je,bzsm,lb,pyzjh,sfxz)\n"
                                 " values(:tjmc,:je,:bzsm,:lb,:pyzjh,:sfxz)"),
                  {{QStringLiteral(":tjmc"), sql::text(item.name)},
                   {QStringLiteral(":je"), item.price},
                   {QStringLiteral(":bzsm"), noRemark},
                   {QStringLiteral(":lb"), singleItemKind()},
                   {QStringLiteral(":pyzjh"), sql::text(QString())},
                   {QStringLiteral(":sfxz"), contents.contains(item.name)}});
    }
    transaction.commit();
}

void openWorkingList(Tdbhouse &data)
{
    // Tick handling is set on the dataset before it opens.
    showTicks(data.qxzxmbd, QStringLiteral("t_jcxmlsb"));
    data.qxzxmbd->open(data.local(), QStringLiteral("select * from t_jcxmlsb    order by iid "));
}

void clearWorkingTicks(Tdbhouse &data)
{
    // Clears the ticks of the local copy only; the shared price list is untouched. An open working
    // list is then reread.
    sql::exec(data.local(), QStringLiteral("update t_jcxmlsb set sfxz= :t0 "), {{QStringLiteral(":t0"), false}});
    if (data.qxzxmbd->isOpen())
        data.qxzxmbd->requery(QStringLiteral("iid"));
}

} // namespace packages
