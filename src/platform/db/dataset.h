#pragma once

#include "sql.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// A named list of rows read at once from a statement, with a current row, as the screens
// share it: grids show it, pickers hand back its current row, screens read its fields.
// Field names are matched without regard to case.
class Dataset : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Dataset(const QString &name, QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    // Runs the statement and reads every row; the current row becomes the first one.
    // Throws sql::Error; the dataset is then closed.
    void open(const QSqlDatabase &db, const QString &statement, sql::Params params = {});
    void open(const QSqlDatabase &db, const QString &statement, const QVariantMap &params);
    // Runs the last statement again and keeps the current row on the record whose
    // keyField holds the same value, when given and still there.
    void requery(const QString &keyField = QString());
    void close();

    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rowCount == 0; }
    int count() const { return m_rowCount; }
    QString statement() const { return m_statement; }
    // The connection of the last open, looked up by name so that the dataset never keeps
    // a connection alive after it was closed.
    QSqlDatabase database() const { return QSqlDatabase::database(m_connection, false); }

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const; // -1 when there is no such field
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int fieldIndex) const;
    // Whether every value of the field is text (or null), and a text as a view into the
    // list, empty for null: for writers of whole lists, without a copy per cell. The view
    // lasts until the list changes.
    bool isTextField(int fieldIndex) const;
    QStringView textView(int row, int fieldIndex) const;
    // A cell as its field stores it, for writers of whole lists that keep what they made
    // of a value for the rows that repeat it. Text: key is the index of the row's stored
    // text (a field stores a text about once, see storedTextCount). Number: key is the bits
    // of the number or date. In one field equal keys of one kind mean equal values. Other:
    // the field keeps variants, no key.
    enum class CellKey { Null, Text, Number, Other };
    CellKey cellKey(int row, int fieldIndex, quint64 &key) const;
    qsizetype storedTextCount(int fieldIndex) const; // 0 unless a text field

    int currentRow() const { return m_current; } // -1 when empty
    void setCurrentRow(int row);
    // Value of a field in the current row; null when there is none.
    QVariant field(const QString &field) const;
    QString text(const QString &field) const { return sql::toText(this->field(field)); }
    double number(const QString &field) const { return sql::toDouble(this->field(field)); }
    // Makes the first row whose field equals value current; false if none does.
    bool locate(const QString &field, const QVariant &value);

    // Sum over all rows (NULL and text that is not a number count 0).
    double sum(const QString &field) const;

    // Columns that views show, in order (default: every field).
    void setVisibleFields(const QStringList &fields);
    QStringList visibleFields() const;
    QString fieldOfColumn(int column) const;
    int columnOfField(const QString &field) const;
    void setCaption(const QString &field, const QString &caption);
    QString caption(const QString &field) const;
    // Display format of a number field: "0.00" (fixed decimals) or "0.0" (at least one
    // decimal); without one numbers show as money texts.
    void setDisplayFormat(const QString &field, const QString &format);
    QString displayText(int row, const QString &field) const;
    // A number as the field's display format shows it (footer sums use it).
    QString numberText(const QString &field, double value) const;

    // Editing in place. Check-box fields show as tick boxes; editable fields take text.
    void setCheckableFields(const QStringList &fields);
    void setEditableFields(const QStringList &fields);
    bool isCheckable(const QString &field) const;
    // Changes one value in memory and marks the row as pending until post().
    bool setValue(int row, const QString &field, const QVariant &value);
    int pendingRow() const { return m_pending; } // -1 when nothing waits
    // The fields of the pending row whose values differ from when it became pending (a
    // poster writes only these, so that it keeps what another desk stored in the others).
    QStringList changedFields() const;
    // A field of the pending row as it was when the row became pending (what the list showed
    // before the typing); null when no row is pending or there is no such field.
    QVariant shownValue(const QString &field) const;
    // Stores the pending row through the poster: beforePost, poster, afterPost. The
    // in-memory values are put back if the poster throws; the error is rethrown.
    void post();
    void cancel();
    using Poster = std::function<void(Dataset &, int row)>;
    void setPoster(Poster poster) { m_poster = std::move(poster); }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Sorts on several fields at once, each ascending or descending: nulls first, numbers
    // and dates by value, texts in Chinese (pinyin) order.
    void sortBy(const QList<QPair<QString, Qt::SortOrder>> &keys);

signals:
    void currentRowChanged(int row);
    void opened();
    void closed();
    void beforePost(Dataset &dataset, int row);
    void afterPost(Dataset &dataset, int row);

private:
    // One field of every row, stored by type: numbers, whole numbers and dates in plain
    // arrays, texts in one character pool, other values (and columns whose rows mix
    // types) as variants. A million rows of a few fields fit in tens of megabytes.
    template <class T>
    class Buffer;
    class Column;
    using Row = std::vector<QVariant>;
    void load(QSqlQuery &query);
    bool loadSqliteRows(QSqlQuery &query, int columns);
    // On PostgreSQL: runs the prepared and bound query through libpq; null when it is left
    // to QSqlQuery. Throws sql::Error.
    class PostgresRows;
    std::shared_ptr<PostgresRows> runOnPostgres(const QSqlDatabase &db, QSqlQuery &query);
    void loadPostgresRows(PostgresRows &rows);
    bool isNumericField(int index) const;
    int visibleIndex(int column) const; // field index of a view column, -1 if none
    void rebuildVisibleIndex();
    Row rowValues(int row) const;
    void putRow(int row, const Row &values);
    // Ranks of a column's values in sort order (equal values share a rank), computed once
    // per column until its values change.
    const Buffer<quint32> &ranks(int index) const;
    void dropRanks(int index = -1) const;

    QString m_connection;
    QString m_statement;
    QVariantMap m_params;
    bool m_open = false;
    QStringList m_fields;
    std::vector<QMetaType::Type> m_types;
    std::vector<std::unique_ptr<Column>> m_columns;
    int m_rowCount = 0;
    int m_current = -1;
    QStringList m_visible;
    std::vector<int> m_visibleIndex;
    QHash<QString, QString> m_captions;
    QHash<QString, QString> m_formats;
    QStringList m_checkable;
    QStringList m_editable;
    int m_pending = -1;
    Row m_pendingOriginal;
    Poster m_poster;
    mutable std::vector<Buffer<quint32>> m_ranks;
};

// A number in a display format as Dataset::setDisplayFormat takes it; without one, the
// money text.
QString formatNumber(double value, const QString &format);

// A poster that writes the given fields of the pending row back with
// "update <table> set f=:f, ... where <key>=:key" on the dataset's connection.
// Table and field names come from the program, never from input.
Dataset::Poster rowUpdater(const QString &table, const QString &keyField, const QStringList &fields);
