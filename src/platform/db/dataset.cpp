#include "dataset.h"

#include "platform/text/money.h"

#include <QCollator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <thread>
#include <type_traits>

// A growable array of plain values. Large buffers are anonymous mappings that the kernel
// may back with 2 MB pages: a year's list writes tens of megabytes, and in a virtual
// machine the first touch of each 4 KB page costs more than reading the rows (80 MB took
// 220 ms in 4 KB pages and 5 ms in 2 MB pages here).
template <class T>
class Dataset::Buffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    Buffer(Buffer &&other) noexcept { take(other); }
    Buffer &operator=(Buffer &&other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~Buffer() { release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }

    void reserve(size_t n)
    {
        if (n > m_capacity)
            reallocate(n);
    }
    void push_back(const T &v)
    {
        if (m_size == m_capacity)
            reallocate(std::max<size_t>(16, m_capacity * 2));
        m_data[m_size++] = v;
    }
    void append(const T *values, size_t n)
    {
        if (m_size + n > m_capacity)
            reallocate(std::max(m_size + n, m_capacity * 2));
        std::memcpy(static_cast<void *>(m_data + m_size), values, n * sizeof(T));
        m_size += n;
    }
    // Grows with value-initialised (zero) elements or shrinks.
    void resize(size_t n)
    {
        reserve(n);
        if (n > m_size)
            std::memset(static_cast<void *>(m_data + m_size), 0, (n - m_size) * sizeof(T));
        m_size = n;
    }
    void assign(size_t n, const T &v)
    {
        m_size = 0;
        reserve(n);
        std::fill(m_data, m_data + n, v);
        m_size = n;
    }
    void clear() { release(); }

private:
    static constexpr size_t Huge = size_t(2) << 20;
    static constexpr size_t Mapped = size_t(1) << 20; // smaller buffers come from malloc

    void reallocate(size_t capacity)
    {
        const size_t bytes = capacity * sizeof(T);
        if (bytes < Mapped && m_mapped == 0) {
            void *p = std::realloc(static_cast<void *>(m_data), bytes);
            if (!p)
                throw std::bad_alloc();
            m_data = static_cast<T *>(p);
            m_capacity = capacity;
            return;
        }
        const size_t length = (bytes + Huge - 1) / Huge * Huge;
        // Map one huge page more and trim both ends, so the buffer starts on a 2 MB boundary.
        void *raw = mmap(nullptr, length + Huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto base = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (base + Huge - 1) / Huge * Huge;
        if (aligned > base)
            munmap(raw, aligned - base);
        if (aligned + length < base + length + Huge)
            munmap(reinterpret_cast<void *>(aligned + length), base + length + Huge - aligned - length);
        void *p = reinterpret_cast<void *>(aligned);
        madvise(p, length, MADV_HUGEPAGE); // only a hint: without huge pages it still works
        if (m_size > 0)
            std::memcpy(p, static_cast<const void *>(m_data), m_size * sizeof(T));
        release(false);
        m_data = static_cast<T *>(p);
        m_mapped = length;
        m_capacity = length / sizeof(T);
    }

    void release(bool reset = true)
    {
        if (m_mapped > 0)
            munmap(static_cast<void *>(m_data), m_mapped);
        else
            std::free(static_cast<void *>(m_data));
        m_data = nullptr;
        m_mapped = 0;
        if (reset) {
            m_size = 0;
            m_capacity = 0;
        }
    }

    void take(Buffer &other)
    {
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_mapped = 0; // length of the mapping, 0 when from malloc
};

class Dataset::Column {
public:
    explicit Column(QMetaType nullType)
        : m_nullType(nullType)
    {}

    size_t size() const { return m_rows; }
    // Rows to come, when the driver knows them: the arrays grow once.
    void reserve(size_t rows)
    {
        m_expected = rows;
        m_nulls.reserve((rows + 63) / 64);
    }
    bool isNull(size_t row) const { return (m_nulls[row / 64] >> (row % 64)) & 1; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isReal() const { return m_kind == Kind::Real; }
    bool isVariant() const { return m_kind == Kind::Variant; }
    // Type of the stored values, when all of one type.
    int typeId() const { return m_kind == Kind::Variant || m_kind == Kind::Empty ? QMetaType::UnknownType : m_typeId; }

    void append(const QVariant &v)
    {
        if (v.isNull()) {
            if (m_kind == Kind::Variant)
                m_variants.push_back(v);
            else
                pushDefault();
            pushNull(true);
            return;
        }
        if (m_kind == Kind::Empty)
            start(v.typeId());
        if (m_kind != Kind::Variant && !fits(v))
            toVariants();
        pushNull(false);
        switch (m_kind) {
        case Kind::Real:
            m_reals.push_back(v.toDouble());
            break;
        case Kind::Whole:
            m_wholes.push_back(whole(v));
            break;
        case Kind::Text:
            m_textOfRow.push_back(intern(*static_cast<const QString *>(v.constData())));
            break;
        default:
            m_variants.push_back(v);
            break;
        }
    }

    // The same as append() for values of the types the SQLite driver reads, without a
    // QVariant where the column already holds that type.
    void appendText(QStringView s)
    {
        if (m_kind == Kind::Text && m_typeId == QMetaType::QString
            && m_chars.size() + size_t(s.size()) <= std::numeric_limits<quint32>::max()) {
            pushNull(false);
            m_textOfRow.push_back(intern(s));
            return;
        }
        append(QVariant(s.toString()));
    }
    void appendWhole(qint64 value)
    {
        if (m_kind == Kind::Whole && m_typeId == QMetaType::LongLong) {
            pushNull(false);
            m_wholes.push_back(value);
            return;
        }
        append(QVariant(qlonglong(value)));
    }
    void appendReal(double value)
    {
        if (m_kind == Kind::Real && m_typeId == QMetaType::Double) {
            pushNull(false);
            m_reals.push_back(value);
            return;
        }
        append(QVariant(value));
    }

    void set(size_t row, const QVariant &v)
    {
        if (v.isNull() && m_kind != Kind::Variant) {
            setNull(row, true);
            return;
        }
        if (m_kind == Kind::Empty)
            start(v.typeId());
        if (m_kind != Kind::Variant && !fits(v))
            toVariants();
        setNull(row, v.isNull());
        switch (m_kind) {
        case Kind::Real:
            m_reals[row] = v.toDouble();
            break;
        case Kind::Whole:
            m_wholes[row] = whole(v);
            break;
        case Kind::Text:
            m_textOfRow[row] = intern(v.toString());
            break;
        default:
            m_variants[row] = v;
            break;
        }
    }

    QVariant value(size_t row) const
    {
        if (m_kind == Kind::Variant)
            return m_variants[row];
        if (isNull(row))
            return QVariant(m_nullType);
        switch (m_kind) {
        case Kind::Real:
            return m_reals[row];
        case Kind::Whole:
            switch (m_typeId) {
            case QMetaType::Int:
                return int(m_wholes[row]);
            case QMetaType::Bool:
                return m_wholes[row] != 0;
            case QMetaType::QDate:
                return QDate::fromJulianDay(m_wholes[row]);
            default:
                return qlonglong(m_wholes[row]);
            }
        case Kind::Text:
            return text(row).toString();
        default:
            return {};
        }
    }

    QStringView text(size_t row) const { return storedText(m_textOfRow[row]); }

    // The texts a text column stores, each once or a few times: rows hold indexes into them.
    size_t storedTexts() const { return m_texts.size(); }
    quint32 textIndex(size_t row) const { return m_textOfRow[row]; }
    QStringView storedText(quint32 index) const
    {
        const Span s = m_texts[index];
        if (s.size == 0)
            return QStringView(u"");
        return QStringView(m_chars.data() + s.start, qsizetype(s.size));
    }

    double number(size_t row) const
    {
        switch (m_kind) {
        case Kind::Real:
            return isNull(row) ? 0.0 : m_reals[row];
        case Kind::Whole:
            return isNull(row) || m_typeId == QMetaType::QDate ? 0.0 : double(m_wholes[row]);
        case Kind::Empty:
            return 0.0;
        default:
            return sql::toDouble(value(row));
        }
    }

    double real(size_t row) const { return m_reals[row]; }
    qint64 wholeAt(size_t row) const { return m_wholes[row]; }
    const QVariant &variant(size_t row) const { return m_variants[row]; }

    // new row n = old row order[n]
    void permute(const Buffer<int> &order)
    {
        permuteBuffer(m_reals, order);
        permuteBuffer(m_wholes, order);
        permuteBuffer(m_textOfRow, order);
        if (!m_variants.empty()) {
            std::vector<QVariant> out;
            out.reserve(m_variants.size());
            for (int from : order)
                out.push_back(std::move(m_variants[size_t(from)]));
            m_variants = std::move(out);
        }
        Buffer<quint64> nulls;
        nulls.resize(m_nulls.size());
        for (size_t n = 0; n < order.size(); ++n) {
            if (isNull(size_t(order[n])))
                nulls[n / 64] |= quint64(1) << (n % 64);
        }
        m_nulls = std::move(nulls);
    }

private:
    enum class Kind { Empty, Real, Whole, Text, Variant };
    struct Span {
        quint32 start = 0;
        quint32 size = 0;
    };

    template <class T>
    static void permuteBuffer(Buffer<T> &v, const Buffer<int> &order)
    {
        if (v.empty())
            return;
        Buffer<T> out;
        out.resize(v.size());
        for (size_t n = 0; n < order.size(); ++n)
            out[n] = v[size_t(order[n])];
        v = std::move(out);
    }

    void pushNull(bool null)
    {
        if (m_rows % 64 == 0)
            m_nulls.push_back(0);
        if (null)
            m_nulls[m_rows / 64] |= quint64(1) << (m_rows % 64);
        ++m_rows;
    }

    void setNull(size_t row, bool null)
    {
        const quint64 bit = quint64(1) << (row % 64);
        if (null)
            m_nulls[row / 64] |= bit;
        else
            m_nulls[row / 64] &= ~bit;
    }

    void start(int typeId)
    {
        m_typeId = typeId;
        switch (typeId) {
        case QMetaType::Double:
            m_kind = Kind::Real;
            m_reals.reserve(m_expected);
            m_reals.resize(size());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
        case QMetaType::QDate:
            m_kind = Kind::Whole;
            m_wholes.reserve(m_expected);
            m_wholes.resize(size());
            break;
        case QMetaType::QString:
            m_kind = Kind::Text;
            m_texts.push_back({}); // index 0: the empty text, also held by nulls
            m_textOfRow.reserve(m_expected);
            m_textOfRow.resize(size());
            break;
        default:
            toVariants();
            break;
        }
    }

    bool fits(const QVariant &v) const
    {
        if (v.typeId() != m_typeId)
            return false;
        // The pool addresses four thousand million characters; more go to variants.
        return m_kind != Kind::Text
               || m_chars.size() + size_t(static_cast<const QString *>(v.constData())->size())
                      <= std::numeric_limits<quint32>::max();
    }

    static qint64 whole(const QVariant &v)
    {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toJulianDay();
        return v.toLongLong();
    }

    void pushDefault()
    {
        switch (m_kind) {
        case Kind::Real:
            m_reals.push_back(0.0);
            break;
        case Kind::Whole:
            m_wholes.push_back(0);
            break;
        case Kind::Text:
            m_textOfRow.push_back(0);
            break;
        default:
            break;
        }
    }

    // Texts repeat down a list (a sheet's lines share its date, card and holder; units and
    // items recur): a value equal to a recent one is stored once and shared.
    quint32 intern(QStringView s)
    {
        const size_t n = size_t(s.size());
        if (n == 0)
            return 0;
        const size_t slot = qHash(s) & (m_recent.size() - 1);
        const quint32 recent = m_recent[slot];
        const Span r = m_texts[recent];
        if (r.size == n && std::equal(s.utf16(), s.utf16() + n, m_chars.data() + r.start))
            return recent;
        const auto added = quint32(m_texts.size());
        m_texts.push_back({quint32(m_chars.size()), quint32(n)});
        m_chars.append(reinterpret_cast<const char16_t *>(s.utf16()), n);
        m_recent[slot] = added;
        return added;
    }

    void toVariants()
    {
        if (m_kind == Kind::Variant)
            return;
        std::vector<QVariant> variants;
        variants.reserve(size());
        const Kind old = m_kind;
        for (size_t r = 0; r < size(); ++r)
            variants.push_back(old == Kind::Empty ? QVariant(m_nullType) : value(r));
        m_kind = Kind::Variant;
        m_variants = std::move(variants);
        m_reals.clear();
        m_wholes.clear();
        m_textOfRow.clear();
        m_texts.clear();
        m_chars.clear();
    }

    QMetaType m_nullType;
    size_t m_expected = 0;
    Kind m_kind = Kind::Empty;
    int m_typeId = QMetaType::UnknownType;
    size_t m_rows = 0;
    Buffer<quint64> m_nulls; // a bit per row
    Buffer<double> m_reals;
    Buffer<qint64> m_wholes;
    Buffer<quint32> m_textOfRow;
    Buffer<Span> m_texts;
    Buffer<char16_t> m_chars;
    std::vector<QVariant> m_variants;
    std::array<quint32, 1024> m_recent{}; // indexes of recently stored texts
};

Dataset::Dataset(const QString &name, QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
}

Dataset::~Dataset() = default;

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
    try {
        load(q);
    } catch (...) {
        m_columns.clear();
        m_rowCount = 0;
        rebuildVisibleIndex();
        endResetModel();
        throw;
    }
    m_open = true;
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
    if (q.size() > 0) {
        for (auto &c : m_columns)
            c->reserve(size_t(q.size()));
    }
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

// On SQLite the rows are read from the driver's statement itself, which stands on the
// first row once the query has run (the driver steps it to learn whether there is one),
// with the values QSqlQuery::value() would give: whole numbers as qlonglong, numbers as
// double (the precision policy of sql::query()), texts, blobs and nulls. Reading through
// value() costs a variant and a string per cell.
bool Dataset::loadSqliteRows(QSqlQuery &q, int columns)
{
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::SQLite || !q.result()
        || q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return false;
    const QVariant handle = q.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    // A statement that is not standing on a row (none came back, and the driver reset
    // it) is left to QSqlQuery.
    if (!stmt || sqlite3_column_count(stmt) != columns || !sqlite3_stmt_busy(stmt))
        return false;
    int rows = 0;
    int status = SQLITE_ROW;
    for (; status == SQLITE_ROW; status = sqlite3_step(stmt)) {
        for (int i = 0; i < columns; ++i) {
            Column &c = *m_columns[size_t(i)];
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                c.appendWhole(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                c.appendReal(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_NULL:
                c.append(QVariant(QMetaType::fromType<QString>()));
                break;
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, i));
                c.append(QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, i))));
                break;
            }
            default: {
                const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(stmt, i));
                c.appendText(QStringView(text, sqlite3_column_bytes16(stmt, i) / qsizetype(sizeof(char16_t))));
                break;
            }
            }
        }
        ++rows;
    }
    if (status != SQLITE_DONE) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        sqlite3_reset(stmt);
        throw sql::Error(reason);
    }
    sqlite3_reset(stmt);
    m_rowCount = rows;
    rebuildVisibleIndex();
    return true;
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
    if (!m_open && m_rowCount == 0)
        return;
    beginResetModel();
    for (auto &c : m_columns)
        c = std::make_unique<Column>(QMetaType());
    m_rowCount = 0;
    dropRanks();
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
    key = 0;
    if (index < 0 || size_t(index) >= m_columns.size() || row < 0 || row >= count())
        return CellKey::Null;
    const Column &c = *m_columns[size_t(index)];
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
        std::memcpy(&key, &d, sizeof key);
        return CellKey::Number;
    }
    if (c.typeId() == QMetaType::UnknownType)
        return CellKey::Null;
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
    for (const auto &c : m_columns)
        values.push_back(c->value(size_t(row)));
    return values;
}

