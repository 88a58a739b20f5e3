// Dataset: sorting the loaded rows (numbers and dates by value, texts in pinyin order).

#include "datasetstorage.h"
#include "pinyinorder.h"

#include <numeric>

namespace {

bool isNumericType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
           || type == QMetaType::ULongLong || type == QMetaType::Float;
}

// One cell of a column whose rows mix types, prepared for sorting. Comparing two keys
// gives what comparing the cells would: nulls first, a number against the other cell's
// number, two dates as dates, anything else as texts in the database's pinyin order.
struct SortKey {
    bool null = true;
    bool numeric = false;
    bool date = false;
    double number = 0.0;
    qint64 day = 0;
    QString text;
};

std::vector<SortKey> mixedSortKeys(const std::vector<QVariant> &cells)
{
    std::vector<SortKey> keys(cells.size());
    bool anyNumeric = false;
    bool anyOther = false;
    for (size_t r = 0; r < cells.size(); ++r) {
        const QVariant &v = cells[r];
        SortKey &k = keys[r];
        if (v.isNull())
            continue;
        k.null = false;
        const int type = v.typeId();
        if (isNumericType(type)) {
            k.numeric = true;
            k.number = v.toDouble();
            anyNumeric = true;
            continue;
        }
        anyOther = true;
        k.text = v.toString();
        if (type == QMetaType::QDate) {
            k.date = true;
            k.day = v.toDate().toJulianDay();
        }
    }
    // Only a column that mixes numbers with other values compares them across kinds.
    if (anyNumeric && anyOther) {
        for (size_t r = 0; r < cells.size(); ++r) {
            SortKey &k = keys[r];
            if (k.null)
                continue;
            if (k.numeric)
                k.text = cells[r].toString();
            else
                k.number = cells[r].toDouble();
        }
    }
    return keys;
}

int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.null || b.null)
        return a.null == b.null ? 0 : (a.null ? -1 : 1);
    if (a.numeric)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.date && b.date)
        return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
    return pinyinorder::compare(a.text, b.text);
}

// The first eight bytes of a text's GB18030 codes, 0 past the end: texts whose packs
// differ compare as their packs do (card numbers share their first few characters).
quint64 leadingBytes(QStringView text)
{
    quint64 pack = 0;
    int bytes = 0;
    qsizetype i = 0;
    while (bytes < 8 && i < text.size()) {
        char32_t c = text[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        const quint32 code = pinyinorder::key(c);
        // A code is one, two or four bytes, none of them 0 after the first.
        const int length = (code & 0xFFFFFF) == 0 ? 1 : ((code & 0xFFFF) == 0 ? 2 : 4);
        for (int k = 0; k < length && bytes < 8; ++k, ++bytes)
            pack = pack << 8 | ((code >> (24 - 8 * k)) & 0xFF);
    }
    return bytes == 0 ? 0 : pack << (8 * (8 - bytes));
}

// Dense ranks (from 1) of distinct texts in the database's pinyin order.
std::vector<quint32> textRanks(const std::vector<QStringView> &texts)
{
    std::vector<std::pair<quint64, int>> order;
    order.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        order.emplace_back(leadingBytes(texts[i]), int(i));
    auto compare = [&](const std::pair<quint64, int> &x, const std::pair<quint64, int> &y) {
        if (x.first != y.first)
            return x.first < y.first ? -1 : 1;
        return pinyinorder::compare(texts[size_t(x.second)], texts[size_t(y.second)]);
    };
    std::sort(order.begin(), order.end(), [&](const auto &x, const auto &y) { return compare(x, y) < 0; });
    std::vector<quint32> ranks(texts.size(), 0);
    quint32 rank = 0;
    for (size_t n = 0; n < order.size(); ++n) {
        if (n == 0 || compare(order[n - 1], order[n]) != 0)
            ++rank;
        ranks[size_t(order[n].second)] = rank;
    }
    return ranks;
}

// Dense ranks (from 1; 0 stays for nulls) of the rows `order` lists sorted by less.
template <class Rows, class Ranks, class Less, class Equal>
void rankSorted(Rows &order, Ranks &ranks, Less less, Equal equal)
{
    std::sort(order.begin(), order.end(), less);
    quint32 rank = 0;
    for (size_t n = 0; n < order.size(); ++n) {
        if (n == 0 || !equal(order[n - 1], order[n]))
            ++rank;
        ranks[size_t(order[n])] = rank;
    }
}

} // namespace

void Dataset::dropRanks(int index) const
{
    if (index < 0) {
        m_ranks.clear();
        return;
    }
    if (size_t(index) < m_ranks.size())
        m_ranks[size_t(index)].clear();
}

