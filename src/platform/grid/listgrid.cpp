/*
 * Shows a Dataset in a QTableView and keeps the view's current row and the dataset's current row
 * in step, posting the dataset's pending row before the row moves, a title sorts, a search runs or
 * the focus leaves the grid. SortHeader records the modifiers of each title press so titleClicked
 * can tell a Ctrl+click, and paints arrows from the grid's sort keys. GridDelegate centres and
 * toggles tick boxes and routes cell text through the grid's own number formats. GridFooter is a
 * child widget that updateGeometries places below the viewport, in a bottom viewport margin of its
 * height. It paints footerText, whose sums stay cached until data, rows, formats or activity
 * change. The per-field hashes and lists (widths, formats, hidden fields, footer texts and sums)
 * are keyed by lower-cased field names.
 */
#include "listgrid.h"

#include "finddialog.h"

#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/text/usererror.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <exception>

// Paints a sort arrow on every column the rows are sorted by.
class SortHeader : public QHeaderView {
public:
    explicit SortHeader(ListGrid *grid)
        : QHeaderView(Qt::Horizontal, grid)
        , m_grid(grid)
    {}

protected:
    // Compares each sort key with the column's field without regard to case, and the first match
    // sets the arrow. An ascending key shows the style's SortDown indicator and a descending key
    // shows SortUp.
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Clearing the indicator first means a column outside the sort keys never shows an
        // indicator the base view would have set.
        option->sortIndicator = QStyleOptionHeader::None;
        const Dataset *dataset = m_grid->dataset();
        if (!dataset)
            return;
        const QString field = dataset->fieldOfColumn(logicalIndex);
        for (const auto &key : m_grid->sortKeys()) {
            if (key.first.compare(field, Qt::CaseInsensitive) == 0) {
                option->sortIndicator = key.second == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                         : QStyleOptionHeader::SortUp;
                break;
            }
        }
    }

public:
    // Modifiers of the last click on a title: Ctrl adds a column to the sort keys.
    Qt::KeyboardModifiers clickModifiers() const { return m_modifiers; }

protected:
    // The modifiers are stored at the press, before the base class handles it, so they are already
    // there when sectionClicked reaches ListGrid::titleClicked.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_modifiers = event->modifiers();
        QHeaderView::mousePressEvent(event);
    }

private:
    ListGrid *m_grid;
    Qt::KeyboardModifiers m_modifiers;
};

// The footer row below the rows, its cells under the columns.
class GridFooter : public QWidget {
public:
    explicit GridFooter(ListGrid *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
        // paintEvent fills its whole rectangle itself, so Qt need not erase the background before
        // each paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Draws a top border, then one cell per visible section in visual order, using the header's
    // positions so the cells follow column moves, resizes and horizontal scrolling.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QColor line = palette().color(QPalette::Mid);
        p.setPen(line);
        p.drawLine(0, 0, width(), 0);
        const Dataset *dataset = m_grid->dataset();
        if (!dataset)
            return;
        const QHeaderView *header = m_grid->horizontalHeader();
        // Footer x of the viewport's left edge.
        const int origin = m_grid->viewport()->geometry().left() - geometry().left();
        p.setClipRect(QRect(origin, 0, width() - origin, height()));
        const int columns = header->count();
        for (int visual = 0; visual < columns; ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            const int x = origin + header->sectionViewportPosition(logical);
            const int w = header->sectionSize(logical);
            // Skips sections lying wholly left of the viewport or right of the footer.
            if (x + w < origin || x > width())
                continue;
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(line);
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            const QString field = dataset->fieldOfColumn(logical);
            const QString text = m_grid->footerText(field);
            if (text.isEmpty())
                continue;
            // A sum is aligned right like a number, and a fixed text is aligned left. m_footerSums
            // is readable here because GridFooter is a friend of ListGrid.
            const bool sum = m_grid->m_footerSums.contains(field.toLower());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(cell.adjusted(3, 0, -4, 0), int(Qt::AlignVCenter) | int(sum ? Qt::AlignRight : Qt::AlignLeft),
                       text);
        }
    }

private:
    ListGrid *m_grid;
};

