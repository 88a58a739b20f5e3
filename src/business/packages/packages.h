#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Dataset;
class Tdbhouse;

// What the package screens do to the data. A package is a header in t_tchzb, its items in
// t_tcmxb and a chargeable row of kind "是套餐" in t_jcxmb, all linked by the package name.
namespace packages {

// The kind of a package's row in the price list, and of the single items.
QString packageKind();
QString singleItemKind();

// Opens qtchz on the packages whose name contains text (wildcards act as typed), in name
// order, then qtcmx on the items of its first row.
void search(Tdbhouse &data, const QString &text);
// Opens qtcmx on the items of package tcmc, in the order they were stored.
void openContents(Tdbhouse &data, const QString &tcmc);

// One item of a package with the price it has in the list it was ticked in.
struct Item {
    QString name;
    double price = 0.0;
};

// The ticked rows (sfxz) of a list of items, first to last, with their tjmc and je.
QList<Item> tickedItems(const Dataset &list);
// The package price: the sum of its items' prices.
double priceOf(const QList<Item> &items);

struct Package {
    QString name; // stored as typed
    QString remark;
    QList<Item> items;
};

// Why a package cannot be saved; empty when it can.
QString refusal(const Package &package);
QString noNameMessage();
QString noItemMessage();

// Shows the single items of the price list in qxzxm for composing a new package, after
// clearing every tick of t_jcxmb. A toggled tick is stored in t_jcxmb when the row posts.
void startComposing(Tdbhouse &data);

// A package as the list showed it (its t_tchzb row). Every save replaces the header of a
// name, so a package another desk saved or deleted since no longer has this iid.
struct Listed {
    QVariant iid;
    QString name;
};

// Stores the package under its name in one transaction: its items and header replace the
// stored ones of that name, and every price-list row of that name (of either kind) is
// replaced by the package's row, priced at the sum of its items. With clearTicks, the
// ticks of t_jcxmb are cleared in the same transaction and the items offered in qxzxm, when
// open, are read again before it commits, so that they show this desk's (no) ticks. Nothing
// is written unless refusal() is empty. Returns false, writing nothing, when it is not.
// A package changed from the list (shown) is stored only while the header the list showed is
// still stored, locked until the commit; InputRefused is thrown, writing nothing, when not.
bool save(Tdbhouse &data, const Package &package, bool clearTicks, const std::optional<Listed> &shown = std::nullopt);

// Deletes the package shown in row iid of t_tchzb, with its items and its price-list row,
// in one transaction; throws InputRefused, deleting nothing, when that row is no longer
// stored under tcmc.
void remove(Tdbhouse &data, const QVariant &iid, const QString &tcmc);

// Refills the working list t_jcxmlsb of the local file with every single item of the price
// list, in name order, ticked where package tcmc holds an item of that name (one local
// transaction).
void fillWorkingList(Tdbhouse &data, const QString &tcmc);
// Opens qxzxmbd on the working list. A toggled tick is stored in t_jcxmlsb when the row
// posts.
void openWorkingList(Tdbhouse &data);
// Clears every tick of the working list and of qxzxmbd.
void clearWorkingTicks(Tdbhouse &data);

} // namespace packages