const Dataset::Buffer<quint32> &Dataset::ranks(int index) const
{
    if (m_ranks.size() < m_columns.size())
        m_ranks.resize(m_columns.size());
    Buffer<quint32> &ranks = m_ranks[size_t(index)];
    const size_t n = size_t(m_rowCount);
    if (ranks.size() == n && n > 0)
        return ranks;
    ranks.assign(n, 0);
    const Column &c = *m_columns[size_t(index)];
    Buffer<int> rows;
    rows.reserve(n);
    if (c.isVariant()) {
        std::vector<QVariant> cells;
        cells.reserve(n);
        for (size_t r = 0; r < n; ++r)
            cells.push_back(c.variant(r));
        const std::vector<SortKey> keys = mixedSortKeys(cells);
        // Nulls compare below everything and take rank 1 here.
        rows.resize(n);
        std::iota(rows.begin(), rows.end(), 0);
        rankSorted(
            rows, ranks, [&](int x, int y) { return compareKeys(keys[size_t(x)], keys[size_t(y)]) < 0; },
            [&](int x, int y) { return compareKeys(keys[size_t(x)], keys[size_t(y)]) == 0; });
        return ranks;
    }
    for (size_t r = 0; r < n; ++r) {
        if (!c.isNull(r))
            rows.push_back(int(r));
    }
    if (c.isText()) {
        // Each distinct text is ranked once; rows share the rank of their stored text (a
        // year holds a million rows of a few hundred thousand stored texts).
        const size_t stored = c.storedTexts();
        QHash<QStringView, quint32> ids;
        ids.reserve(qsizetype(std::min<size_t>(stored, 1 << 20)));
        std::vector<QStringView> distinct;
        std::vector<quint32> idOfText(stored);
        for (size_t t = 0; t < stored; ++t) {
            const QStringView text = c.storedText(quint32(t));
            auto it = ids.constFind(text);
            if (it == ids.constEnd()) {
                it = ids.insert(text, quint32(distinct.size()));
                distinct.push_back(text);
            }
            idOfText[t] = it.value();
        }
        const std::vector<quint32> rankOfId = textRanks(distinct);
        for (quint32 &id : idOfText)
            id = rankOfId[id];
        for (int r : rows)
            ranks[size_t(r)] = idOfText[c.textIndex(size_t(r))];
        return ranks;
    }
    if (c.isReal()) {
        rankSorted(
            rows, ranks, [&](int x, int y) { return c.real(size_t(x)) < c.real(size_t(y)); },
            [&](int x, int y) {
                return !(c.real(size_t(x)) < c.real(size_t(y))) && !(c.real(size_t(y)) < c.real(size_t(x)));
            });
        return ranks;
    }
    if (c.typeId() == QMetaType::Bool) {
        // Booleans compare as their texts, "false" before "true".
        for (int r : rows)
            ranks[size_t(r)] = c.wholeAt(size_t(r)) ? 2 : 1;
        return ranks;
    }
    rankSorted(
        rows, ranks, [&](int x, int y) { return c.wholeAt(size_t(x)) < c.wholeAt(size_t(y)); },
        [&](int x, int y) { return c.wholeAt(size_t(x)) == c.wholeAt(size_t(y)); });
    return ranks;
}

void Dataset::sort(int column, Qt::SortOrder order)
{
    const QString f = fieldOfColumn(column);
    if (f.isEmpty())
        return;
    sortBy({{f, order}});
}

void Dataset::sortBy(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    if (m_rowCount < 2)
        return;
    if (m_pending >= 0)
        post();
    std::vector<std::pair<int, Qt::SortOrder>> indexes;
    for (const auto &k : keys) {
        const int i = fieldIndex(k.first);
        if (i >= 0)
            indexes.emplace_back(i, k.second);
    }
    if (indexes.empty())
        return;
    std::vector<std::pair<const Buffer<quint32> *, Qt::SortOrder>> columns;
    for (const auto &[i, direction] : indexes)
        columns.emplace_back(&ranks(i), direction);
    emit layoutAboutToBeChanged();
    // A stable counting sort by each key's ranks, the last key first.
    const size_t n = size_t(m_rowCount);
    Buffer<int> order;
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    Buffer<int> sorted;
    sorted.resize(n);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        const Buffer<quint32> &rank = *it->first;
        const quint32 top = *std::max_element(rank.begin(), rank.end());
        const bool descending = it->second == Qt::DescendingOrder;
        auto key = [&](int row) { return descending ? top - rank[size_t(row)] : rank[size_t(row)]; };
        std::vector<quint32> start(size_t(top) + 2, 0);
        for (int row : order)
            ++start[size_t(key(row)) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (int row : order)
            sorted[start[size_t(key(row))]++] = row;
        std::swap(order, sorted);
    }
    for (auto &c : m_columns)
        c->permute(order);
    for (auto &r : m_ranks) {
        if (r.size() != n)
            continue;
        Buffer<quint32> permuted;
        permuted.resize(n);
        for (size_t k = 0; k < n; ++k)
            permuted[k] = r[size_t(order[k])];
        r = std::move(permuted);
    }
    Buffer<int> position;
    position.resize(n);
    for (size_t k = 0; k < n; ++k)
        position[size_t(order[k])] = int(k);
    const int newCurrent = m_current >= 0 ? position[size_t(m_current)] : -1;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after << index(position[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
    if (newCurrent != m_current) {
        m_current = newCurrent;
        emit currentRowChanged(m_current);
    }
}
