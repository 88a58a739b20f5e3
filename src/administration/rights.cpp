/*
 * Reads and writes operators' rights in yhqxb, copying captions from the catalogue of top menus
 * (fcd) and their items (scd). Every write goes through forOperator, which opens one transaction
 * and hands the operator code to the write. Screen callers also pass a Dialect, so the operator's
 * userk row is first locked and compared with what the screen showed, and Changed is thrown before
 * anything is written. replaceRight deletes before it inserts, which keeps one row per operator
 * and entry. The dataset helpers open funk first, because subfunk's query takes funk's current
 * ownerename.
 */
#include "rights.h"

#include "data/dbhouse.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"
#include "platform/text/trim.h"

namespace rights {

namespace {

// Deleting before inserting inside the caller's transaction keeps at most one row per operator and
// entry; granting an entry twice leaves one row, with its caption refreshed.
void replaceRight(const QSqlDatabase &db, const QString &code, const QString &name, const QString &caption)
{
    sql::exec(db, QStringLiteral("delete from yhqxb where funcename=:fdde and loginuser= :user"),
              {{QStringLiteral(":fdde"), name}, {QStringLiteral(":user"), code}});
    sql::exec(
        db,
        QStringLiteral("insert into yhqxb(loginuser,funcename,funccname)\n"
                       " values(:t0,:t1,:t2)"),
        {{QStringLiteral(":t0"), code}, {QStringLiteral(":t1"), name}, {QStringLiteral(":t2"), sql::text(caption)}});
}

// The caption of a top menu; throws when the catalogue has no such menu.
QString menuCaption(const QSqlDatabase &db, const QString &menu)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("select ownercname from fcd where ownerename=:o"),
                            {{QStringLiteral(":o"), menu}});
    // A throw here happens before forOperator reaches commit, so nothing of the grant is
    // committed.
    if (!q.next())
        throw sql::Error(QStringLiteral("没有功能 %1").arg(menu));
    return sql::toText(q.value(0));
}

// Locks the operator's row until the transaction ends; throws Changed unless it still holds
// the name and id the screen showed.
void lockGrantee(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown)
{
    // The dialect supplies the locking table form and lock clause, so the row stays locked until
    // the transaction ends.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("select loginuser, userid from %1 where dm=:dm %2")
                                .arg(dialect.lockedTable(QStringLiteral("userk")), dialect.forUpdate()),
                            {{QStringLiteral(":dm"), shown.code}});
    // A missing row counts as changed too. For example, if the screen showed code 01 with id A1
    // and another desk has since set id B2, this throws and nothing is written.
    if (!q.next() || sql::toText(q.value(0)) != shown.name || sql::toText(q.value(1)) != shown.id)
        throw Changed(
            QStringLiteral("用户“%1”已被其他收费台修改或删除，权限没有改动！请关闭本窗口再打开，重新选择用户。")
                .arg(shown.code));
}

struct Entry {
    QString name;
    QString caption;
};

// The query is taken by value and its first two columns are read as name and caption; no rows
// gives an empty vector.
std::vector<Entry> readEntries(QSqlQuery q)
{
    std::vector<Entry> entries;
    while (q.next())
        entries.push_back({sql::toText(q.value(0)), sql::toText(q.value(1))});
    return entries;
}

} // namespace

Grantee grantee(const QSqlDatabase &db, const QString &code)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("select loginuser, userid from userk where dm=:dm"),
                            {{QStringLiteral(":dm"), code}});
    // A code with no operator gives empty name and id; lockGrantee then always throws for that
    // Grantee, because no row is found.
    if (!q.next())
        return {code, QString(), QString()};
    return {code, sql::toText(q.value(0)), sql::toText(q.value(1))};
}

bool isProtected(const QString &code)
{
    const QString trimmed = text::trim(code);
    // Only these two spellings are matched after trimming: " admin " is protected, "Admin" is not.
    return trimmed == QLatin1String("admin") || trimmed == QLatin1String("ADMIN");
}

