/*
 * Edits an operator's rights. Three list views are bound to the shared datasets funk (top menus),
 * subfunk (items) and yhgrant (held rights). A change of funk's current row reloads the items.
 * Choosing a code in ComboBox1 loads that operator's rights and caches the grantee. Focus entering
 * a list records it as the active list and switches between the grant buttons (SB1, sb2) and the
 * revoke buttons (SB3, SB4). Each grant or revoke calls into rights and then reopens yhgrant, so
 * Look2 shows what the database now holds.
 */
#include "yhsqglfm.h"

#include "platform/desktop/errors.h"
#include "rights.h"

#include "data/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QToolTip>

namespace {

const QString ownerename = QStringLiteral("ownerename");

// The tooltip palette is application-wide: it is tinted when the screen is built and set back to
// white in closeEvent.
void setHintColour(const QColor &colour)
{
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, colour);
    QToolTip::setPalette(palette);
}
const QString funcename = QStringLiteral("funcename");

// Shows one field of a dataset in a list and keeps the list's current item and the
// dataset's current row together.
void bindList(QListView *view, Dataset *dataset, const QString &field)
{
    view->setModel(dataset);
    auto follow = [view, dataset, field] {
        // The column is looked up by field name each time; a missing field (-1) falls back to
        // column 0.
        view->setModelColumn(qMax(0, dataset->columnOfField(field)));
        if (dataset->currentRow() >= 0)
            view->setCurrentIndex(dataset->index(dataset->currentRow(), view->modelColumn()));
    };
    // The column is found again on every reopen, since the query behind the dataset can change,
    // and the current row is reselected.
    QObject::connect(dataset, &Dataset::opened, view, follow);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, dataset,
                     [dataset](const QModelIndex &index) {
                         // The check stops the view and the dataset from setting each other's row
                         // over and over.
                         if (index.isValid() && index.row() != dataset->currentRow())
                             dataset->setCurrentRow(index.row());
                     });
    // Also covers a dataset that is already open when it is bound.
    follow();
}

} // namespace

Tyhsqglfm::Tyhsqglfm(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    // No border icons: the screen is left through "关闭".
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    closeOnClose(m_data->funk);
    closeOnClose(m_data->subfunk);
    closeOnClose(m_data->yhgrant);
    setHintColour(QColor(221, 26, 99));

    bindList(Look1, m_data->funk, QStringLiteral("ownercname"));
    bindList(look3, m_data->subfunk, QStringLiteral("funccname"));
    bindList(Look2, m_data->yhgrant, QStringLiteral("funccname"));
    // Errors from loading the items are shown inside the slot rather than thrown out of it.
    connect(m_data->funk, &Dataset::currentRowChanged, this,
            [this] { reportErrors([this] { rights::showItemsOfCurrentMenu(*m_data); }); });

    for (QWidget *w : {static_cast<QWidget *>(Look1), static_cast<QWidget *>(look3), static_cast<QWidget *>(Look2),
                       static_cast<QWidget *>(ComboBox1)})
        w->installEventFilter(this);
    connect(ComboBox1, &QComboBox::activated, this, &Tyhsqglfm::ComboBox1Change);
    // A click gives the list the focus, so eventFilter's FocusIn makes it the active list.
    connect(Look1, &QListView::clicked, Look1, qOverload<>(&QWidget::setFocus));
    connect(look3, &QListView::clicked, look3, qOverload<>(&QWidget::setFocus));
    connect(Look2, &QListView::clicked, Look2, qOverload<>(&QWidget::setFocus));
    connect(Look1, &QListView::doubleClicked, this, &Tyhsqglfm::Look1DblClick);
    connect(look3, &QListView::doubleClicked, this, &Tyhsqglfm::look3DblClick);
    connect(Look2, &QListView::doubleClicked, this, &Tyhsqglfm::Look2DblClick);
    connect(SB1, &QPushButton::clicked, this, &Tyhsqglfm::SB1Click);
    connect(sb2, &QPushButton::clicked, this, &Tyhsqglfm::sb2Click);
    connect(SB3, &QPushButton::clicked, this, &Tyhsqglfm::SB3Click);
    connect(SB4, &QPushButton::clicked, this, &Tyhsqglfm::SB4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tyhsqglfm::BitBtn1Click);
}

