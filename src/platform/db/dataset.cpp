// Dataset: opening and closing, fields and the current row, sums, editing and posting.

#include "datasetstorage.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

Dataset::Dataset(const QString &name, QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::open(const QSqlDatabase &db, const QString &statement, sql::Params params)
{
    // Map keys are unique, so a repeated name keeps its last value; the map is also what requery
    // replays.
    QVariantMap map;
    for (const sql::Param &p : params)
        map.insert(p.first, p.second);
    open(db, statement, map);
}

void Dataset::open(const QSqlDatabase &db, const QString &statement, const QVariantMap &params)
{
    close();
    QSqlQuery q = sql::prepare(db, statement);
    // Rows are read once, front to back, so the driver need not keep them.
    q.setForwardOnly(true);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(it.key(), it.value());
    beginResetModel();
    try {
        // On PostgreSQL the rows arrive while they are read: between the run and the reading
        // nothing may use the connection, so the views hear of the reset before.
        const std::shared_ptr<PostgresRows> rows = runOnPostgres(db, q);
        // When runOnPostgres returns no rows object, the query runs through sql::run and is read
        // by load.
        if (!rows)
            sql::run(q);
        // Stored only after the statement ran, so a run that fails leaves requery replaying the
        // previous statement.
        m_connection = db.connectionName();
        m_statement = statement;
        m_params = params;
        if (rows)
            loadPostgresRows(*rows);
        else
            load(q);
    } catch (...) {
        // Closed: an empty column for each field, as close() leaves them.
        m_columns.clear();
        // m_fields may still hold the previous statement's names. One empty column per name keeps
        // value() from indexing past m_columns.
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            m_columns.push_back(std::make_unique<Column>(QMetaType()));
        m_types.resize(size_t(m_fields.size()), QMetaType::UnknownType);
        m_rowCount = 0;
        rebuildVisibleIndex();
        endResetModel();
        throw;
    }
    m_open = true;
    // The first row becomes current, or -1 when nothing came back.
    m_current = m_rowCount == 0 ? -1 : 0;
    endResetModel();
    emit opened();
    emit currentRowChanged(m_current);
}

void Dataset::load(QSqlQuery &q)
{
    const QSqlRecord record = q.record();
    m_fields.clear();
    m_types.clear();
    m_columns.clear();
    dropRanks();
    m_rowCount = 0;
    for (int i = 0; i < record.count(); ++i) {
        m_fields << record.fieldName(i);
        m_types.push_back(QMetaType::Type(record.field(i).metaType().id()));
        m_columns.push_back(std::make_unique<Column>(record.field(i).metaType()));
    }
    const int n = record.count();
    // size() is -1 when the driver cannot tell, and then nothing is reserved.
    if (q.size() > 0) {
        for (auto &c : m_columns)
            c->reserve(size_t(q.size()));
    }
    // When loadSqliteRows takes the rows itself, the generic loop below is skipped.
    if (loadSqliteRows(q, n))
        return;
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            m_columns[size_t(i)]->append(q.value(i));
        ++rows;
    }
    sql::checkFetched(q);
    m_rowCount = rows;
    rebuildVisibleIndex();
}

void Dataset::requery(const QString &keyField)
{
    if (m_statement.isEmpty())
        return;
    QVariant key;
    // The key is read before reopening, because open makes the first row current again.
    if (!keyField.isEmpty())
        key = field(keyField);
    open(database(), m_statement, m_params);
    // When no row has the key any more, locate fails and the first row stays current.
    if (!keyField.isEmpty() && key.isValid())
        locate(keyField, key);
}

void Dataset::close()
{
    // A dataset whose open failed has m_open false and no rows, so it returns here too.
    if (!m_open && m_rowCount == 0)
        return;
    beginResetModel();
    // One empty column per field stays, so the column count keeps matching m_fields.
    for (auto &c : m_columns)
        c = std::make_unique<Column>(QMetaType());
    m_rowCount = 0;
    dropRanks();
    m_open = false;
    m_current = -1;
    // A pending edit is discarded, not posted.
    m_pending = -1;
    endResetModel();
    emit closed();
    emit currentRowChanged(-1);
}

