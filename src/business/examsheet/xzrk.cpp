/*
 * Drives the charge sheet dialog for an exam card: the header fields, a grid over the scratch
 * lines qxhmxbd, the card and item pickers, printing and saving. LineDelegate's Enter, Tab and
 * ellipsis-button handling all lead back to the DBGrid1 handlers. Any change of current cell, a
 * click or leaving the grid posts the pending line, and the beforePost hook rounds its amount. The
 * money boxes recompute one another through their textChanged handlers. iniClick starts a fresh
 * sheet with a new number and blank lines, ini2Click reopens the current number, and m_editing
 * goes to examsheet::save.
 */
#include "xzrk.h"

#include "data/global.h"
#include "business/examsheet/dcjcxm.h"
#include "platform/desktop/errors.h"
#include "business/examsheet/sheetprint.h"
#include "common/brdate.h"
#include "common/docno.h"
#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/text/money.h"
#include "platform/text/usererror.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Field names of the scratch lines. The Column values below must follow the order in which the
// constructor hands these fields to setColumns.
const QString ItemField = QStringLiteral("xmmc");
const QString PriceField = QStringLiteral("dj");
const QString QuantityField = QStringLiteral("sl");
const QString AmountField = QStringLiteral("je");
enum Column { ItemColumn = 0, PriceColumn = 1, QuantityColumn = 2, AmountColumn = 3 };
// The number of blank lines a fresh sheet starts with in iniClick; after a print, 15 more are
// appended.
const int BlankRows = 50;

// Drawn in code in the palette's text colour: three dots of radius 1.4 at x 3, 8 and 13, near the
// bottom of a 16x16 pixmap. It is built anew on every call, including every paint of the button.
QIcon ellipsisIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QApplication::palette().color(QPalette::Text));
    for (int x : {3, 8, 13})
        p.drawEllipse(QPointF(x, 11), 1.4, 1.4);
    return QIcon(pixmap);
}

