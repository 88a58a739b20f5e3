#pragma once

#include "gridfind.h"

#include "platform/db/dataset.h"
#include "platform/desktop/errors.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTableView>

class GridFindDialog;
class GridFooter;

// One column of a list: the field it shows, its title, and its width in pixels (0: as wide
// as its title and first rows).
struct GridColumn {
    QString field;
    QString title;
    int width = 0;
};

// The list grid of every screen: a table view over a Dataset with row numbers,
// whole-row selection, read-only lists, local sort on a title click, an optional footer
// row with texts and sums over all rows, tick-box columns and the find dialog (Ctrl+F,
// F3 finds the next match).
//
// The grid and its dataset keep one current row. A changed tick box or typed value
// stays pending in the dataset until the row is posted: at the next click in the list,
// when the current row moves, or when the grid loses the focus. A failed post is shown
// with desktop::error (unless post errors are ignored) and the row's values are put back.
class ListGrid : public QTableView {
    Q_OBJECT
public:
    explicit ListGrid(QWidget *parent = nullptr);
    ~ListGrid() override;

    // Shows the dataset (not owned); nullptr shows nothing.
    void setDataset(Dataset *dataset);
    // Shows the dataset with these columns in this order: how every list sets up its
    // columns. Fields and titles are the dataset's (its views share them), widths the grid's.
    void setColumns(Dataset *dataset, const QList<GridColumn> &columns);
    Dataset *dataset() const { return m_dataset; }

    // Read-only lists (the default) take no typing and no tick-box clicks.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Whole-row selection (the default) or a single focused cell.
    void setRowSelect(bool wholeRow);
    bool rowSelect() const;
    // The row-number column at the left (shown by default).
    void setRowNumbers(bool shown);
    bool rowNumbers() const;
    void setTitlesCentred(bool centred);
    bool titlesCentred() const;

    // A click on a title sorts the loaded rows by that column (on by default); clicking
    // the same title again reverses the order. With multiSort, Ctrl+click adds the
    // column to the sort keys (or reverses it there).
    void setTitleSort(bool enabled) { m_titleSort = enabled; }
    bool titleSort() const { return m_titleSort; }
    void setMultiSort(bool enabled) { m_multiSort = enabled; }
    bool multiSort() const { return m_multiSort; }
    using SortKeys = QList<QPair<QString, Qt::SortOrder>>;
    SortKeys sortKeys() const { return m_sortKeys; }
    // What a click on the title of a column does; add: Ctrl held with multiSort.
    void sortByTitle(int column, bool add = false);

    // Width of a field's column in pixels; other columns fit their titles and first rows.
    void setFieldWidth(const QString &field, int width);
    void setFieldHidden(const QString &field, bool hidden);

    // Display format of a number field in this grid ("0.0", "0.00": see
    // Dataset::setDisplayFormat), before the dataset's own; an empty one drops it. Other
    // views of the dataset keep showing its own format.
    void setDisplayFormat(const QString &field, const QString &format);
    // A cell, and a number of a field, as this grid shows them (exports and footers too).
    QString displayText(int row, const QString &field) const;
    QString numberText(const QString &field, double value) const;
    bool hasDisplayFormats() const { return !m_formats.isEmpty(); }

    // The footer row: a text or the sum over all rows under chosen fields.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    void setFooterText(const QString &field, const QString &text);
    void setFooterSum(const QString &field);
    // Switches the footer sums off (blank) and on (computed again), around a re-query.
    void setSumsActive(bool active);
    bool sumsActive() const { return m_sumsActive; }
    // What the footer shows under a field (empty when nothing).
    QString footerText(const QString &field) const;
    int footerHeight() const;

    // Stores the dataset's pending row. Returns false when the post failed (the error
    // was shown unless post errors are ignored; the row's values are back). The error is shown
    // as the error reporter shows it (showError): in its own box, and a refusal sends the focus
    // to its field: the widget setPostFields gives for its key, else this grid for a field of
    // its dataset (a grid on an MDI screen has the main window as its window, so no widget is
    // looked up by objectName there).
    bool postPending();
    void setPostFields(const FieldWidgets &fields) { m_postFields = fields; }
    void setPostErrorsIgnored(bool ignored) { m_postErrorsIgnored = ignored; }
    bool postErrorsIgnored() const { return m_postErrorsIgnored; }

    // Makes the next row matching the request current; false (and a message) if none.
    bool find(const FindRequest &request);

public slots:
    void showFindDialog();
    // Repeats the last search of the find dialog.
    bool findNext();

signals:
    // A click on a cell, sent when the mouse button is released over the cell where it
    // was pressed and before a tick box there changes.
    void cellClicked(const QModelIndex &index);
    // The focus left the grid; the pending row has been posted.
    void exited();

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void titleClicked(int logicalIndex);
    void datasetCurrentRowChanged(int row);
    void datasetReset();
    void fitColumns();
    void updateFooterGeometry();
    void invalidateSums();
    void widenForFooter();
    void applyHiddenFields();
    bool focusStaysInside() const;
    void fixVerticalRange();
    QStringList searchedFields(const FindRequest &request) const;

    friend class GridFooter;

    QPointer<Dataset> m_dataset;
    GridFooter *m_footer = nullptr;
    QPointer<GridFindDialog> m_findDialog;
    bool m_readOnly = true;
    bool m_titleSort = true;
    bool m_multiSort = false;
    bool m_footerVisible = false;
    bool m_sumsActive = true;
    bool m_postErrorsIgnored = false;
    FieldWidgets m_postFields;
    bool m_syncing = false;
    bool m_inGeometry = false;
    QPersistentModelIndex m_pressed;
    SortKeys m_sortKeys;
    FindRequest m_lastFind;
    QStringList m_fittedFields;
    bool m_fittedWithRows = false;
    QHash<QString, int> m_widths;
    QHash<QString, QString> m_formats;
    QStringList m_hidden;
    QHash<QString, QString> m_footerTexts;
    QStringList m_footerSums;
    mutable QHash<QString, QString> m_sumCache;
};