void Tyhsqglfm::closeEvent(QCloseEvent *event)
{
    Screen::closeEvent(event);
    // The shared tooltip colour is restored only after the base has handled the close.
    setHintColour(Qt::white);
}

bool Tyhsqglfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == Look1)
            Look1Enter();
        else if (watched == look3)
            look3Enter();
        else if (watched == Look2)
            Look2Enter();
    } else if (event->type() == QEvent::FocusOut && watched == ComboBox1) {
        ComboBox1Exit();
    }
    return Screen::eventFilter(watched, event);
}

QString Tyhsqglfm::chosenCode() const
{
    // With no entry selected (index -1), the result is a null QString; callers test isNull to mean
    // that no operator is chosen.
    return ComboBox1->currentIndex() < 0 ? QString() : ComboBox1->currentText();
}

rights::Grantee Tyhsqglfm::chosenGrantee() const
{
    const QString code = chosenCode();
    // Uses the grantee cached by ComboBox1Change while the code is the same; otherwise the grantee
    // is read again.
    return m_grantee.code == code ? m_grantee : rights::grantee(m_data->main(), code);
}

void Tyhsqglfm::markActive(ActiveList list)
{
    m_active = list;
    const QString red = QStringLiteral("color: rgb(255, 0, 0);");
    // The active list's label turns red; the others lose their style.
    Label1->setStyleSheet(list == ActiveList::Menus ? red : QString());
    Label5->setStyleSheet(list == ActiveList::Items ? red : QString());
    Label2->setStyleSheet(list == ActiveList::Granted ? red : QString());
}

void Tyhsqglfm::setGranting(bool granting)
{
    // Granting and revoking exclude each other: one pair of buttons is enabled, the other
    // disabled.
    SB1->setEnabled(granting);
    sb2->setEnabled(granting);
    SB3->setEnabled(!granting);
    SB4->setEnabled(!granting);
}

bool Tyhsqglfm::reloadGranted()
{
    const QString code = chosenCode();
    // Returns false when opening the rights failed; the error has already been reported.
    return reportErrors([&] { rights::openGranted(*m_data, code); });
}

void Tyhsqglfm::FormShow()
{
    ComboBox1->setFocus();
    QString collision;
    // A non-empty result is a message about a clash of codes, and it is shown.
    reportErrors([&] { collision = rights::trimFirstOperatorCode(m_data->main()); });
    if (!collision.isEmpty())
        desktop::message(collision);
    reportErrors([this] {
        rights::openCatalogue(*m_data);
        ComboBox1->clear();
        ComboBox1->addItems(rights::operatorCodes(m_data->main()));
        // No code is preselected, so every action stays refused until the operator picks one.
        ComboBox1->setCurrentIndex(-1);
    });
    // Closing yhgrant empties Look2 and keeps Look1Enter from enabling grants before a code is
    // chosen.
    m_data->yhgrant->close();
}

void Tyhsqglfm::ComboBox1Change()
{
    const QString code = chosenCode();
    if (code.isNull())
        return;
    // If the rights cannot be loaded, the name and the cached grantee keep their old values.
    if (!reloadGranted())
        return;
    reportErrors([&] {
        Edit1->setText(rights::operatorName(*m_data, code));
        m_grantee = rights::grantee(m_data->main(), code);
    });
    Look1->setCursor(Qt::PointingHandCursor);
    look3->setCursor(Qt::PointingHandCursor);
}

void Tyhsqglfm::ComboBox1Exit()
{
    // Leaving the combo reloads the rights of whatever code it now shows.
    if (!chosenCode().isNull())
        reloadGranted();
}

void Tyhsqglfm::Look1Enter()
{
    // Grants from the menu list are enabled only once an operator's rights are loaded.
    if (m_data->yhgrant->isOpen() && !chosenCode().isNull()) {
        setGranting(true);
        Look1->setCursor(Qt::PointingHandCursor);
    }
    markActive(ActiveList::Menus);
}

void Tyhsqglfm::look3Enter()
{
    if (!chosenCode().isNull()) {
        setGranting(true);
        look3->setCursor(Qt::PointingHandCursor);
    }
    markActive(ActiveList::Items);
}