QString trimFirstOperatorCode(const QSqlDatabase &db)
{
    // The transaction spans the read and both updates, so an operator's code and rights rows move
    // together or not at all.
    sql::Transaction transaction(db);
    QSqlQuery q = sql::exec(db, QStringLiteral("select dm from userk"));
    // Only the first row the database returns is examined (no order by); an empty userk gives an
    // empty result.
    if (!q.next())
        return QString();
    const QString code = sql::toText(q.value(0));
    // The read query is released before further statements run on the same connection.
    q.finish();
    const QString trimmed = text::trim(code);
    // A code with no outer blanks needs nothing: "01" returns at once, while " 01" becomes "01".
    if (trimmed == code)
        return QString();
    // Two operators would share a code: that is for the operator screen to settle, where
    // one of them can be given another code or deleted.
    if (!sql::scalar(db, QStringLiteral("select dm from userk where dm=:dm"), {{QStringLiteral(":dm"), trimmed}})
             .isNull())
        return QStringLiteral("用户代号“%1”去掉首尾空格后与用户“%2”的代号相同，两者都没有改动。"
                              "请在用户管理中给其中一个改用别的代号。")
            .arg(code, trimmed);
    sql::exec(db, QStringLiteral("update userk set dm=:dm where dm=:old"),
              {{QStringLiteral(":dm"), trimmed}, {QStringLiteral(":old"), code}});
    // The rights rows are renamed with the operator, so yhqxb.loginuser keeps matching userk.dm.
    sql::exec(db, QStringLiteral("update yhqxb set loginuser=:dm where loginuser=:old"),
              {{QStringLiteral(":dm"), trimmed}, {QStringLiteral(":old"), code}});
    transaction.commit();
    return QString();
}

QStringList operatorCodes(const QSqlDatabase &db)
{
    QStringList codes;
    QSqlQuery q = sql::exec(db, QStringLiteral("select loginuser,dm from userk"));
    // Only column 1 (dm) is kept, although loginuser is selected too.
    while (q.next())
        codes << sql::toText(q.value(1));
    return codes;
}

QString operatorName(const Tdbhouse &data, const QString &code)
{
    // The code becomes a literal pattern with '%' appended, so it matches as a prefix. With the
    // order by dm, code "0" matching "01" and "02" gives the name of "01"; an empty code gives the
    // name of the lowest code.
    const QString pattern = data.dialect().literalPattern(code);
    QSqlQuery q = sql::exec(data.main(),
                            QStringLiteral("select loginuser,dm from userk where dm %1 :tj escape '\\'\norder by dm")
                                .arg(data.dialect().like()),
                            {{QStringLiteral(":tj"), pattern + QLatin1Char('%')}});
    return q.next() ? sql::toText(q.value(0)) : QString();
}

void openCatalogue(Tdbhouse &data)
{
    data.funk->open(data.main(), QStringLiteral("select * from fcd order by iid"));
    showItemsOfCurrentMenu(data);
}

void showItemsOfCurrentMenu(Tdbhouse &data)
{
    // The item query is keyed on funk's current top menu, so it must be rerun after funk moves; an
    // empty funk yields the text of no row.
    data.subfunk->open(data.main(), QStringLiteral("select * from scd where ownerename=:o order by iid"),
                       {{QStringLiteral(":o"), data.funk->text(QStringLiteral("ownerename"))}});
}

void openGranted(Tdbhouse &data, const QString &code)
{
    data.yhgrant->open(data.main(), QStringLiteral("select * from yhqxb where loginuser= :tj order by iid"),
                       {{QStringLiteral(":tj"), code}});
}