void Dataset::putRow(int row, const Row &values)
{
    for (size_t i = 0; i < m_columns.size() && i < values.size(); ++i)
        m_columns[i]->set(size_t(row), values[i]);
    dropRanks();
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

void Dataset::setVisibleFields(const QStringList &fields)
{
    beginResetModel();
    m_visible = fields;
    rebuildVisibleIndex();
    endResetModel();
}

void Dataset::rebuildVisibleIndex()
{
    m_visibleIndex.clear();
    for (const QString &f : visibleFields())
        m_visibleIndex.push_back(fieldIndex(f));
}

int Dataset::visibleIndex(int column) const
{
    return column >= 0 && size_t(column) < m_visibleIndex.size() ? m_visibleIndex[size_t(column)] : -1;
}

QStringList Dataset::visibleFields() const
{
    return m_visible.isEmpty() ? m_fields : m_visible;
}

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
    if (row < 0 || row >= count() || index < 0)
        return QString();
    const Column &column = *m_columns[size_t(index)];
    if (column.isText())
        return column.isNull(size_t(row)) ? QString() : column.text(size_t(row)).toString();
    const QVariant v = column.value(size_t(row));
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
    return !m_checkable.isEmpty() && m_checkable.contains(field, Qt::CaseInsensitive);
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
        m_pendingOriginal = rowValues(row);
    }
    m_columns[size_t(index)]->set(size_t(row), v);
    dropRanks(index);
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
    const Row now = rowValues(m_pending);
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
        putRow(row, m_pendingOriginal);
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
    putRow(row, m_pendingOriginal);
    m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int Dataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.isEmpty() ? m_fields.size() : m_visible.size());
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
        if (!money::parse(v.toString(), &d))
            return false;
        stored = v.toString().trimmed().isEmpty() ? QVariant() : QVariant(d);
    }
    return setValue(index.row(), f, stored);
}