void Tyhsqglfm::Look2Enter()
{
    // Revoking is enabled only when the menu catalogue is open.
    if (m_data->funk->isOpen())
        setGranting(false);
    markActive(ActiveList::Granted);
}

void Tyhsqglfm::grant(bool item)
{
    const QString code = chosenCode();
    const QString menu = m_data->funk->text(ownerename);
    // An item grant needs a current subfunk row; a menu grant goes ahead without one.
    if (item && m_data->subfunk->currentRow() < 0)
        return;
    const QString entry = m_data->subfunk->text(funcename);
    reportErrors([&] {
        if (item)
            rights::grantItem(m_data->main(), m_data->dialect(), chosenGrantee(), menu, entry);
        else
            rights::grantMenu(m_data->main(), m_data->dialect(), chosenGrantee(), menu);
    });
    // Reloads even after a failed grant, so Look2 shows the stored state.
    reloadGranted();
}

void Tyhsqglfm::SB1Click()
{
    if (chosenCode().isNull()) {
        desktop::message(QStringLiteral("代号不能为空！"));
        return;
    }
    // SB1 is disabled while Look2 is active, so this also stops grants from the held-rights list.
    if (m_data->funk->isEmpty() || !SB1->isEnabled())
        return;
    // With None or Granted active, nothing is granted.
    if (m_active == ActiveList::Menus)
        grant(false);
    else if (m_active == ActiveList::Items)
        grant(true);
}

void Tyhsqglfm::Look1DblClick()
{
    if (m_data->funk->isEmpty() || !SB1->isEnabled() || chosenCode().isNull()) {
        desktop::error(QStringLiteral("没有选择权限等级，操作无效!"), QStringLiteral("提示"));
        return;
    }
    grant(false);
}

void Tyhsqglfm::look3DblClick()
{
    if (m_data->funk->isEmpty() || !SB1->isEnabled() || chosenCode().isNull()) {
        desktop::error(QStringLiteral("没有选择权限等级，操作无效!"), QStringLiteral("提示"));
        return;
    }
    grant(true);
}

void Tyhsqglfm::withdraw(bool protectedAsBox)
{
    const QString code = chosenCode();
    if (code.isNull()) {
        desktop::message(QStringLiteral("代号不能为空！"));
        return;
    }
    // Protected codes are never changed; the two callers differ only in the kind of box they show.
    if (rights::isProtected(code)) {
        if (protectedAsBox)
            desktop::information(QStringLiteral("超级用户不能修改!"));
        else
            desktop::message(QStringLiteral("超级用户不能修改!"));
        return;
    }
    Dataset *granted = m_data->yhgrant;
    // With no rights loaded, or none held, there is nothing to withdraw.
    if (!granted->isOpen() || granted->isEmpty())
        return;
    // Both values come from yhgrant's current row, which follows Look2's current item.
    const QVariant iid = granted->field(QStringLiteral("iid"));
    const QString holder = granted->text(QStringLiteral("loginuser"));
    reportErrors([&] { rights::revoke(m_data->main(), iid, holder); });
    reloadGranted();
}

void Tyhsqglfm::SB3Click()
{
    withdraw(true);
}

void Tyhsqglfm::Look2DblClick()
{
    withdraw(false);
}

void Tyhsqglfm::SB4Click()
{
    const QString code = chosenCode();
    if (code.isNull()) {
        desktop::message(QStringLiteral("代号不能为空！"));
        return;
    }
    if (rights::isProtected(code)) {
        desktop::information(QStringLiteral("超级用户不能修改!"));
        return;
    }
    // The success message appears only if revokeAll did not fail.
    if (!reportErrors([&] { rights::revokeAll(m_data->main(), m_data->dialect(), chosenGrantee()); }))
        return;
    desktop::message(QStringLiteral("用户权限删除成功！"));
    reloadGranted();
}

void Tyhsqglfm::sb2Click()
{
    const QString code = chosenCode();
    if (code.isNull()) {
        desktop::message(QStringLiteral("代号不能为空！"));
        return;
    }
    // Reloads whether or not grantAll succeeded, so Look2 always matches the database.
    reportErrors([&] { rights::grantAll(m_data->main(), m_data->dialect(), chosenGrantee()); });
    reloadGranted();
}

void Tyhsqglfm::BitBtn1Click()
{
    close();
}
