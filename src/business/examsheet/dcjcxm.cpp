/*
 * One picker dialog serves both item and card lookups: the Kind given at construction sets the
 * title, prompt and grid columns over the shared qdcty dataset, and decides which search BitBtn3
 * runs. TFormdcjcxm and TFormdcbkxx read the chosen row back as an item or a card; their static
 * pick runs the dialog, keeps its result and returns nothing unless it was accepted. Enter is
 * routed by hand: in the edit it searches, in the grid it accepts, elsewhere it clicks the focused
 * button.
 */
#include "dcjcxm.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>

LookupPicker::LookupPicker(Kind kind, Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
    , m_kind(kind)
{
    setupUi(this);
    // These flags leave only the title bar and the close button on the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Dataset *q = m_data->qdcty;
    if (m_kind == Kind::Item) {
        setWindowTitle(QStringLiteral("项目记录查询"));
        Label1->setText(QStringLiteral("输入项目名称"));
        dbgrid1->setColumns(q, {{QStringLiteral("tjmc"), QStringLiteral("项目名称"), 260},
                                {QStringLiteral("je"), QStringLiteral("单价"), 90},
                                {QStringLiteral("bzsm"), QStringLiteral("备注")}});
    } else {
        setWindowTitle(QStringLiteral("体检卡信息查询"));
        Label1->setText(QStringLiteral("体检卡号或卡编号或姓名或电话"));
        dbgrid1->setColumns(q, {{QStringLiteral("tjkh"), QStringLiteral("体检卡号"), 130},
                                {QStringLiteral("kbh"), QStringLiteral("卡编号"), 100},
                                {QStringLiteral("xm"), QStringLiteral("姓名"), 90},
                                {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 120},
                                {QStringLiteral("ye"), QStringLiteral("当前卡中余额")}});
    }
    // With tab navigation inside the grid turned off, Tab moves on to the next control instead of
    // the next cell.
    dbgrid1->setTabKeyNavigation(false);
    dbgrid1->horizontalHeader()->setStretchLastSection(true);

    // A double click accepts through BitBtn1, so it takes the same path as the button.
    connect(dbgrid1, &QAbstractItemView::doubleClicked, BitBtn1, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, &LookupPicker::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &LookupPicker::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &LookupPicker::BitBtn3Click);
    dbgrid1->installEventFilter(this);
    Edit1->installEventFilter(this);

    // A card list is usually short and chosen from; items are searched for first.
    if (m_kind == Kind::Card && !q->isEmpty())
        dbgrid1->setFocus();
    else
        Edit1->setFocus();
}

int LookupPicker::chosenRow() const
{
    if (!hasRows(m_data->qdcty))
        return -1;
    // The grid's current index wins; without a valid index the dataset's current row is used. An
    // empty list gives -1.
    return dbgrid1->currentIndex().isValid() ? dbgrid1->currentIndex().row() : m_data->qdcty->currentRow();
}

// "确定" on an empty list hands back an empty choice, as the fields of no row read.
std::optional<lookups::Item> TFormdcjcxm::choice() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const int row = chosenRow();
    return row < 0 ? lookups::Item() : lookups::itemAt(*m_data->qdcty, row);
}

std::optional<lookups::Item> TFormdcjcxm::pick(Tdbhouse &data, QWidget *owner)
{
    TFormdcjcxm picker(data, owner);
    // The result is set from execDialog's return value, so choice() reads exactly that outcome.
    picker.setResult(desktop::execDialog(&picker));
    return picker.choice();
}

std::optional<lookups::Card> TFormdcbkxx::choice() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    const int row = chosenRow();
    // As with items, an accepted empty list gives a default Card.
    return row < 0 ? lookups::Card() : lookups::cardAt(*m_data->qdcty, row);
}

std::optional<lookups::Card> TFormdcbkxx::pick(Tdbhouse &data, QWidget *owner)
{
    TFormdcbkxx picker(data, owner);
    picker.setResult(desktop::execDialog(&picker));
    return picker.choice();
}

void LookupPicker::BitBtn1Click()
{
    accept();
}

void LookupPicker::BitBtn2Click()
{
    reject();
}

void LookupPicker::BitBtn3Click()
{
    reportErrors(
        [this] {
            // Which search runs depends only on m_kind; both take the edit's text as typed.
            if (m_kind == Kind::Item)
                lookups::searchItems(*m_data, Edit1->text());
            else
                lookups::searchCards(*m_data, Edit1->text());
        },
        this);
}

void LookupPicker::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button and nothing else: no button is a default one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // When focus is on a widget other than a button, Enter does nothing at all.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()))
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LookupPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == dbgrid1) {
                // Enter in the grid accepts the current row, like a double click.
                BitBtn1->click();
                return true;
            }
            if (watched == Edit1) {
                // Enter in the edit searches, then moves focus to the grid when rows were found,
                // so a second Enter accepts one of them.
                BitBtn3->click();
                if (!m_data->qdcty->isEmpty())
                    dbgrid1->setFocus();
                return true;
            }
        }
    }
    // Other keys, and Enter in other widgets, go on to the usual handling.
    return QDialog::eventFilter(watched, event);
}
