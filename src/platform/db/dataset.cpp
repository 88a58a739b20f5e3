#include "dataset.h"

#include "platform/text/money.h"

#include <QCollator>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>
#include <optional>

Dataset::Dataset(const QString &name, QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
}

void Dataset::open(const QSqlDatabase &db, const QString &statement, sql::Params params)
{
    QVariantMap map;
    for (const sql::Param &p : params)
        map.insert(p.first, p.second);
    open(db, statement, map);
}

void Dataset::open(const QSqlDatabase &db, const QString &statement, const QVariantMap &params)
{
    close();
    QSqlQuery q = sql::exec(db, statement, params);
    m_connection = db.connectionName();
    m_statement = statement;
    m_params = params;
    beginResetModel();
    load(q);
    m_open = true;
    m_current = m_rows.empty() ? -1 : 0;
    endResetModel();
    emit opened();
    emit currentRowChanged(m_current);
}

void Dataset::load(QSqlQuery &q)
{
    const QSqlRecord record = q.record();
    m_fields.clear();
    m_types.clear();
    for (int i = 0; i < record.count(); ++i) {
        m_fields << record.fieldName(i);
        m_types.push_back(QMetaType::Type(record.field(i).metaType().id()));
    }
    const int n = record.count();
    m_rows.clear();
    while (q.next()) {
        Row row(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            row[size_t(i)] = q.value(i);
        m_rows.push_back(std::move(row));
    }
}

void Dataset::requery(const QString &keyField)
{
    if (m_statement.isEmpty())
        return;
    QVariant key;
    if (!keyField.isEmpty())
        key = field(keyField);
    open(database(), m_statement, m_params);
    if (!keyField.isEmpty() && key.isValid())
        locate(keyField, key);
}

void Dataset::close()
{
    if (!m_open && m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_open = false;
    m_current = -1;
    m_pending = -1;
    endResetModel();
    emit closed();
    emit currentRowChanged(-1);
}

int Dataset::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Dataset::value(int row, int index) const
{
    if (row < 0 || row >= count() || index < 0 || index >= m_fields.size())
        return {};
    return m_rows[size_t(row)][size_t(index)];
}

QVariant Dataset::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

void Dataset::setCurrentRow(int row)
{
    if (row < -1 || row >= count())
        row = count() > 0 ? 0 : -1;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

QVariant Dataset::field(const QString &f) const
{
    return value(m_current, f);
}

bool Dataset::locate(const QString &f, const QVariant &v)
{
    const int index = fieldIndex(f);
    if (index < 0)
        return false;
    const QString wanted = v.toString();
    for (int r = 0; r < count(); ++r) {
        const QVariant &cell = m_rows[size_t(r)][size_t(index)];
        if (cell == v || (!cell.isNull() && cell.toString() == wanted)) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

double Dataset::sum(const QString &f) const
{
    const int index = fieldIndex(f);
    if (index < 0)
        return 0.0;
    double total = 0.0;
    for (const Row &row : m_rows)
        total += sql::toDouble(row[size_t(index)]);
    return total;
}

void Dataset::setVisibleFields(const QStringList &fields)
{
    beginResetModel();
    m_visible = fields;
    endResetModel();
}

QStringList Dataset::visibleFields() const
{
    return m_visible.isEmpty() ? m_fields : m_visible;
}

QString Dataset::fieldOfColumn(int column) const
{
    const QStringList fields = visibleFields();
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

int Dataset::columnOfField(const QString &field) const
{
    const QStringList fields = visibleFields();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Dataset::setCaption(const QString &field, const QString &caption)
{
    m_captions.insert(field.toLower(), caption);
}

QString Dataset::caption(const QString &field) const
{
    return m_captions.value(field.toLower(), field);
}

void Dataset::setDisplayFormat(const QString &field, const QString &format)
{
    m_formats.insert(field.toLower(), format);
}

bool Dataset::isNumericField(int index) const
{
    if (index < 0 || size_t(index) >= m_types.size())
        return false;
    switch (m_types[size_t(index)]) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString Dataset::displayText(int row, const QString &f) const
{
    const int index = fieldIndex(f);
    const QVariant v = value(row, index);
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(f, v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        // SQLite hands a whole amount of an expression back as an integer.
        if (m_formats.contains(f.toLower()))
            return numberText(f, v.toDouble());
        return v.toString();
    default:
        return v.toString();
    }
}

QString Dataset::numberText(const QString &f, double d) const
{
    const QString format = m_formats.value(f.toLower());
    if (format.startsWith(QLatin1String("0."))) {
        const int decimals = int(format.size() - 2);
        if (format == QLatin1String("0.0")) {
            QString s = money::text(d);
            return s.contains(QLatin1Char('.')) ? s : s + QStringLiteral(".0");
        }
        return QString::number(d, 'f', decimals);
    }
    return money::text(d);
}

void Dataset::setCheckableFields(const QStringList &fields)
{
    m_checkable = fields;
}

void Dataset::setEditableFields(const QStringList &fields)
{
    m_editable = fields;
}

bool Dataset::isCheckable(const QString &field) const
{
    return m_checkable.contains(field, Qt::CaseInsensitive);
}

bool Dataset::setValue(int row, const QString &f, const QVariant &v)
{
    const int index = fieldIndex(f);
    if (row < 0 || row >= count() || index < 0)
        return false;
    if (m_pending >= 0 && m_pending != row)
        post();
    if (m_pending < 0) {
        m_pending = row;
        m_pendingOriginal = m_rows[size_t(row)];
    }
    m_rows[size_t(row)][size_t(index)] = v;
    const int column = columnOfField(f);
    if (column >= 0)
        emit dataChanged(this->index(row, column), this->index(row, column));
    return true;
}

QStringList Dataset::changedFields() const
{
    QStringList fields;
    if (m_pending < 0)
        return fields;
    const Row &now = m_rows[size_t(m_pending)];
    for (size_t i = 0; i < now.size() && i < m_pendingOriginal.size(); ++i) {
        if (now[i] != m_pendingOriginal[i] || now[i].isNull() != m_pendingOriginal[i].isNull())
            fields << m_fields[int(i)];
    }
    return fields;
}

void Dataset::post()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    try {
        emit beforePost(*this, row);
        if (m_poster)
            m_poster(*this, row);
    } catch (...) {
        m_rows[size_t(row)] = m_pendingOriginal;
        m_pending = -1;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        throw;
    }
    m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit afterPost(*this, row);
}

void Dataset::cancel()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    m_rows[size_t(row)] = m_pendingOriginal;
    m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int Dataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(visibleFields().size());
}

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString f = fieldOfColumn(index.column());
    if (isCheckable(f)) {
        if (role == Qt::CheckStateRole)
            return value(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), f);
    case Qt::EditRole: {
        const QVariant v = value(index.row(), f);
        if (v.typeId() == QMetaType::Double)
            return money::text(v.toDouble());
        return v;
    }
    case Qt::TextAlignmentRole:
        if (isNumericField(fieldIndex(f)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant Dataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    return caption(fieldOfColumn(section));
}

Qt::ItemFlags Dataset::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const QString name = fieldOfColumn(index.column());
    if (isCheckable(name))
        f |= Qt::ItemIsUserCheckable;
    if (m_editable.contains(name, Qt::CaseInsensitive))
        f |= Qt::ItemIsEditable;
    return f;
}

bool Dataset::setData(const QModelIndex &index, const QVariant &v, int role)
{
    if (!index.isValid())
        return false;
    const QString f = fieldOfColumn(index.column());
    if (role == Qt::CheckStateRole && isCheckable(f))
        return setValue(index.row(), f, v.toInt() == Qt::Checked);
    if (role != Qt::EditRole || !m_editable.contains(f, Qt::CaseInsensitive))
        return false;
    QVariant stored = v;
    if (isNumericField(fieldIndex(f))) {
        double d = 0;
        if (!money::parse(v.toString(), &d))
            return false;
        stored = v.toString().trimmed().isEmpty() ? QVariant() : QVariant(d);
    }
    return setValue(index.row(), f, stored);
}

namespace {

bool isNumericType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
           || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
}

// One cell prepared for sorting, so that a sort of many rows converts each value once.
// Comparing two keys gives what comparing the cells would: nulls first, a number
// against the other cell's number, two dates as dates, anything else as texts in
// Chinese order (pinyin), as the lists are ordered by the database.
struct SortKey {
    bool null = true;
    bool numeric = false;
    bool date = false;
    double number = 0.0;
    qint64 day = 0;
    std::optional<QCollatorSortKey> text;
};

QCollatorSortKey textKey(const QString &text)
{
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator.sortKey(text);
}

std::vector<SortKey> sortKeys(const std::vector<std::vector<QVariant>> &rows, int index)
{
    std::vector<SortKey> keys(rows.size());
    bool anyNumeric = false;
    bool anyOther = false;
    for (size_t r = 0; r < rows.size(); ++r) {
        const QVariant &v = rows[r][size_t(index)];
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
        k.text = textKey(v.toString());
        if (type == QMetaType::QDate) {
            k.date = true;
            k.day = v.toDate().toJulianDay();
        }
    }
    // Only a column that mixes numbers with other values compares them across kinds.
    if (anyNumeric && anyOther) {
        for (size_t r = 0; r < rows.size(); ++r) {
            SortKey &k = keys[r];
            if (k.null)
                continue;
            if (k.numeric)
                k.text = textKey(rows[r][size_t(index)].toString());
            else
                k.number = rows[r][size_t(index)].toDouble();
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
    return a.text->compare(*b.text);
}

} // namespace

void Dataset::sort(int column, Qt::SortOrder order)
{
    const QString f = fieldOfColumn(column);
    if (f.isEmpty())
        return;
    sortBy({{f, order}});
}

void Dataset::sortBy(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    if (m_rows.size() < 2)
        return;
    if (m_pending >= 0)
        post();
    std::vector<std::pair<std::vector<SortKey>, Qt::SortOrder>> columns;
    for (const auto &k : keys) {
        const int i = fieldIndex(k.first);
        if (i >= 0)
            columns.emplace_back(sortKeys(m_rows, i), k.second);
    }
    if (columns.empty())
        return;
    emit layoutAboutToBeChanged();
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        for (const auto &[column, direction] : columns) {
            int c = compareKeys(column[size_t(x)], column[size_t(y)]);
            if (c != 0)
                return direction == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    int newCurrent = -1;
    for (size_t n = 0; n < order.size(); ++n) {
        if (order[n] == m_current)
            newCurrent = int(n);
        sorted.push_back(std::move(m_rows[size_t(order[n])]));
    }
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    std::vector<int> position(order.size());
    for (size_t n = 0; n < order.size(); ++n)
        position[size_t(order[n])] = int(n);
    for (const QModelIndex &i : before)
        after << index(position[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
    if (newCurrent != m_current) {
        m_current = newCurrent;
        emit currentRowChanged(m_current);
    }
}

Dataset::Poster rowUpdater(const QString &table, const QString &keyField, const QStringList &fields)
{
    QStringList sets;
    for (const QString &f : fields)
        sets << f + QStringLiteral("=:") + f;
    const QString statement = QStringLiteral("update %1 set %2 where %3=:%3")
                                  .arg(table, sets.join(QStringLiteral(", ")), keyField);
    return [statement, keyField, fields](Dataset &d, int row) {
        QVariantMap params;
        for (const QString &f : fields)
            params.insert(QLatin1Char(':') + f, d.value(row, f));
        params.insert(QLatin1Char(':') + keyField, d.value(row, keyField));
        sql::exec(d.database(), statement, params);
    };
}
