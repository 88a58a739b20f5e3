#pragma once

// The column storage behind Dataset: for the dataset's own source files only.

#include "dataset.h"

#include <QSqlDriver>
#include <QSqlResult>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

// How many threads share work over `items` rows: one below 20,000 rows, else as many as
// the machine has, at most four (and at most `most`).
inline int sharingThreads(size_t items, int most = 4)
{
    if (items < 20000)
        return 1;
    return std::clamp(int(std::thread::hardware_concurrency()), 1, std::clamp(most, 1, 4));
}

// Runs work(t) for every t below threads: t 0 on this thread, the others on threads of their
// own. Once all have ended, rethrows the first failure.
inline void runOnThreads(int threads, const std::function<void(int)> &work)
{
    std::vector<std::exception_ptr> failures(size_t(std::max(threads, 1)));
    auto run = [&](int t) {
        try {
            work(t);
        } catch (...) {
            failures[size_t(t)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(run, t);
    run(0);
    for (std::thread &w : workers)
        w.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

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

    // The same as append(QVariant(nullType)) for the column's null type, without a variant
    // where the column stores none.
    void appendNull()
    {
        if (m_kind == Kind::Variant)
            m_variants.push_back(QVariant(m_nullType));
        else
            pushDefault();
        pushNull(true);
    }
    // The same as append() for values the drivers read, without a QVariant where the
    // column already holds that type.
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
    // A whole number, a flag (0 or 1) or a date (its Julian day) of the given type.
    void appendWhole(qint64 value, int typeId = QMetaType::LongLong)
    {
        if (m_kind == Kind::Whole && m_typeId == typeId) {
            pushNull(false);
            m_wholes.push_back(value);
            return;
        }
        append(wholeVariant(value, typeId));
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
            return wholeVariant(m_wholes[row], m_typeId);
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

    static QVariant wholeVariant(qint64 value, int typeId)
    {
        switch (typeId) {
        case QMetaType::Int:
            return int(value);
        case QMetaType::Bool:
            return value != 0;
        case QMetaType::QDate:
            return QDate::fromJulianDay(value);
        default:
            return qlonglong(value);
        }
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
    // items recur): a value equal to a recent one is stored once and shared. The recent
    // values keep their hashes, so that a value met for the first time (a card number) is
    // told apart without reading the pool.
    quint32 intern(QStringView s)
    {
        const size_t n = size_t(s.size());
        if (n == 0)
            return 0;
        const quint64 hash = qHash(s);
        const auto tag = quint32(hash >> 32);
        Recent &recent = m_recent[hash & (m_recent.size() - 1)];
        if (recent.tag == tag) {
            const Span r = m_texts[recent.index];
            if (r.size == n && std::equal(s.utf16(), s.utf16() + n, m_chars.data() + r.start))
                return recent.index;
        }
        const auto added = quint32(m_texts.size());
        m_texts.push_back({quint32(m_chars.size()), quint32(n)});
        m_chars.append(reinterpret_cast<const char16_t *>(s.utf16()), n);
        recent = {added, tag};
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
    struct Recent {
        quint32 index = 0; // in m_texts
        quint32 tag = 0;   // high half of its hash
    };
    std::array<Recent, 1024> m_recent{}; // recently stored texts
};