int Dataset::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // With two fields of one name (for example from a join), the first one wins.
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Dataset::value(int row, int index) const
{
    // An unknown field (-1) or a row out of range gives an invalid QVariant.
    if (row < 0 || row >= count() || index < 0 || index >= m_fields.size())
        return {};
    return m_columns[size_t(index)]->value(size_t(row));
}

bool Dataset::isTextField(int index) const
{
    return index >= 0 && size_t(index) < m_columns.size() && m_columns[size_t(index)]->isText();
}

QStringView Dataset::textView(int row, int index) const
{
    if (!isTextField(index) || row < 0 || row >= count())
        return {};
    const Column &c = *m_columns[size_t(index)];
    return c.isNull(size_t(row)) ? QStringView() : c.text(size_t(row));
}

Dataset::CellKey Dataset::cellKey(int row, int index, quint64 &key) const
{
    // The key is reset first, so every outcome that carries no value leaves it at 0.
    key = 0;
    if (index < 0 || size_t(index) >= m_columns.size() || row < 0 || row >= count())
        return CellKey::Null;
    const Column &c = *m_columns[size_t(index)];
    // Columns kept as QVariant have no compact key and give Other.
    if (c.isVariant())
        return CellKey::Other;
    if (c.isNull(size_t(row)))
        return CellKey::Null;
    if (c.isText()) {
        key = c.textIndex(size_t(row));
        return CellKey::Text;
    }
    if (c.isReal()) {
        const double d = c.real(size_t(row));
        // The double's bit pattern becomes the key, so 0.0 and -0.0 get different keys.
        std::memcpy(&key, &d, sizeof key);
        return CellKey::Number;
    }
    // A column with no type, as close() leaves them, holds no values and counts as null.
    if (c.typeId() == QMetaType::UnknownType)
        return CellKey::Null;
    // Negative whole numbers wrap: -1 becomes 0xFFFFFFFFFFFFFFFF.
    key = quint64(c.wholeAt(size_t(row)));
    return CellKey::Number;
}

qsizetype Dataset::storedTextCount(int index) const
{
    if (!isTextField(index))
        return 0;
    return qsizetype(m_columns[size_t(index)]->storedTexts());
}

QVariant Dataset::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

Dataset::Row Dataset::rowValues(int row) const
{
    Row values;
    values.reserve(m_columns.size());
    // There is no range check: row must be a valid index.
    for (const auto &c : m_columns)
        values.push_back(c->value(size_t(row)));
    return values;
}

void Dataset::putRow(int row, const Row &values)
{
    for (size_t i = 0; i < m_columns.size() && i < values.size(); ++i)
        m_columns[i]->set(size_t(row), values[i]);
    // All ranks are dropped, since any column may have changed.
    dropRanks();
}