namespace {

bool isNumericType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
           || type == QMetaType::ULongLong || type == QMetaType::Float;
}

const QCollator &chineseCollator()
{
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator;
}

// One cell of a column whose rows mix types, prepared for sorting. Comparing two keys
// gives what comparing the cells would: nulls first, a number against the other cell's
// number, two dates as dates, anything else as texts in Chinese order (pinyin), as the
// lists are ordered by the database.
struct SortKey {
    bool null = true;
    bool numeric = false;
    bool date = false;
    double number = 0.0;
    qint64 day = 0;
    std::optional<QCollatorSortKey> text;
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
        k.text = chineseCollator().sortKey(v.toString());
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
                k.text = chineseCollator().sortKey(cells[r].toString());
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
    return a.text->compare(*b.text);
}

// The collation keys of many texts, shared out among a few threads when there are many:
// each thread has its own collator.
std::vector<std::optional<QCollatorSortKey>> collationKeys(const std::vector<QStringView> &texts)
{
    std::vector<std::optional<QCollatorSortKey>> keys(texts.size());
    auto compute = [&](size_t from, size_t to) {
        const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        for (size_t i = from; i < to; ++i)
            keys[i].emplace(collator.sortKey(texts[i].toString()));
    };
    const size_t threads = texts.size() < 20000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> workers;
    const size_t share = (texts.size() + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(compute, std::min(texts.size(), t * share), std::min(texts.size(), (t + 1) * share));
    compute(0, std::min(texts.size(), share));
    for (std::thread &w : workers)
        w.join();
    return keys;
}

bool isPlainAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    });
}