// Tick boxes centred in their cells, toggled by a click on the box or the space bar;
// numbers in the grid's own display formats.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(ListGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {}

    // Centres a box of the style's indicator size in the cell. For a 100x24 cell and a 13x13
    // indicator, the box starts 43px right of the cell's left edge and 5px below its top.
    static QRect checkRect(const QStyleOptionViewItem &option)
    {
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
        return QRect(option.rect.x() + (option.rect.width() - w) / 2, option.rect.y() + (option.rect.height() - h) / 2,
                     w, h);
    }

    // Plain cells use the base painting. A checkable cell gets the item background and selection
    // with no text and no check, then a box drawn at the centre.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!(index.flags() & Qt::ItemIsUserCheckable)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool checked = opt.checkState == Qt::Checked;
        // Without this, the style would also draw its own check indicator at the left of the cell.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QStyleOptionViewItem box = opt;
        box.rect = checkRect(option);
        box.state &= ~QStyle::State_HasFocus;
        box.state |= checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    // Presses and double-clicks on the box return true without toggling, so the view takes no
    // other action on them. The box toggles on a left-button release over the box, or on Space or
    // Select. It reads the current state and writes the opposite, so the model's setData decides
    // the result.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const Qt::ItemFlags flags = index.flags();
        if (!(flags & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // A disabled checkable cell takes none of these events, and they also do not reach the
        // base class.
        if (!(flags & Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *me = static_cast<QMouseEvent *>(event);
            return me->button() == Qt::LeftButton && onBox(option, me);
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton || !onBox(option, me))
                return false;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

protected:
    // Replaces the text only when the grid has formats of its own, and only for cells that display
    // something. ListGrid::displayText falls back to the dataset's text for other fields.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->hasDisplayFormats() && (option->features & QStyleOptionViewItem::HasDisplay))
            option->text = m_grid->displayText(index.row(), m_grid->dataset()->fieldOfColumn(index.column()));
    }

private:
    static bool onBox(const QStyleOptionViewItem &option, const QMouseEvent *event)
    {
        // Accepts clicks up to 3px outside the indicator, so the box is easier to hit.
        return checkRect(option).adjusted(-3, -3, 3, 3).contains(event->position().toPoint());
    }

    ListGrid *m_grid;
};

// Installs SortHeader, so the titles show sort arrows and titleClicked can read the modifiers.
// Rows have one fixed height, font height + 6. fixVerticalRange counts rows with that height and
// footerHeight builds on it. NoEditTriggers matches the default m_readOnly of true.
ListGrid::ListGrid(QWidget *parent)
    : QTableView(parent)
{
    auto *header = new SortHeader(this);
    setHorizontalHeader(header);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionClicked, this, &ListGrid::titleClicked);

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignCenter);

    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setItemDelegate(new GridDelegate(this));

    // The footer stays hidden until setFooterVisible, and then updateGeometries places and shows
    // it.
    m_footer = new GridFooter(this);
    m_footer->hide();
    // Footer cells follow the sections, so they are repainted whenever a column is resized or
    // moved.
    connect(header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
}

ListGrid::~ListGrid() = default;

// Resets everything that belongs to the old rows: sort keys, fitting state and cached sums.
// Widths, formats, hidden fields and footer settings are kept across datasets.
void ListGrid::setDataset(Dataset *dataset)
{
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_sortKeys.clear();
    m_fittedFields.clear();
    m_fittedWithRows = false;
    m_sumCache.clear();
    // setModel() leaves the old selection model to its caller; given the model the view
    // already has, it keeps that selection model.
    QItemSelectionModel *oldSelection = selectionModel();
    setModel(dataset);
    // Deleted only when setModel really replaced it, because the same model keeps the same
    // selection model.
    if (oldSelection != selectionModel())
        delete oldSelection;
    if (dataset) {
        connect(dataset, &Dataset::currentRowChanged, this, &ListGrid::datasetCurrentRowChanged);
        connect(dataset, &QAbstractItemModel::modelReset, this, &ListGrid::datasetReset);
        connect(dataset, &QAbstractItemModel::dataChanged, this, &ListGrid::invalidateSums);
        connect(dataset, &QAbstractItemModel::rowsInserted, this, &ListGrid::invalidateSums);
        connect(dataset, &QAbstractItemModel::rowsRemoved, this, &ListGrid::invalidateSums);
        // setModel does not emit the dataset's modelReset, so fitting, hiding and sums are run
        // here. The current row is then copied into the view.
        datasetReset();
        datasetCurrentRowChanged(dataset->currentRow());
    }
    m_footer->update();
}