void Dataset::setCurrentRow(int row)
{
    // An out-of-range row falls back to the first row, or -1 when empty: with 3 rows,
    // setCurrentRow(7) selects row 0.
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
    // A cell matches when it equals v, or when its text equals v's text. Locating the integer 5
    // also finds a text cell "5"; null cells match only by equality.
    const QString wanted = v.toString();
    const Column &column = *m_columns[size_t(index)];
    for (int r = 0; r < count(); ++r) {
        const QVariant cell = column.value(size_t(r));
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
    // Compensated (Neumaier) summation: a year of amounts adds up to the exact total of
    // its cents instead of gathering rounding errors row by row.
    const Column &column = *m_columns[size_t(index)];
    double total = 0.0;
    double compensation = 0.0;
    // Example: adding 1e16, 1, -1e16. At the 1, t rounds back to 1e16 and the compensation takes
    // the lost 1. At -1e16, t is 0 and the compensation gains nothing, so the result is 1 where a
    // plain sum gives 0.
    for (size_t r = 0; r < size_t(m_rowCount); ++r) {
        const double x = column.number(r);
        const double t = total + x;
        if (std::fabs(total) >= std::fabs(x))
            compensation += (total - t) + x;
        else
            compensation += (x - t) + total;
        total = t;
    }
    return total + compensation;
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
    // An empty list means no field is checkable.
    return !m_checkable.isEmpty() && m_checkable.contains(field, Qt::CaseInsensitive);
}

bool Dataset::setValue(int row, const QString &f, const QVariant &v)
{
    const int index = fieldIndex(f);
    if (row < 0 || row >= count() || index < 0)
        return false;
    // Editing another row first posts the pending one; if that post throws, the new value is never
    // set.
    if (m_pending >= 0 && m_pending != row)
        post();
    // The original values are taken only at the first edit of a row, so later edits still compare
    // against the row as it was before any of them.
    if (m_pending < 0) {
        m_pending = row;
        m_pendingOriginal = rowValues(row);
    }
    m_columns[size_t(index)]->set(size_t(row), v);
    dropRanks(index);
    const int column = columnOfField(f);
    // Only a field shown as a column announces the change; columnOfField gives -1 for the others.
    if (column >= 0)
        emit dataChanged(this->index(row, column), this->index(row, column));
    return true;
}

QStringList Dataset::changedFields() const
{
    QStringList fields;
    if (m_pending < 0)
        return fields;
    const Row now = rowValues(m_pending);
    for (size_t i = 0; i < now.size() && i < m_pendingOriginal.size(); ++i) {
        // The null flags are compared too, because a null and a non-null QVariant can compare
        // equal.
        if (now[i] != m_pendingOriginal[i] || now[i].isNull() != m_pendingOriginal[i].isNull())
            fields << m_fields[int(i)];
    }
    return fields;
}

QVariant Dataset::shownValue(const QString &field) const
{
    const int i = fieldIndex(field);
    // Gives an invalid QVariant when no edit is pending.
    if (m_pending < 0 || i < 0 || size_t(i) >= m_pendingOriginal.size())
        return {};
    return m_pendingOriginal[size_t(i)];
}

void Dataset::post()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    try {
        // A beforePost handler can refuse the post by throwing, just as the poster can.
        emit beforePost(*this, row);
        if (m_poster)
            m_poster(*this, row);
    } catch (...) {
        // On any exception the row goes back to its values before the edit, the edit is dropped
        // and the exception goes on to the caller.
        putRow(row, m_pendingOriginal);
        m_pending = -1;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        throw;
    }
    // Cleared before afterPost, so its handlers see no pending edit.
    m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit afterPost(*this, row);
}

void Dataset::cancel()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    putRow(row, m_pendingOriginal);
    m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

Dataset::Poster rowUpdater(const QString &table, const QString &keyField, const QStringList &fields)
{
    QStringList sets;
    // Field names go into the text unquoted, each bound to a parameter of its own name. Table "t",
    // key "id" and fields {a, b} give "update t set a=:a, b=:b where id=:id".
    for (const QString &f : fields)
        sets << f + QStringLiteral("=:") + f;
    const QString statement =
        QStringLiteral("update %1 set %2 where %3=:%3").arg(table, sets.join(QStringLiteral(", ")), keyField);
    return [statement, keyField, fields](Dataset &d, int row) {
        QVariantMap params;
        for (const QString &f : fields)
            params.insert(QLatin1Char(':') + f, d.value(row, f));
        params.insert(QLatin1Char(':') + keyField, d.value(row, keyField));
        // Runs on the dataset's connection at each post, with the row's values as they stand after
        // the edit.
        sql::exec(d.database(), statement, params);
    };
}
