// Dataset: the columns views show, titles and display texts, and the item model.

#include "datasetstorage.h"

#include "platform/text/money.h"

// Resets the whole model because both the column count and the mapping from column to field
// change. An empty list means every field is shown.
void Dataset::setVisibleFields(const QStringList &fields)
{
    beginResetModel();
    m_visible = fields;
    rebuildVisibleIndex();
    endResetModel();
}

// Caches the field index of each view column so that data() and flags() need no name lookup per
// cell. A visible name that matches no field maps to -1. This has to run again whenever m_fields
// changes, as it does at the end of a load.
void Dataset::rebuildVisibleIndex()
{
    m_visibleIndex.clear();
    for (const QString &f : visibleFields())
        m_visibleIndex.push_back(fieldIndex(f));
}

// A column outside the cache gives -1, which callers treat as a missing field.
int Dataset::visibleIndex(int column) const
{
    return column >= 0 && size_t(column) < m_visibleIndex.size() ? m_visibleIndex[size_t(column)] : -1;
}

QStringList Dataset::visibleFields() const
{
    return m_visible.isEmpty() ? m_fields : m_visible;
}

// Returns the name as it was stored, in its own case. A column out of range gives an empty string.
QString Dataset::fieldOfColumn(int column) const
{
    if (m_visible.isEmpty())
        return column >= 0 && column < m_fields.size() ? m_fields.at(column) : QString();
    return column >= 0 && column < m_visible.size() ? m_visible.at(column) : QString();
}

int Dataset::columnOfField(const QString &field) const
{
    const QStringList fields = visibleFields();
    for (int i = 0; i < fields.size(); ++i) {
        // The match ignores case, like every other field lookup.
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Dataset::setCaption(const QString &field, const QString &caption)
{
    // Lowering the key lets later lookups in any case find it. caption() falls back to the field
    // name itself.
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
    // Goes by the column's declared type rather than by each value. Right alignment and the
    // parsing of edits both depend on it.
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
    if (row < 0 || row >= count() || index < 0)
        return QString();
    const Column &column = *m_columns[size_t(index)];
    // A text column is read through its stored view, without building a variant.
    if (column.isText())
        return column.isNull(size_t(row)) ? QString() : column.text(size_t(row)).toString();
    const QVariant v = column.value(size_t(row));
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        // A date-time shows only its date.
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
    return formatNumber(d, m_formats.value(f.toLower()));
}

QString formatNumber(double d, const QString &format)
{
    if (format.startsWith(QLatin1String("0."))) {
        // For "0.00" this gives decimals = 4 - 2 = 2, so 3.14159 becomes "3.14". A format of "0."
        // gives 0 decimals.
        const int decimals = int(format.size() - 2);
        // "0.0" keeps the money text and only appends ".0" when that text has no decimal point.
        if (format == QLatin1String("0.0")) {
            QString s = money::text(d);
            return s.contains(QLatin1Char('.')) ? s : s + QStringLiteral(".0");
        }
        return QString::number(d, 'f', decimals);
    }
    // Any other format, the empty one included, gives the money text.
    return money::text(d);
}

int Dataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    // Applies the same rule as visibleFields() without copying the list.
    return parent.isValid() ? 0 : int(m_visible.isEmpty() ? m_fields.size() : m_visible.size());
}

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString f = fieldOfColumn(index.column());
    // A check-box column shows only its tick, so it returns no text for display or editing.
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
        const QVariant v = value(index.row(), visibleIndex(index.column()));
        if (v.typeId() == QMetaType::Double)
            return money::text(v.toDouble());
        return v;
    }
    case Qt::TextAlignmentRole:
        if (isNumericField(visibleIndex(index.column())))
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
    // Skips the name lookup when no column can be edited or ticked.
    if (m_checkable.isEmpty() && m_editable.isEmpty())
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
        // Text that does not parse refuses the edit and leaves the value unchanged.
        if (!money::parse(v.toString(), &d))
            return false;
        // Blank or whitespace-only input stores null; any other input stores the parsed number.
        stored = v.toString().trimmed().isEmpty() ? QVariant() : QVariant(d);
    }
    return setValue(index.row(), f, stored);
}