// Line editors for the scratch grid. Enter closes the editor and runs the grid's Enter
// move; Tab and Shift+Tab close it and leave the grid, as they do from the grid itself; the
// item column has the ellipsis button, in the editor and on the current row.
class LineDelegate : public QStyledItemDelegate {
public:
    // view must be the grid the delegate serves. It parents the delegate, supplies the current row
    // and the style for the painted button, and is the context of the posted callbacks, so those
    // callbacks are dropped if the view is gone.
    LineDelegate(QAbstractItemView *view, std::function<void()> onEnter, std::function<void()> onEditButton,
                 std::function<void(bool forward)> onTab)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_onEnter(std::move(onEnter))
        , m_onEditButton(std::move(onEditButton))
        , m_onTab(std::move(onTab))
    {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // Item names are capped at 100 characters; the other three columns hold numbers and are
        // right-aligned.
        if (index.column() == ItemColumn) {
            editor->setMaxLength(100);
            QAction *button = editor->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
            // createEditor is const, but commitData and closeEditor are ordinary signals, hence
            // the cast.
            auto *self = const_cast<LineDelegate *>(this);
            QObject::connect(button, &QAction::triggered, editor, [self, editor] {
                emit self->commitData(editor);
                emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
                // Posted to the event loop, so the picker opens only after the editor has closed
                // and the typed text has been written to the line.
                QTimer::singleShot(0, self->m_view, self->m_onEditButton);
            });
        } else {
            editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Both directions go through the text: the model receives the QString as typed.
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The button is only drawn, and only in the item cell of the current row when no index
        // widget covers that cell; a click on it is caught in editorEvent.
        if (!showsButton(index))
            return;
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.icon = ellipsisIcon();
        button.iconSize = QSize(16, 16);
        m_view->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_view);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // A release inside the painted button opens the picker instead of starting an edit, and
        // returning true stops the view from handling the click further.
        if (event->type() == QEvent::MouseButtonRelease && showsButton(index)
            && buttonRect(option.rect).contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            QTimer::singleShot(0, m_view, m_onEditButton);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

protected:
    // QStyledItemDelegate installs this filter on each editor, so it sees the keys before the line
    // edit does. Enter and Tab held with Ctrl or Alt pass on to the base class.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            const int key = keyEvent->key();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
            if ((enter || tab) && !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                auto *editor = qobject_cast<QWidget *>(object);
                emit commitData(editor);
                // The view takes the focus back from the closing editor.
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (tab) {
                    // Plain Tab moves forward; Shift+Tab, which arrives as Key_Backtab or as Tab
                    // with Shift held, moves back.
                    m_onTab(key == Qt::Key_Tab && !(keyEvent->modifiers() & Qt::ShiftModifier));
                } else {
                    // The editor goes away with this event; the move runs after it.
                    QTimer::singleShot(0, m_view, m_onEnter);
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    bool showsButton(const QModelIndex &index) const
    {
        // Follows the view's current row, which is why the constructor repaints the viewport on
        // every change of current cell.
        return index.column() == ItemColumn && index.row() == m_view->currentIndex().row()
               && !m_view->indexWidget(index);
    }
    static QRect buttonRect(const QRect &cell)
    {
        // The right-most 21 pixels, one pixel in from the top and bottom. Example: for a cell with
        // right edge 299 and height 24, x is 278, width 21, and height 22 starting one pixel down.
        return QRect(cell.right() - 21, cell.top() + 1, 21, cell.height() - 2);
    }

    // Not owned: the view is the delegate's parent.
    QAbstractItemView *m_view;
    std::function<void()> m_onEnter;
    std::function<void()> m_onEditButton;
    std::function<void(bool)> m_onTab;
};

} // namespace

TFormxzrk::TFormxzrk(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    noTitleButtons();
    // Read-only line edits take the window background colour.
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    ComboBox1->lineEdit()->setMaxLength(50);

    Dataset &lines = *m_data->qxhmxbd;
    // Only these four fields of the scratch lines can be changed through the grid.
    lines.setEditableFields({ItemField, PriceField, QuantityField, AmountField});
    DBGrid1->setColumns(&lines, {{ItemField, QStringLiteral("项目名称")},
                                 {PriceField, QStringLiteral("单价"), 110},
                                 {QuantityField, QStringLiteral("数量"), 90},
                                 {AmountField, QStringLiteral("金额"), 120}});
    DBGrid1->setReadOnly(false);
    DBGrid1->setRowSelect(false);
    DBGrid1->setTitlesCentred(true);
    // The Tab callback moves the focus only if the grid took it back from the closing editor. The
    // Enter and button callbacks are the same handlers that Enter on the grid and a click on the
    // painted button reach.
    DBGrid1->setItemDelegate(new LineDelegate(
        DBGrid1, [this] { DBGrid1KeyPress(); }, [this] { DBGrid1EditButtonClick(); },
        [this](bool forward) {
            if (DBGrid1->hasFocus())
                focusNextPrevChild(forward);
        }));
    // Any key starts editing, so typing over a cell replaces its value; Enter on the grid itself
    // is taken first by eventFilter.
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the grid; Enter and the arrows move inside it.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(24);
    DBGrid1->verticalHeader()->setMinimumWidth(32);
    DBGrid1->horizontalHeader()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    // The grid posts the line when the row changes, at a click and when the focus leaves
    // it; the sheet also posts when the cursor moves to another column of the same line.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // The ellipsis button follows the current row, and repainting lets it disappear
                // from the old row.
                DBGrid1->viewport()->update();
                // No post for the first current cell, or while pickItem moves from the item to the
                // quantity of the same line, which must stay unposted.
                if (!previous.isValid() || m_movingWithinRow)
                    return;
                if (current.row() != previous.row() || current.column() != previous.column())
                    DBGrid1ColExit();
            });
    connect(DBGrid1, &ListGrid::cellClicked, this, &TFormxzrk::DBGrid1CellClick);
    connect(DBGrid1, &ListGrid::exited, this, &TFormxzrk::DBGrid1Exit);
    // Lets eventFilter take Enter away from the grid before the view handles it.
    DBGrid1->installEventFilter(this);

    // A line's amount and the total are whole cents before they are shown or stored; the
    // data module has set je to sl x dj just before.
    connect(&lines, &Dataset::beforePost, this, [](Dataset &d, int row) {
        // A non-finite amount is left as it is. Example: 3 x 0.1 gives 0.30000000000000004, which
        // is stored as 0.3.
        const double je = sql::toDouble(d.value(row, AmountField));
        if (std::isfinite(je))
            d.setValue(row, AmountField, RoundTo(je, 2));
    });
    // A total that money::parse accepts is shown rounded to cents; any other text is shown as it
    // came. Edit26 is the context, so the connection ends with that box, and the setText fires
    // Edit26Change.
    connect(m_data, &Tdbhouse::scratchTotalChanged, Edit26, [this](const QString &total) {
        double value = 0;
        Edit26->setText(money::parse(total, &value) ? money::text(RoundTo(value, 2)) : total);
    });
    connect(Edit26, &QLineEdit::textChanged, this, &TFormxzrk::Edit26Change);
    connect(Edit28, &QLineEdit::textChanged, this, &TFormxzrk::Edit28Change);
    connect(Edit30, &QLineEdit::textChanged, this, &TFormxzrk::Edit30Change);
    // Enter in the card number box runs the card search.
    connect(Edit9, &QLineEdit::returnPressed, BitBtn3, &QPushButton::click);

    connect(ini, &QPushButton::clicked, this, &TFormxzrk::iniClick);
    connect(ini2, &QPushButton::clicked, this, &TFormxzrk::ini2Click);
    connect(btnfh, &QPushButton::clicked, this, &TFormxzrk::btnfhClick);
    connect(prt, &QPushButton::clicked, this, &TFormxzrk::prtClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxzrk::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxzrk::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxzrk::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormxzrk::BitBtn6Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TFormxzrk::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TFormxzrk::BitBtn9Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TFormxzrk::BitBtn12Click);
}

// Every header value is read as the text the operator sees; parsing is left to examsheet and
// readSheet.
examsheet::Sheet TFormxzrk::sheet() const
{
    examsheet::Sheet s;
    s.date = Edit1->text();
    s.number = Edit2->text();
    s.cardNo = Edit9->text();
    s.serial = Edit17->text();
    s.name = Edit19->text();
    s.sex = Edit22->text();
    s.age = Edit23->text();
    s.phone = Edit24->text();
    s.unit = Edit25->text();
    s.doctor = ComboBox1->currentText();
    s.remark = Edit20->text();
    s.total = Edit26->text();
    s.balance = Edit27->text();
    s.deduction = Edit28->text();
    s.balanceAfter = Edit29->text();
    s.cash = Edit30->text();
    s.change = Edit31->text();
    s.storedIid = m_editing ? m_storedIid : 0;
    s.cardIid = m_cardIid;
    return s;
}

// Field names paired with the widgets that show them, handed to reportErrors by BitBtn6Click;
// "lines" maps to the grid.
FieldWidgets TFormxzrk::fieldWidgets() const
{
    return {{QStringLiteral("date"), Edit1},          {QStringLiteral("cardNo"), Edit9},
            {QStringLiteral("serial"), Edit17},       {QStringLiteral("total"), Edit26},
            {QStringLiteral("balance"), Edit27},      {QStringLiteral("deduction"), Edit28},
            {QStringLiteral("balanceAfter"), Edit29}, {QStringLiteral("cash"), Edit30},
            {QStringLiteral("change"), Edit31},       {QStringLiteral("lines"), DBGrid1}};
}

// Empty money boxes become 0 before a print or save. Setting Edit26, Edit28 or Edit30 fires that
// box's handler, which may recompute the balance after and the change.
void TFormxzrk::zeroFillMoney()
{
    for (QLineEdit *e : {Edit26, Edit27, Edit28, Edit29, Edit30, Edit31}) {
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    }
}

// Resets the header for a new or reopened sheet: no card, today's date, empty texts, and every
// money box at 0. Edit2, the sheet number, is left to the caller.
void TFormxzrk::clearHeader()
{
    m_cardIid = 0;
    Edit1->setText(desktop::today().toString(QStringLiteral("yyyy-MM-dd")));
    for (QLineEdit *e : {Edit9, Edit17, Edit19, Edit22, Edit23, Edit24, Edit25, Edit20})
        e->clear();
    ComboBox1->setEditText(QString());
    for (QLineEdit *e : {Edit26, Edit27, Edit28, Edit29, Edit30, Edit31})
        e->setText(QStringLiteral("0"));
}

void TFormxzrk::loadDoctors()
{
    // ComboBox1 then lists the doctors, with none chosen and an empty text.
    const QStringList names = examsheet::doctorNames(*m_data);
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void TFormxzrk::openLines()
{
    // Puts the cursor on the first line's item column when there is a line, so Enter there opens
    // the item picker.
    Dataset &lines = *m_data->qxhmxbd;
    examsheet::openScratchLines(*m_data);
    if (!lines.isEmpty())
        DBGrid1->setCurrentIndex(lines.index(0, ItemColumn));
}

// The sheet number must be in Edit2 before resetScratchLines reads it back. If any step throws,
// reportErrors shows the error, and m_editing and m_storedIid keep their old values.
void TFormxzrk::iniClick()
{
    reportErrors(
        [this] {
            clearHeader();
            Edit2->setText(NextChargeDocNo(*m_data));
            loadDoctors();
            examsheet::resetScratchLines(*m_data, Edit2->text(), BlankRows);
            openLines();
            m_editing = false;
            m_storedIid = 0;
        },
        this);
}

// Keeps the current number and reopens its scratch lines as they stand, without resetting them;
// m_storedIid is not touched here.
void TFormxzrk::ini2Click()
{
    reportErrors(
        [this] {
            const QString number = Edit2->text();
            clearHeader();
            Edit2->setText(number);
            loadDoctors();
            openLines();
            m_editing = true;
        },
        this);
}

// The lines are reread only when groups were assigned; closed or empty lines leave the grid as it
// is.
void TFormxzrk::btnfhClick()
{
    reportErrors(
        [this] {
            if (sheetprint::groupScratchLines(*m_data))
                openLines();
        },
        this);
}

void TFormxzrk::prtClick()
{}

// The form's report component `rmkdst`, made on first use: the sheet's template over the
// print tables.
static Report &sheetReport(TFormxzrk *form, Tdbhouse &data)
{
    auto *report = form->findChild<Report *>(QStringLiteral("rmkdst"), Qt::FindDirectChildrenOnly);
    if (!report) {
        report = new Report(form);
        report->setObjectName(QStringLiteral("rmkdst"));
        addPrintTableLinks(*report, data.qkh, data.qdd, data.qkdst, data.localConnectionName());
    }
    // The template is loaded on every call, so each preview and each design session starts from
    // the file on disk.
    report->loadFromFile(desktop::programFolder() + QStringLiteral("/report/sdgrk1w.rmf"));
    return *report;
}

void TFormxzrk::BitBtn5Click()
{
    if (!hasRows(m_data->qxhmxbd))
        return;
    // filled stays false on any refusal or error, and then no preview opens.
    bool filled = false;
    reportErrors(
        [this, &filled] {
            if (Edit1->text().isEmpty())
                throw InputRefused(QStringLiteral("日期不能为空！"));
            if (Edit9->text().isEmpty())
                throw InputRefused(QStringLiteral("体检卡号不能为空！"), Edit9->objectName());
            zeroFillMoney();
            // If the grid cannot post the pending line, the print stops with the tables untouched.
            if (!postLine())
                return;
            const sheetprint::SheetHeader header = sheetprint::readSheet(sheet());
            sheetprint::fillPrintTables(*m_data, header, *GlobalSettings, desktop::now());
            sheetprint::openPrintHeaders(*m_data);
            filled = true;
        },
        this);
    if (!filled)
        return;
    // The preview runs outside reportErrors, after the tables have been filled and committed.
    sheetReport(this, *m_data).showPreview(this);

    reportErrors(
        [this] {
            // fillPrintTables removed every line without a quantity. Fifteen blank lines for the
            // same sheet number are then appended and the grid is reread.
            sheetprint::appendBlankLines(m_data->local(), Edit2->text(), 15);
            openLines();
        },
        this);
}

void TFormxzrk::BitBtn8Click()
{
    sheetReport(this, *m_data).design(this);
}

void TFormxzrk::BitBtn12Click()
{
    // After a date is picked, entry goes on at the card number.
    if (PickDateInto(this, Edit1))
        Edit9->setFocus();
}

void TFormxzrk::BitBtn3Click()
{
    Dataset &cards = *m_data->qdcty;
    std::optional<lookups::Card> card;
    reportErrors(
        [&] {
            lookups::searchCards(*m_data, Edit9->text());
            if (cards.isEmpty()) {
                cards.close();
                desktop::message(QStringLiteral("请先进行新卡登记(没有查询到您需要的信息)！"));
                return;
            }
            // A single match is taken without showing the picker. With several matches
            // TFormdcbkxx::pick chooses one, and card stays empty when it returns none.
            card = cards.count() == 1 ? lookups::cardAt(cards, 0) : TFormdcbkxx::pick(*m_data, this);
        },
        this);
    // qdcty is closed on every path, including after an error or an empty search.
    cards.close();
    if (card)
        takeCard(*card);
    else
        backFromPicker(Edit9);
}

void TFormxzrk::takeCard(const lookups::Card &card)
{
    // m_cardIid keeps the card's key, which sheet() passes to the save as cardIid.
    m_cardIid = card.iid;
    Edit9->setText(card.tjkh);
    Edit17->setText(card.kbh);
    Edit19->setText(card.xm);
    Edit24->setText(card.lxdh);
    Edit22->setText(card.xb);
    Edit23->setText(card.nl);
    Edit25->setText(card.dwmc);
    Edit27->setText(money::text(card.ye));
    // The balance after deduction follows the new card's balance at once.
    recomputeBalanceAfter();
    // Entry continues at the doctor.
    backFromPicker(ComboBox1);
}

void TFormxzrk::backFromPicker(QWidget *next)
{
    // Whether or not the window system hands the sheet the keyboard back when a picker or
    // message closes, the keys go on where the operator works; without a focused widget
    // Tab would start again at the first field, 日期.
    if (isVisible())
        activateWindow();
    next->setFocus();
}

void TFormxzrk::BitBtn4Click()
{
    // The same as starting a new sheet with ini.
    ini->click();
}

void TFormxzrk::BitBtn6Click()
{
    Dataset &lines = *m_data->qxhmxbd;
    if (!hasRows(&lines))
        return;
    // Stays empty on any refusal or error, and the handler then ends before any message.
    std::optional<examsheet::SaveResult> saved;
    reportErrors(
        [&] {
            // The first missing field is thrown as it is, for reportErrors to report against
            // fieldWidgets().
            if (const auto problem = examsheet::missingField(sheet()))
                throw *problem;
            zeroFillMoney();
            // Post the current line even when unchanged, so that its amount and the total are
            // current. A line the local file refuses would be missing from the sheet: the save
            // stops.
            const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : lines.currentRow();
            if (lines.pendingRow() < 0 && row >= 0)
                lines.setValue(row, QuantityField, lines.value(row, QuantityField));
            if (!postLine())
                return;

            try {
                saved = examsheet::save(*m_data, sheet(), m_editing);
            } catch (const examsheet::Refused &e) {
                // A refused line moves the grid cursor to the refused cell before the error goes
                // on to reportErrors.
                if (e.field() == QLatin1String("lines"))
                    showLineCell(e.lineIid(), e.lineField());
                throw;
            }
        },
        this, fieldWidgets());
    if (!saved)
        return;
    // Saving an edited sheet that replaced the stored one ends the editing: the dialog closes.
    if (saved->replaced) {
        desktop::message(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    // save may store the sheet under another number; the operator is then told both numbers.
    if (!saved->renumberedFrom.isEmpty())
        desktop::message(
            QStringLiteral("体检单号%1已被其他收费台使用，本单已保存为%2！").arg(saved->renumberedFrom, saved->number));
    // A new sheet then starts, with a fresh number and blank lines.
    ini->click();
}

void TFormxzrk::BitBtn9Click()
{
    reject();
}

void TFormxzrk::done(int result)
{
    // Accept and reject both pass through here, so the scratch lines are closed on every way out.
    m_data->qxhmxbd->close();
    QDialog::done(result);
    // In an MDI area the window around the sheet closes with it.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
}

void TFormxzrk::showLineCell(qint64 iid, const QString &field)
{
    const Dataset &lines = *m_data->qxhmxbd;
    // A field not shown in the grid gives -1 and the search is skipped, leaving the cursor where
    // it was.
    const int column = lines.visibleFields().indexOf(field);
    for (int row = 0; row < lines.count() && column >= 0; ++row) {
        if (lines.value(row, QStringLiteral("iid")).toLongLong() == iid) {
            DBGrid1->setCurrentIndex(lines.index(row, column));
            DBGrid1->scrollTo(DBGrid1->currentIndex());
            return;
        }
    }
}

// false means the grid could not post the pending line; the print and the save stop then.
bool TFormxzrk::postLine()
{
    return DBGrid1->postPending();
}

void TFormxzrk::DBGrid1CellClick()
{
    postLine();
}

void TFormxzrk::DBGrid1ColExit()
{
    postLine();
}

void TFormxzrk::DBGrid1Exit()
{
    postLine();
}

void TFormxzrk::DBGrid1KeyPress()
{
    Dataset &lines = *m_data->qxhmxbd;
    const QModelIndex current = DBGrid1->currentIndex();
    if (!lines.isOpen() || lines.isEmpty() || !current.isValid())
        return;
    const int row = current.row();
    // Enter in the item column opens the picker; in the price column it moves to the quantity; in
    // the quantity or amount column it posts the line and goes to the next line's item.
    switch (current.column()) {
    case ItemColumn:
        pickItem(row);
        break;
    case PriceColumn:
        DBGrid1->setCurrentIndex(lines.index(row, QuantityColumn));
        break;
    default: {
        // On the last line the cursor stays on that line. Example: with 50 lines, Enter on row 49
        // goes to row 49's item column.
        const int next = row + 1 < lines.count() ? row + 1 : row;
        postLine();
        DBGrid1->setCurrentIndex(lines.index(next, ItemColumn));
        break;
    }
    }
}

void TFormxzrk::DBGrid1EditButtonClick()
{
    Dataset &lines = *m_data->qxhmxbd;
    const QModelIndex current = DBGrid1->currentIndex();
    // Nothing happens when the grid is closed or empty, or has no current cell.
    if (!lines.isOpen() || lines.isEmpty() || !current.isValid())
        return;
    pickItem(current.row());
}

void TFormxzrk::pickItem(int row)
{
    Dataset &lines = *m_data->qxhmxbd;
    Dataset &items = *m_data->qdcty;
    reportErrors(
        [&] {
            // The item list goes into qdcty, the same query the card search uses; it is closed
            // again below, whatever the outcome.
            lookups::openAllItems(*m_data);
            if (items.isEmpty()) {
                items.close();
                desktop::message(QStringLiteral("没有查询到您需要的记录！"));
                // The cursor goes back to the item cell the picker was opened from.
                DBGrid1->setCurrentIndex(lines.index(row, ItemColumn));
                return;
            }
            const std::optional<lookups::Item> item = TFormdcjcxm::pick(*m_data, this);
            // A cancelled pick changes nothing on the line.
            if (!item)
                return;
            lines.setValue(row, ItemField, sql::text(item->tjmc));
            lines.setValue(row, PriceField, item->je);
            // The line stays unposted until its quantity is entered.
            m_movingWithinRow = true;
            DBGrid1->setCurrentIndex(lines.index(row, QuantityColumn));
            m_movingWithinRow = false;
        },
        this);
    // Reset again in case the move threw and skipped the reset inside.
    m_movingWithinRow = false;
    items.close();
    // The focus returns to the grid after the picker or the message.
    backFromPicker(DBGrid1);
}

void TFormxzrk::recomputeBalanceAfter()
{
    // When examsheet::balanceAfter gives no value, Edit29 keeps its text; recomputeChange treats
    // Edit31 the same way.
    if (const auto v = examsheet::balanceAfter(Edit27->text(), Edit28->text()))
        Edit29->setText(*v);
}

void TFormxzrk::recomputeChange()
{
    if (const auto v = examsheet::change(Edit28->text(), Edit30->text(), Edit26->text()))
        Edit31->setText(*v);
}

void TFormxzrk::Edit26Change()
{
    // An emptied total becomes 0. That setText fires this handler again, which then recomputes, so
    // returning here avoids recomputing twice.
    if (Edit26->text().isEmpty()) {
        Edit26->setText(QStringLiteral("0"));
        return;
    }
    recomputeChange();
}

void TFormxzrk::Edit28Change()
{
    if (Edit28->text().isEmpty()) {
        Edit28->setText(QStringLiteral("0"));
        // The 0 is selected, so the next key typed replaces it.
        Edit28->selectAll();
        return;
    }
    // The deduction affects both the balance after and the change.
    recomputeBalanceAfter();
    recomputeChange();
}

void TFormxzrk::Edit30Change()
{
    if (Edit30->text().isEmpty()) {
        Edit30->setText(QStringLiteral("0"));
        Edit30->selectAll();
        return;
    }
    recomputeChange();
}

bool TFormxzrk::eventFilter(QObject *watched, QEvent *event)
{
    // Only keys sent to the grid itself arrive here; keys in an open editor go to
    // LineDelegate::eventFilter.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBGrid1KeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormxzrk::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No button is a default one: Enter presses only the focused button.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()))
            button->click();
        return;
    case Qt::Key_Escape:
        // The sheet closes through "返回" only.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