// Captions and fixed widths are set before the visible fields and before setDataset, so fitColumns
// already sees them. A width of 0 leaves the column to be fitted.
void ListGrid::setColumns(Dataset *dataset, const QList<GridColumn> &columns)
{
    QStringList fields;
    for (const GridColumn &c : columns) {
        fields << c.field;
        dataset->setCaption(c.field, c.title);
        if (c.width > 0)
            setFieldWidth(c.field, c.width);
    }
    dataset->setVisibleFields(fields);
    setDataset(dataset);
}

void ListGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The edit triggers are only part of it: ListGrid::edit also refuses every edit on a read-only
    // grid.
    setEditTriggers(readOnly ? NoEditTriggers : DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

void ListGrid::setRowSelect(bool wholeRow)
{
    setSelectionBehavior(wholeRow ? SelectRows : SelectItems);
}

bool ListGrid::rowSelect() const
{
    return selectionBehavior() == SelectRows;
}

void ListGrid::setRowNumbers(bool shown)
{
    verticalHeader()->setVisible(shown);
}

bool ListGrid::rowNumbers() const
{
    return !verticalHeader()->isHidden();
}

void ListGrid::setTitlesCentred(bool centred)
{
    horizontalHeader()->setDefaultAlignment(centred ? Qt::Alignment(Qt::AlignCenter)
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
}

bool ListGrid::titlesCentred() const
{
    // Reports centred whenever the default alignment has the horizontal-centre bit.
    return horizontalHeader()->defaultAlignment() & Qt::AlignHCenter;
}

void ListGrid::titleClicked(int logicalIndex)
{
    if (!m_titleSort)
        return;
    // The header is the SortHeader installed by the constructor.
    const auto *header = static_cast<const SortHeader *>(horizontalHeader());
    const bool add = m_multiSort && (header->clickModifiers() & Qt::ControlModifier);
    sortByTitle(logicalIndex, add);
}

// Posts the pending row first, so its typed values are stored before the rows reorder. A plain
// click on the single sort field reverses it; any other plain click makes that field the only key,
// ascending. With keys [(name, asc), (date, desc)], a plain click on name gives [(name, asc)],
// because there were two keys.
void ListGrid::sortByTitle(int column, bool add)
{
    if (!m_dataset)
        return;
    const QString field = m_dataset->fieldOfColumn(column);
    if (field.isEmpty())
        return;
    postPending();
    int at = -1;
    for (int i = 0; i < m_sortKeys.size(); ++i) {
        if (m_sortKeys.at(i).first.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
    }
    auto reversed = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    // Ctrl with multiSort reverses the field where it already sits in the keys, or appends it
    // ascending as the last key.
    if (add && m_multiSort) {
        if (at >= 0)
            m_sortKeys[at].second = reversed(m_sortKeys.at(at).second);
        else
            m_sortKeys.append({field, Qt::AscendingOrder});
    } else if (m_sortKeys.size() == 1 && at == 0) {
        m_sortKeys[0].second = reversed(m_sortKeys.at(0).second);
    } else {
        m_sortKeys = {{field, Qt::AscendingOrder}};
    }
    m_dataset->sortBy(m_sortKeys);
    // Only the title row needs repainting, for the arrows. The current row stays current and is
    // scrolled back into view.
    horizontalHeader()->viewport()->update();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void ListGrid::setFieldWidth(const QString &field, int width)
{
    // Stored by field, so the width still applies to a later dataset. fitColumns and
    // widenForFooter both leave such a column alone.
    m_widths.insert(field.toLower(), width);
    if (m_dataset) {
        const int column = m_dataset->columnOfField(field);
        if (column >= 0)
            setColumnWidth(column, width);
    }
}

void ListGrid::setDisplayFormat(const QString &field, const QString &format)
{
    if (format.isEmpty())
        m_formats.remove(field.toLower());
    else
        m_formats.insert(field.toLower(), format);
    // Sums are formatted through numberText, so a new format must recompute them.
    invalidateSums();
    viewport()->update();
}

// A grid format applies only to non-null Double, Float, Int or LongLong values of a row in range.
// Strings, nulls, other types and out-of-range rows get the dataset's own display text.
QString ListGrid::displayText(int row, const QString &field) const
{
    if (!m_dataset)
        return QString();
    const auto format = m_formats.constFind(field.toLower());
    if (format != m_formats.constEnd() && row >= 0 && row < m_dataset->count()) {
        const QVariant v = m_dataset->value(row, field);
        // A null value is treated as UnknownType, so it falls to the dataset text instead of being
        // formatted as 0.
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return formatNumber(v.toDouble(), format.value());
        default:
            break;
        }
    }
    return m_dataset->displayText(row, field);
}

// The grid's format wins over the dataset's. Without a dataset, the number is formatted with an
// empty format.
QString ListGrid::numberText(const QString &field, double value) const
{
    const auto format = m_formats.constFind(field.toLower());
    if (format != m_formats.constEnd())
        return formatNumber(value, format.value());
    return m_dataset ? m_dataset->numberText(field, value) : formatNumber(value, QString());
}

void ListGrid::setFieldHidden(const QString &field, bool hidden)
{
    // Removing first keeps at most one entry for a field.
    m_hidden.removeAll(field.toLower());
    if (hidden)
        m_hidden << field.toLower();
    applyHiddenFields();
}

// Goes over every column, so the columns of fields that are no longer hidden are shown again.
void ListGrid::applyHiddenFields()
{
    if (!m_dataset)
        return;
    const int columns = m_dataset->columnCount();
    for (int c = 0; c < columns; ++c)
        setColumnHidden(c, m_hidden.contains(m_dataset->fieldOfColumn(c).toLower()));
}

// Fixed widths win. Other columns get the title width + 28, widened to the widest of the first 50
// rows + 12, bounded to 40..320px. Tick-box columns fit their title only. With a 60px title, cells
// up to 300px give 312; a 400px cell gives 412, held to 320.
void ListGrid::fitColumns()
{
    if (!m_dataset)
        return;
    const QStringList fields = m_dataset->visibleFields();
    // Fitted once per field list, and once more when the first rows arrive, so that
    // columns set up on a closed list fit their values and not only their titles.
    const bool hasRows = m_dataset->count() > 0;
    if (fields == m_fittedFields && (m_fittedWithRows || !hasRows))
        return;
    m_fittedFields = fields;
    m_fittedWithRows = hasRows;
    const QFontMetrics titleMetrics(horizontalHeader()->font());
    const QFontMetrics cellMetrics(font());
    const int sampled = qMin(m_dataset->count(), 50);
    for (int c = 0; c < fields.size(); ++c) {
        const QString &field = fields.at(c);
        const auto fixed = m_widths.constFind(field.toLower());
        if (fixed != m_widths.constEnd()) {
            setColumnWidth(c, fixed.value());
            continue;
        }
        int width = titleMetrics.horizontalAdvance(m_dataset->caption(field)) + 28;
        if (!m_dataset->isCheckable(field)) {
            for (int r = 0; r < sampled; ++r)
                width = qMax(width, cellMetrics.horizontalAdvance(displayText(r, field)) + 12);
        }
        setColumnWidth(c, qBound(40, width, 320));
    }
}

// A reset drops the sort keys, and so the arrows. It fits again, but only if the field list
// changed or rows have just arrived.
void ListGrid::datasetReset()
{
    m_sortKeys.clear();
    fitColumns();
    applyHiddenFields();
    invalidateSums();
}

// Follows the dataset's current row in the view. m_syncing stops the resulting currentChanged from
// setting the dataset's row back.
void ListGrid::datasetCurrentRowChanged(int row)
{
    if (m_syncing || !m_dataset)
        return;
    // A pending row other than the new one is posted before the view moves away from it.
    if (m_dataset->pendingRow() >= 0 && m_dataset->pendingRow() != row)
        postPending();
    m_syncing = true;
    if (row < 0) {
        selectionModel()->clear();
    } else if (row != currentIndex().row()) {
        // Keeps the current column, stepping right past hidden columns. It stops at the last
        // column even if that one is hidden.
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        while (column < m_dataset->columnCount() - 1 && isColumnHidden(column))
            ++column;
        setCurrentIndex(m_dataset->index(row, column));
    }
    m_syncing = false;
}

// Only row changes reach the dataset; moving between cells of one row does not post or change the
// dataset's row.
void ListGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_dataset || m_syncing || !current.isValid() || current.row() == previous.row())
        return;
    if (m_dataset->pendingRow() >= 0 && m_dataset->pendingRow() != current.row())
        postPending();
    m_syncing = true;
    m_dataset->setCurrentRow(current.row());
    m_syncing = false;
}

// Returns true when there is nothing to post. On failure it returns false, after showing the error
// unless post errors are ignored.
bool ListGrid::postPending()
{
    if (!m_dataset || m_dataset->pendingRow() < 0)
        return true;
    try {
        m_dataset->post();
        return true;
    } catch (const UserError &e) {
        if (!m_postErrorsIgnored) {
            FieldWidgets fields = m_postFields;
            const auto *refused = dynamic_cast<const InputRefused *>(&e);
            // A refusal on one of this dataset's fields, with no widget given for it by
            // setPostFields, sends the focus to this grid.
            if (refused && !fields.contains(refused->field()) && m_dataset->fieldIndex(refused->field()) >= 0)
                fields.insert(refused->field(), this);
            showError(e, nullptr, fields);
        }
    } catch (const std::exception &e) {
        if (!m_postErrorsIgnored)
            desktop::error(QString::fromUtf8(e.what()));
    }
    return false;
}

// Mouse and key events reach the delegate's editorEvent through this method, so a read-only grid
// also refuses tick-box toggles. Editing a cell in another row first posts the pending row, and a
// failed post blocks the edit.
bool ListGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_readOnly)
        return false;
    if (m_dataset && index.isValid() && m_dataset->pendingRow() >= 0 && m_dataset->pendingRow() != index.row()
        && !postPending())
        return false;
    return QTableView::edit(index, trigger, event);
}

