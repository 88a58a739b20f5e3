#include "search.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"

namespace lookups {

void openAllItems(Tdbhouse &data)
{
    data.qdcty->open(data.main(), QStringLiteral("select * from t_jcxmb    order by %1 ")
                                      .arg(data.dialect().orderByPinyin(QStringLiteral("tjmc"))));
}

// On PostgreSQL the trigram indexes serve the plain statement as it stands; on SQLite the
// trigram table first narrows the rows to those holding the text, and the plain
// conditions then decide, so both give exactly the plain statement's rows.
Statement itemSearch(const Dialect &dialect, const QString &text)
{
    const QString like = dialect.like();
    const QString pattern = dialect.literalPattern(text);
    Statement s;
    s.params = {{QStringLiteral(":tjmc"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                {QStringLiteral(":pyzjh"), QStringLiteral("%") + pattern + QStringLiteral("%")}};
    QString narrowed;
    if (dialect.trigramSearchable(text)) {
        narrowed = QStringLiteral("iid in (%1) and ")
                       .arg(Dialect::trigramRows(QStringLiteral("t_jcxmb_search"), QStringLiteral(":search")));
        s.params.insert(QStringLiteral(":search"), Dialect::trigramPhrase(text));
    }
    s.text =
        QStringLiteral(
            "select * from t_jcxmb where %3(tjmc %1 :tjmc escape '\\' or pyzjh %1 :pyzjh escape '\\')  order by %2 ")
            .arg(like, dialect.orderByPinyin(QStringLiteral("tjmc")), narrowed);
    return s;
}

// Card numbers and serials are searched by prefix through ordinary indexes: on PostgreSQL
// as "lower(tjkh) like lower(:tjkh)", which is what ilike does and which an index on
// lower(tjkh) serves; on SQLite, a text without letters as a range. Names and phones go
// through the trigram index of each engine, or for two characters through the pairs of
// neighbouring characters. Where a search table narrows the names, the rows holding the
// text somewhere are taken as a union of index look-ups (so that, on PostgreSQL, the pairs
// are not worked out again for each row found). Either index only narrows the rows: the
// plain conditions decide, so the rows are the plain statement's.
Statement cardSearch(const Dialect &dialect, const QString &text)
{
    const QString like = dialect.like();
    const QString pattern = dialect.literalPattern(text);
    Statement s;
    s.params = {{QStringLiteral(":xm"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                {QStringLiteral(":lxdh"), QStringLiteral("%") + pattern + QStringLiteral("%")},
                {QStringLiteral(":lb"), QStringLiteral("正常")}};
    const QString names = QStringLiteral("xm %1 :xm escape '\\' or lxdh %1 :lxdh escape '\\'").arg(like);
    const QString rangeEnd = dialect.prefixRangeEnd(text);
    QString numbers;
    if (!rangeEnd.isEmpty()) {
        numbers = QStringLiteral("tjkh >= :tjkh_from and tjkh < :tjkh_to or kbh >= :kbh_from and kbh < :kbh_to");
        s.params.insert(QStringLiteral(":tjkh_from"), text);
        s.params.insert(QStringLiteral(":tjkh_to"), rangeEnd);
        s.params.insert(QStringLiteral(":kbh_from"), text);
        s.params.insert(QStringLiteral(":kbh_to"), rangeEnd);
    } else {
        numbers = dialect.likeOf(QStringLiteral("tjkh"), QStringLiteral(":tjkh")) + QStringLiteral(" or ")
                  + dialect.likeOf(QStringLiteral("kbh"), QStringLiteral(":kbh"));
        s.params.insert(QStringLiteral(":tjkh"), pattern + QStringLiteral("%"));
        s.params.insert(QStringLiteral(":kbh"), pattern + QStringLiteral("%"));
    }
    QString where = QStringLiteral("(%1 or %2)").arg(numbers, names);

    QString nameRows;
    if (dialect.trigramSearchable(text)) {
        nameRows = Dialect::trigramRows(QStringLiteral("t_fkb_search"), QStringLiteral(":search"));
        s.params.insert(QStringLiteral(":search"), Dialect::trigramPhrase(text));
    } else if (dialect.pairSearchable(text)) {
        nameRows = dialect.pairRows(QStringLiteral("t_fkb"), QStringLiteral("xm, lxdh"), QStringLiteral(":pair"));
        s.params.insert(QStringLiteral(":pair"), text);
    }
    if (!nameRows.isEmpty()) {
        QString numberRows;
        if (!rangeEnd.isEmpty()) {
            numberRows = QStringLiteral("select iid from t_fkb where tjkh >= :tjkh_from2 and tjkh < :tjkh_to2"
                                        " union all select iid from t_fkb where kbh >= :kbh_from2 and kbh < :kbh_to2");
            s.params.insert(QStringLiteral(":tjkh_from2"), text);
            s.params.insert(QStringLiteral(":tjkh_to2"), rangeEnd);
            s.params.insert(QStringLiteral(":kbh_from2"), text);
            s.params.insert(QStringLiteral(":kbh_to2"), rangeEnd);
        } else if (dialect.hasSearchTables()) {
            numberRows = Dialect::trigramRows(QStringLiteral("t_fkb_number_search"), QStringLiteral(":numbers"));
            s.params.insert(QStringLiteral(":numbers"), Dialect::trigramPhrase(text));
        } else {
            numberRows = QStringLiteral("select iid from t_fkb where %1 union all select iid from t_fkb where %2")
                             .arg(dialect.likeOf(QStringLiteral("tjkh"), QStringLiteral(":tjkh2")),
                                  dialect.likeOf(QStringLiteral("kbh"), QStringLiteral(":kbh2")));
            s.params.insert(QStringLiteral(":tjkh2"), pattern + QStringLiteral("%"));
            s.params.insert(QStringLiteral(":kbh2"), pattern + QStringLiteral("%"));
        }
        where = QStringLiteral("iid in (%1 union all %2) and %3").arg(nameRows, numberRows, where);
    }
    s.text = QStringLiteral("select * from t_fkb where %1 and lb= :lb  order by tjkh ").arg(where);
    return s;
}

void searchItems(Tdbhouse &data, const QString &text)
{
    const Statement s = itemSearch(data.dialect(), text);
    data.qdcty->open(data.main(), s.text, s.params);
}

void searchCards(Tdbhouse &data, const QString &text)
{
    const Statement s = cardSearch(data.dialect(), text);
    data.qdcty->open(data.main(), s.text, s.params);
}

Card cardAt(const Dataset &cards, int row)
{
    auto text = [&](const char *field) { return sql::toText(cards.value(row, QLatin1String(field))); };
    Card card;
    card.iid = cards.value(row, QStringLiteral("iid")).toLongLong();
    card.tjkh = text("tjkh");
    card.kbh = text("kbh");
    card.xm = text("xm");
    card.xb = text("xb");
    card.nl = text("nl");
    card.lxdh = text("lxdh");
    card.dwmc = text("dwmc");
    card.ye = sql::toDouble(cards.value(row, QStringLiteral("ye")));
    return card;
}

Item itemAt(const Dataset &items, int row)
{
    Item item;
    item.tjmc = sql::toText(items.value(row, QStringLiteral("tjmc")));
    item.je = sql::toDouble(items.value(row, QStringLiteral("je")));
    return item;
}

} // namespace lookups