namespace {

void grantMenuTo(const QSqlDatabase &db, const QString &code, const QString &menu)
{
    // The top menu's own right is written first, then each of its items in iid order, each through
    // replaceRight.
    replaceRight(db, code, menu, menuCaption(db, menu));
    const auto items = readEntries(
        sql::exec(db, QStringLiteral("select funcename, funccname from scd where ownerename=:o order by iid"),
                  {{QStringLiteral(":o"), menu}}));
    for (const Entry &item : items)
        replaceRight(db, code, item.name, item.caption);
}

void grantItemTo(const QSqlDatabase &db, const QString &code, const QString &menu, const QString &item)
{
    // The menu is granted along with the item. If the item is missing, the menu row already
    // written is never committed, because the throw skips commit.
    replaceRight(db, code, menu, menuCaption(db, menu));
    QSqlQuery q = sql::exec(db, QStringLiteral("select funccname from scd where ownerename=:o and funcename=:f"),
                            {{QStringLiteral(":o"), menu}, {QStringLiteral(":f"), item}});
    if (!q.next())
        throw sql::Error(QStringLiteral("没有功能 %1").arg(item));
    const QString caption = sql::toText(q.value(0));
    // Finished before replaceRight runs further statements on the connection.
    q.finish();
    replaceRight(db, code, item, caption);
}

void revokeAllOf(const QSqlDatabase &db, const QString &code)
{
    sql::exec(db, QStringLiteral("delete from yhqxb where loginuser=:ssw2"), {{QStringLiteral(":ssw2"), code}});
}

// Written straight under the operator's code, so no other operator is touched.
void grantAllTo(const QSqlDatabase &db, const QString &code)
{
    // The table is cleared for this code first, so plain inserts are enough: top menus in iid
    // order, then all items in iid order.
    revokeAllOf(db, code);
    auto entries = readEntries(sql::exec(db, QStringLiteral("select ownerename, ownercname from fcd order by iid")));
    const auto items = readEntries(sql::exec(db, QStringLiteral("select funcename, funccname from scd order by iid")));
    entries.insert(entries.end(), items.begin(), items.end());
    for (const Entry &entry : entries)
        sql::exec(db,
                  QStringLiteral("insert into yhqxb(loginuser,funcename,funccname)\n"
                                 " values(:t0,:t1,:t2)"),
                  {{QStringLiteral(":t0"), code},
                   {QStringLiteral(":t1"), entry.name},
                   {QStringLiteral(":t2"), sql::text(entry.caption)}});
}

// Runs write in one transaction, for the operator shown when dialect is given (its row locked
// and compared first), else for the operator stored under its code.
template <typename Write>
void forOperator(const QSqlDatabase &db, const Dialect *dialect, const Grantee &shown, Write write)
{
    sql::Transaction transaction(db);
    // Only screen callers pass a dialect; the overloads given nullptr skip the lock and comparison
    // and write under the code as given.
    if (dialect)
        lockGrantee(db, *dialect, shown);
    // The write receives shown.code, so only that operator's rows are touched.
    write(shown.code);
    transaction.commit();
}

} // namespace

void grantMenu(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown, const QString &menu)
{
    forOperator(db, &dialect, shown, [&](const QString &code) { grantMenuTo(db, code, menu); });
}

void grantItem(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown, const QString &menu,
               const QString &item)
{
    forOperator(db, &dialect, shown, [&](const QString &code) { grantItemTo(db, code, menu, item); });
}

void revokeAll(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown)
{
    forOperator(db, &dialect, shown, [&](const QString &code) { revokeAllOf(db, code); });
}

void grantAll(const QSqlDatabase &db, const Dialect &dialect, const Grantee &shown)
{
    forOperator(db, &dialect, shown, [&](const QString &code) { grantAllTo(db, code); });
}

void revoke(const QSqlDatabase &db, const QVariant &iid, const QString &code)
{
    // Exactly one row must go. Matching on loginuser as well as iid means a row that now belongs
    // to another operator is left alone, and 0 rows (already withdrawn) throws Changed.
    if (sql::affected(db, QStringLiteral("delete from yhqxb where iid=:iid and loginuser=:code"),
                      {{QStringLiteral(":iid"), iid}, {QStringLiteral(":code"), code}})
        != 1)
        throw Changed(QStringLiteral("这项权限已被其他收费台收回或改动，没有改动！请看重新列出的权限。"));
}

void grantMenu(const QSqlDatabase &db, const QString &code, const QString &menu)
{
    // Name and id stay empty because, with no dialect, they are never compared.
    forOperator(db, nullptr, {code, {}, {}}, [&](const QString &c) { grantMenuTo(db, c, menu); });
}

void grantItem(const QSqlDatabase &db, const QString &code, const QString &menu, const QString &item)
{
    forOperator(db, nullptr, {code, {}, {}}, [&](const QString &c) { grantItemTo(db, c, menu, item); });
}

void revokeAll(const QSqlDatabase &db, const QString &code)
{
    forOperator(db, nullptr, {code, {}, {}}, [&](const QString &c) { revokeAllOf(db, c); });
}

void grantAll(const QSqlDatabase &db, const QString &code)
{
    forOperator(db, nullptr, {code, {}, {}}, [&](const QString &c) { grantAllTo(db, c); });
}

} // namespace rights