void ListGrid::mousePressEvent(QMouseEvent *event)
{
    // Every press in the list posts first. The pressed cell is kept as a persistent index, so it
    // follows row moves until the release.
    postPending();
    m_pressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void ListGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left-button release over the same valid cell counts as a click.
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    m_pressed = QPersistentModelIndex();
    // Emitted before the base release, where the delegate toggles a box, so handlers see the value
    // from before the click.
    if (click)
        emit cellClicked(index);
    QTableView::mouseReleaseEvent(event);
}

// Editors are children of the grid, so moving the focus into an editor is not leaving the grid.
bool ListGrid::focusStaysInside() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void ListGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // Another window or a popup taking the focus does not leave the grid.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || focusStaysInside())
        return;
    // The pending row is posted before exited is emitted, so handlers find it stored.
    postPending();
    emit exited();
}

void ListGrid::keyPressEvent(QKeyEvent *event)
{
    // The platform's Find shortcut opens the dialog; FindNext or F3 repeats the last search.
    if (event->matches(QKeySequence::Find)) {
        showFindDialog();
        return;
    }
    if (event->matches(QKeySequence::FindNext) || event->key() == Qt::Key_F3) {
        findNext();
        return;
    }
    QTableView::keyPressEvent(event);
}

// A request naming a field searches only that field. Otherwise it searches every visible,
// non-hidden, non-checkable column in column order.
QStringList ListGrid::searchedFields(const FindRequest &request) const
{
    if (!m_dataset)
        return {};
    if (!request.field.isEmpty())
        return {request.field};
    QStringList fields;
    const QStringList visible = m_dataset->visibleFields();
    for (int c = 0; c < visible.size(); ++c) {
        if (!isColumnHidden(c) && !m_dataset->isCheckable(visible.at(c)))
            fields << visible.at(c);
    }
    return fields;
}