// Two texts of ASCII letters and digits in the collator's order, without it (card numbers
// are such texts, a year holds hundreds of thousands): digits before letters, a letter
// whatever its case, the shorter first when one begins the other; texts equal but for case
// by the first letter whose case differs, small before capital.
int comparePlainAscii(QStringView a, QStringView b)
{
    auto weight = [](char16_t u) { return u <= u'9' ? int(u - u'0') : 10 + int((u | 0x20) - u'a'); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = weight(a[i].unicode());
        const int y = weight(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const bool upperA = a[i].unicode() <= u'Z';
        const bool upperB = b[i].unicode() <= u'Z';
        if (upperA != upperB)
            return upperA ? 1 : -1;
    }
    return 0;
}

// The first ten characters of a text of ASCII letters and digits, six bits each: their
// weights as comparePlainAscii orders them, 0 past the end. Texts whose numbers differ
// compare as their numbers do.
quint64 plainPrefix(QStringView text)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        quint64 weight = 0;
        if (i < text.size()) {
            const char16_t u = text[i].unicode();
            weight = 1 + (u <= u'9' ? quint64(u - u'0') : 10 + quint64((u | 0x20) - u'a'));
        }
        key = key << 6 | weight;
    }
    return key;
}

// Dense ranks (from 1) of distinct texts in Chinese (pinyin) order. Texts of ASCII letters
// and digits are ordered without the collator, the others by collation keys computed once
// each; the two orders are then merged with the collator.
std::vector<quint32> textRanks(const std::vector<QStringView> &texts)
{
    std::vector<int> plain;
    std::vector<int> other;
    std::vector<int> keyOf(texts.size(), -1);
    std::vector<QStringView> otherTexts;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (isPlainAscii(texts[i])) {
            plain.push_back(int(i));
        } else {
            keyOf[i] = int(other.size());
            other.push_back(int(i));
            otherTexts.push_back(texts[i]);
        }
    }
    const std::vector<std::optional<QCollatorSortKey>> keys = collationKeys(otherTexts);
    const QCollator &collator = chineseCollator();
    auto compare = [&](int x, int y) {
        const int kx = keyOf[size_t(x)];
        const int ky = keyOf[size_t(y)];
        if (kx < 0 && ky < 0)
            return comparePlainAscii(texts[size_t(x)], texts[size_t(y)]);
        if (kx >= 0 && ky >= 0)
            return keys[size_t(kx)]->compare(*keys[size_t(ky)]);
        return collator.compare(texts[size_t(x)], texts[size_t(y)]);
    };
    // The first ten letters or digits packed into a number order most plain texts at once.
    std::vector<std::pair<quint64, int>> prefixed;
    prefixed.reserve(plain.size());
    for (int id : plain)
        prefixed.emplace_back(plainPrefix(texts[size_t(id)]), id);
    std::sort(prefixed.begin(), prefixed.end(), [&](const auto &x, const auto &y) {
        if (x.first != y.first)
            return x.first < y.first;
        return comparePlainAscii(texts[size_t(x.second)], texts[size_t(y.second)]) < 0;
    });
    for (size_t k = 0; k < plain.size(); ++k)
        plain[k] = prefixed[k].second;
    std::sort(other.begin(), other.end(), [&](int x, int y) { return compare(x, y) < 0; });
    std::vector<quint32> ranks(texts.size(), 0);
    size_t i = 0;
    size_t j = 0;
    quint32 rank = 0;
    int last = -1;
    while (i < plain.size() || j < other.size()) {
        int next;
        if (j == other.size())
            next = plain[i++];
        else if (i == plain.size())
            next = other[j++];
        else if (compare(plain[i], other[j]) <= 0)
            next = plain[i++];
        else
            next = other[j++];
        if (last < 0 || compare(last, next) != 0)
            ++rank;
        ranks[size_t(next)] = rank;
        last = next;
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

Dataset::Poster rowUpdater(const QString &table, const QString &keyField, const QStringList &fields)
{
    QStringList sets;
    for (const QString &f : fields)
        sets << f + QStringLiteral("=:") + f;
    const QString statement =
        QStringLiteral("update %1 set %2 where %3=:%3").arg(table, sets.join(QStringLiteral(", ")), keyField);
    return [statement, keyField, fields](Dataset &d, int row) {
        QVariantMap params;
        for (const QString &f : fields)
            params.insert(QLatin1Char(':') + f, d.value(row, f));
        params.insert(QLatin1Char(':') + keyField, d.value(row, keyField));
        sql::exec(d.database(), statement, params);
    };
}