bool ListGrid::find(const FindRequest &request)
{
    if (!m_dataset || request.text.isEmpty())
        return false;
    // Kept before searching, so F3 repeats even a search that found nothing.
    m_lastFind = request;
    postPending();
    // The search runs over this grid's displayText, so it matches formatted numbers as the grid
    // shows them, and it is given the dataset's current row.
    const int row = findRow(
        m_dataset->count(), [this](int r, const QString &field) { return displayText(r, field); },
        searchedFields(request), request, m_dataset->currentRow());
    if (row < 0) {
        desktop::information(QStringLiteral("找不到“%1”。").arg(request.text));
        return false;
    }
    // Setting the dataset's row moves the view through datasetCurrentRowChanged. When the request
    // names a field, the cell is then moved to that field's column.
    m_dataset->setCurrentRow(row);
    const int column = request.field.isEmpty() ? -1 : m_dataset->columnOfField(request.field);
    if (column >= 0)
        setCurrentIndex(m_dataset->index(row, column));
    scrollTo(currentIndex());
    return true;
}

bool ListGrid::findNext()
{
    if (m_lastFind.text.isEmpty()) {
        showFindDialog();
        return false;
    }
    return find(m_lastFind);
}

void ListGrid::showFindDialog()
{
    if (!m_dataset)
        return;
    // The dialog is created once per grid and keeps its connection.
    if (!m_findDialog) {
        m_findDialog = new GridFindDialog(this);
        connect(m_findDialog, &GridFindDialog::findRequested, this, [this](const FindRequest &r) { find(r); });
    }
    // The columns are listed again on each show, so hiding columns since the last search is taken
    // into account. The rule is the same as searchedFields for a request with no field.
    QStringList fields;
    QStringList titles;
    const QStringList visible = m_dataset->visibleFields();
    for (int c = 0; c < visible.size(); ++c) {
        if (!isColumnHidden(c) && !m_dataset->isCheckable(visible.at(c))) {
            fields << visible.at(c);
            titles << m_dataset->caption(visible.at(c));
        }
    }
    m_findDialog->setColumns(fields, titles);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void ListGrid::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    // Widening comes first, then updateGeometries reserves the margin and places or hides the
    // footer.
    widenForFooter();
    updateGeometries();
}

void ListGrid::setFooterText(const QString &field, const QString &text)
{
    // A field has either a fixed text or a sum, never both.
    m_footerSums.removeAll(field.toLower());
    m_footerTexts.insert(field.toLower(), text);
    widenForFooter();
    m_footer->update();
}

void ListGrid::setFooterSum(const QString &field)
{
    m_footerTexts.remove(field.toLower());
    if (!m_footerSums.contains(field.toLower()))
        m_footerSums << field.toLower();
    invalidateSums();
}

void ListGrid::setSumsActive(bool active)
{
    m_sumsActive = active;
    invalidateSums();
}

// Sums are recomputed lazily: footerText fills the cache again when widenForFooter or the footer's
// next paint asks for them.
void ListGrid::invalidateSums()
{
    m_sumCache.clear();
    widenForFooter();
    m_footer->update();
}

// Only widens, and never touches fixed widths. It does nothing while the footer is hidden, so the
// footer text is not computed then.
void ListGrid::widenForFooter()
{
    if (!m_dataset || !m_footerVisible)
        return;
    // Columns are fitted to their first rows; a sum over all rows may be wider.
    const QFontMetrics metrics(m_footer->font());
    const QStringList fields = m_dataset->visibleFields();
    for (int c = 0; c < fields.size(); ++c) {
        if (m_widths.contains(fields.at(c).toLower()))
            continue;
        const QString text = footerText(fields.at(c));
        if (text.isEmpty())
            continue;
        const int needed = metrics.horizontalAdvance(text) + 12;
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

// A fixed text comes first. A sum is blank while sums are inactive or the dataset is closed;
// otherwise it is computed once per field and cached until invalidateSums.
QString ListGrid::footerText(const QString &field) const
{
    const QString key = field.toLower();
    const auto text = m_footerTexts.constFind(key);
    if (text != m_footerTexts.constEnd())
        return text.value();
    if (!m_footerSums.contains(key) || !m_sumsActive || !m_dataset || !m_dataset->isOpen())
        return QString();
    auto cached = m_sumCache.constFind(key);
    if (cached == m_sumCache.constEnd())
        cached = m_sumCache.insert(key, numberText(field, m_dataset->sum(field)));
    return cached.value();
}

int ListGrid::footerHeight() const
{
    // One row height plus 2px, the extra covering the top border line. With a 14px font, rows are
    // 20px and the footer is 22px.
    return m_footerVisible ? verticalHeader()->defaultSectionSize() + 2 : 0;
}

void ListGrid::updateGeometries()
{
    // Moving the viewport's bottom edge resizes it, which calls here again.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    // QTableView measures the range for the viewport without the footer and may clip
    // the scroll position to it; the position comes back once the range is right.
    const int position = verticalScrollBar()->value();
    // The base class lays out headers and the viewport first; the footer height is then applied as
    // the bottom viewport margin.
    QTableView::updateGeometries();
    const int footer = footerHeight();
    const QMargins margins = viewportMargins();
    // Only a change in the margin needs the range, position and row-number column corrected, which
    // keeps repeated calls cheap.
    if (margins.bottom() != footer) {
        setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
        fixVerticalRange();
        verticalScrollBar()->setValue(position);
        // The row-number column is cut to the shrunken viewport so that it does not run behind the
        // footer.
        QRect rows = verticalHeader()->geometry();
        rows.setHeight(viewport()->height());
        verticalHeader()->setGeometry(rows);
        // At the end of the list the last row sits on the footer, not under it.
        QScrollBar *bar = verticalScrollBar();
        if (verticalScrollMode() == ScrollPerItem && bar->value() == bar->maximum() && bar->maximum() > 0) {
            verticalHeader()->setOffsetToLastSection();
            viewport()->update();
        }
    }
    m_inGeometry = false;
    // Runs even when the margin did not change, so the footer follows every layout change.
    updateFooterGeometry();
}

// In per-item mode the range counts rows. A 200px viewport with 20px rows shows 10 rows, so 25
// rows give a range of 0..15. Otherwise the range is in pixels: the total row length minus the
// viewport height.
void ListGrid::fixVerticalRange()
{
    // QTableView measured the scroll range without the footer; rows have one height.
    for (int pass = 0; pass < 3; ++pass) {
        const int height = viewport()->height();
        QScrollBar *bar = verticalScrollBar();
        const QHeaderView *rows = verticalHeader();
        if (verticalScrollMode() == ScrollPerItem) {
            const int rowHeight = qMax(1, rows->defaultSectionSize());
            const int shown = qMax(1, height / rowHeight);
            const int count = rows->count() - rows->hiddenSectionCount();
            bar->setPageStep(shown);
            bar->setRange(0, qMax(0, count - shown));
        } else {
            bar->setPageStep(height);
            bar->setRange(0, qMax(0, rows->length() - height));
        }
        // Setting the range can show or hide scroll bars and so change the viewport's height. The
        // range is measured again until the height holds, at most three times.
        if (viewport()->height() == height)
            break;
    }
}

void ListGrid::updateFooterGeometry()
{
    if (!m_footerVisible) {
        m_footer->hide();
        return;
    }
    const QRect view = viewport()->geometry();
    // With row numbers shown, the footer starts under the row-number column and spans it too.
    const int left = rowNumbers() ? verticalHeader()->geometry().left() : view.left();
    m_footer->setGeometry(left, view.bottom() + 1, view.right() - left + 1, footerHeight());
    m_footer->show();
    // Raised above the viewport it sits beside, so that it is not painted over.
    m_footer->raise();
    m_footer->update();
}

void ListGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Footer cells move only with horizontal scrolling, so vertical scrolling needs no footer
    // repaint.
    if (dx != 0)
        m_footer->update();
}
