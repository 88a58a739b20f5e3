/*
 * Operator screen over the shared quserk dataset. Mode records whether the fields show a new
 * operator (Add), a row being changed (Modify) or just the current row (Browse). m_changed marks
 * typing outside Add; isPending combines the two and decides whether moving to another row
 * overwrites the fields. Writes go through the operators functions with m_shown, the row as
 * listed. When they throw operators::Changed, showStoredAfter reloads what is stored. A
 * single-shot timer turns the opening Add state into Browse half a second after FormShow.
 */
#include "userfm.h"

#include "platform/desktop/errors.h"
#include "dialogfm.h"
#include "mmlr1.h"
#include "operators.h"
#include "xgxm.h"

#include "data/dbhouse.h"
#include "common/keyfilter.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/trim.h"

#include <QCloseEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Column names of userk shared by the grid, the fields and listedRow.
const QString dm = QStringLiteral("dm");
const QString loginuser = QStringLiteral("loginuser");
const QString userid = QStringLiteral("userid");

class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every cell the delegate paints is centred, whatever the model's own alignment.
        option->displayAlignment = Qt::AlignCenter;
    }
};

// The pd column goes into Listed along with code, name and id, so writes can compare the whole row
// as shown.
operators::Listed listedRow(const Dataset &list, int row)
{
    return {sql::toText(list.value(row, dm)), sql::toText(list.value(row, loginuser)),
            sql::toText(list.value(row, userid)), sql::toText(list.value(row, QStringLiteral("pd")))};
}

} // namespace

Tuserfm::Tuserfm(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    // No border icons: the screen is left through "返回".
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    closeOnClose(m_data->quserk);
    Panel1->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("密码修改"));
    N1->setObjectName(QStringLiteral("N1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // Single-shot: FormShow starts it once, and its timeout cancels into Browse.
    Timer1->setSingleShot(true);

    Dataset *list = m_data->quserk;
    DBGrid1->setColumns(list, {{dm, QStringLiteral("用户代码")},
                               {loginuser, QStringLiteral("用户姓名")},
                               {userid, QStringLiteral("用户ID")}});
    DBGrid1->setTitleSort(false);
    // Code and name are centred in their columns.
    auto *centred = new CentredDelegate(DBGrid1);
    // The delegate is parented to the grid and set only on columns 0 and 1, so the id column keeps
    // default alignment.
    DBGrid1->setItemDelegateForColumn(0, centred);
    DBGrid1->setItemDelegateForColumn(1, centred);

    auto *numbers = new NumericKeyEventFilter(this);
    DBEdit3->installEventFilter(numbers);
    // Focus events of the code field reach eventFilter, which rechecks whether it must be
    // read-only.
    DBEdit1->installEventFilter(this);

    connect(spSkinButton1, &QPushButton::clicked, this, &Tuserfm::spSkinButton1Click);
    // Each tool button clicks a hidden panel button, so both routes run the same slot.
    connect(spSkinButton2, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    connect(spSkinButton3, &QPushButton::clicked, BitBtn3, &QPushButton::click);
    connect(spSkinButton4, &QPushButton::clicked, BitBtn6, &QPushButton::click);
    connect(spSkinButton5, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(spSkinButton6, &QPushButton::clicked, BitBtn7, &QPushButton::click);
    connect(spSkinButton7, &QPushButton::clicked, BitBtn4, &QPushButton::click);
    connect(BitBtn5, &QPushButton::clicked, this, &Tuserfm::spSkinButton1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tuserfm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tuserfm::BitBtn3Click);
    connect(BitBtn6, &QPushButton::clicked, this, &Tuserfm::BitBtn6Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tuserfm::BitBtn1Click);
    connect(BitBtn7, &QPushButton::clicked, this, &Tuserfm::N1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QWidget::close);
    connect(N1, &QAction::triggered, this, &Tuserfm::N1Click);
    connect(BitBtn8, &QPushButton::clicked, this, &Tuserfm::BitBtn8Click);
    connect(Timer1, &QTimer::timeout, this, &Tuserfm::Timer1Timer);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    connect(DBGrid1, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { DBGrid1CellClick(index.row()); });
    connect(list, &Dataset::currentRowChanged, this, [this] {
        // Moving to another operator drops what was typed for the one before.
        if (m_mode == Mode::Browse || !isPending()) {
            m_changed = false;
            showCurrentRow();
        }
    });
    connect(DBEdit1, &QLineEdit::textChanged, this, &Tuserfm::DBEdit1Change);
    connect(DBEdit1, &QLineEdit::returnPressed, DBEdit2, qOverload<>(&QWidget::setFocus));
    connect(DBEdit2, &QLineEdit::returnPressed, DBEdit3, qOverload<>(&QWidget::setFocus));
    connect(DBEdit3, &QLineEdit::returnPressed, this, &Tuserfm::BitBtn1Click);
    // Typing into a field changes the row shown: the code field is editable while browsing
    // too (but for the super user's code), the id field always.
    for (QLineEdit *edit : {DBEdit1, DBEdit2, DBEdit3})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            // Add is pending anyway, so m_changed is only set in Browse and Modify.
            if (m_mode != Mode::Add)
                m_changed = true;
        });
}

void Tuserfm::closeEvent(QCloseEvent *event)
{
    // Stopped so a timeout cannot run BitBtn6Click after the screen closed.
    Timer1->stop();
    Screen::closeEvent(event);
}

bool Tuserfm::eventFilter(QObject *watched, QEvent *event)
{
    // Focus in and focus out both recheck the read-only state.
    if (watched == DBEdit1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        DBEdit1Enter();
    return Screen::eventFilter(watched, event);
}

void Tuserfm::reopenList()
{
    m_data->quserk->open(m_data->main(), QStringLiteral("select * from userk"));
}

void Tuserfm::showCurrentRow()
{
    const Dataset *list = m_data->quserk;
    DBEdit1->setText(list->text(dm));
    DBEdit2->setText(list->text(loginuser));
    DBEdit3->setText(list->text(userid));
    // With no current row, for example an empty list, the original code and shown row are empty.
    m_originalCode = list->currentRow() < 0 ? QString() : list->text(dm);
    m_shown = list->currentRow() < 0 ? operators::Listed{} : listedRow(*list, list->currentRow());
}

void Tuserfm::showStoredAfter(bool changedElsewhere)
{
    // Nothing happens unless the write was refused with Changed; other failures keep the fields as
    // they are.
    if (!changedElsewhere)
        return;
    setFieldsEditable(false);
    setMode(Mode::Browse);
    // Reopen failures are reported, and the fields are still redrawn from whatever the dataset
    // holds.
    reportErrors([this] { reopenList(); });
    showCurrentRow();
}

void Tuserfm::setFieldsEditable(bool editable)
{
    // DBEdit3 is not touched, so the id field stays editable in every mode.
    DBEdit1->setReadOnly(!editable);
    DBEdit2->setReadOnly(!editable);
}

void Tuserfm::setMode(Mode mode)
{
    m_mode = mode;
    // Each mode change clears m_changed, so no typing carries over into the new mode.
    m_changed = false;
}

void Tuserfm::FormShow()
{
    reportErrors([this] { reopenList(); });
    setFieldsEditable(true);
    // The screen opens in Add with empty fields; the timer then cancels into Browse on the current
    // row.
    setMode(Mode::Add);
    DBEdit1->clear();
    DBEdit2->clear();
    DBEdit3->clear();
    Timer1->start();
}

void Tuserfm::Timer1Timer()
{
    Timer1->stop();
    BitBtn6Click();
}

void Tuserfm::spSkinButton1Click()
{
    setFieldsEditable(true);
    setMode(Mode::Add);
    DBEdit1->clear();
    DBEdit2->clear();
    DBEdit3->clear();
    // The code comes first, as the fields are laid out.
    DBEdit1->setFocus();
}

void Tuserfm::BitBtn2Click()
{
    const QString code = DBEdit1->text();
    // m_clickedUserCode is trimmed and upper-cased, so a clicked " admin " row is refused as well.
    if ((!code.isEmpty() && operators::looksLikeSuperUser(code)) || m_clickedUserCode == QLatin1String("ADMIN")) {
        DBEdit1->setReadOnly(true);
        desktop::message(QStringLiteral("超级用户不能修改！"));
        return;
    }
    setFieldsEditable(true);
    // Only Browse becomes Modify; an Add in progress stays Add.
    if (m_mode == Mode::Browse)
        m_mode = Mode::Modify;
}

void Tuserfm::BitBtn3Click()
{
    Dataset *list = m_data->quserk;
    int stored = 0;
    // The count is read from the database, not the list. When only one operator is stored,
    // deleting is refused.
    if (!reportErrors([&] { stored = operators::count(m_data->main()); }))
        return;
    if (stored == 1) {
        desktop::information(QStringLiteral("系统至少要有一条用户登录记录!"));
        return;
    }
    // In Add an empty list is no obstacle, because deleting then only discards the new row.
    if (!hasRows(list) && m_mode != Mode::Add) {
        desktop::information(QStringLiteral("没有数据记录可删除了!"));
        return;
    }
    if (!desktop::ask(QStringLiteral("您确定要删除该记录吗？!"), QStringLiteral("提示")))
        return;
    if (m_mode == Mode::Add) {
        // The unsaved new row is dropped by cancelling; nothing is written.
        BitBtn6Click();
        return;
    }
    const operators::Listed shown = listedRow(*list, list->currentRow());
    if (operators::isSuperUser(shown.code)) {
        desktop::information(QStringLiteral("超级用户，不能删除!"));
        return;
    }
    bool changedElsewhere = false;
    reportErrors([&] {
        try {
            operators::remove(m_data->main(), m_data->dialect(), shown);
        } catch (const operators::Changed &) {
            changedElsewhere = true;
            // Rethrown so reportErrors shows the message; the flag lets showStoredAfter reload the
            // list afterwards.
            throw;
        }
        setMode(Mode::Browse);
        reopenList();
        showCurrentRow();
    });
    showStoredAfter(changedElsewhere);
}

void Tuserfm::BitBtn6Click()
{
    setFieldsEditable(false);
    setMode(Mode::Browse);
    showCurrentRow();
}

void Tuserfm::BitBtn1Click()
{
    const operators::Operator row{DBEdit1->text(), DBEdit2->text(), DBEdit3->text()};
    // In Add there is no original code, so check treats the row as a new operator.
    const QString original = m_mode == Mode::Add ? QString() : m_originalCode;
    const FieldWidgets fields{{QStringLiteral("code"), DBEdit1},
                              {QStringLiteral("name"), DBEdit2},
                              {QStringLiteral("id"), DBEdit3}};
    if (!reportErrors([&] { operators::check(m_data->main(), row, original); }, this, fields))
        return;

    QString password;
    {
        TDialogfm dialog(*m_data, this);
        const int result = desktop::execDialog(&dialog);
        password = dialog.password();
        // Without a password nothing is saved: the row stays pending.
        if (result != QDialog::Accepted || password.isEmpty())
            return;
    }
    // Only the super user may give another operator a password without knowing the old
    // one: for anyone else the password typed must be that operator's own, which stays.
    const bool mustKnowPassword = m_mode != Mode::Add
                                  && !operators::maySetPasswordWithoutOld(m_data->CurrentUserCode, m_originalCode);
    bool saved = true;
    bool changedElsewhere = false;
    const bool written = reportErrors(
        [&] {
            // With nothing added or typed there is nothing to save, so the save is refused through
            // operators::codeTaken and nothing is written.
            if (!isPending())
                throw operators::codeTaken();
            if (m_mode == Mode::Add) {
                operators::add(m_data->main(), m_data->dialect(), row, password);
                return;
            }
            try {
                saved = operators::update(m_data->main(), m_data->dialect(), m_shown, row, password, mustKnowPassword);
            } catch (const operators::Changed &) {
                changedElsewhere = true;
                throw;
            }
        },
        this, fields);
    if (!written) {
        // Any failure leaves Browse mode; the fields are reloaded only when the failure was
        // Changed.
        setMode(Mode::Browse);
        showStoredAfter(changedElsewhere);
        return;
    }
    // update returned false because the old password did not match; the mode is kept so the user
    // can try again.
    if (!saved) {
        desktop::message(QStringLiteral("原密码输入不对！"));
        return;
    }
    setFieldsEditable(false);
    setMode(Mode::Browse);
    reportErrors([this] { reopenList(); });
    showCurrentRow();
}

void Tuserfm::N1Click()
{
    PasswordChange entered;
    {
        Tmmlr1_fm dialog(*m_data, this);
        if (desktop::execDialog(&dialog) != QDialog::Accepted)
            return;
        entered = dialog.entered();
    }
    if (entered.oldPassword.isEmpty() || entered.newPassword.isEmpty())
        return;
    bool changed = false;
    const bool done = reportErrors([&] {
        // The code is taken from the field, which may have been typed over, not from the current
        // row.
        changed = operators::changePassword(m_data->main(), DBEdit1->text(), entered.oldPassword, entered.newPassword);
    });
    if (!done)
        return;
    // A false result means the old password did not match.
    desktop::message(changed ? QStringLiteral("密码成功更改！") : QStringLiteral("原密码输入不对！"));
}

void Tuserfm::BitBtn8Click()
{
    Dataset *list = m_data->quserk;
    if (!hasRows(list))
        return;
    const operators::Listed shown = listedRow(*list, list->currentRow());
    TFormxgxm dialog(*m_data, this);
    // Only Edit2's text is used afterwards; the code is shown for reference.
    dialog.Edit1->setText(shown.code);
    dialog.Edit2->setText(shown.name);
    if (desktop::execDialog(&dialog) != QDialog::Accepted)
        return;
    bool changedElsewhere = false;
    reportErrors([&] {
        try {
            operators::rename(m_data->main(), m_data->dialect(), shown, dialog.Edit2->text());
        } catch (const operators::Changed &) {
            changedElsewhere = true;
            throw;
        }
        list->requery(dm);
        // Fields are redrawn only in Browse, so a pending addition or change is not overwritten.
        if (m_mode == Mode::Browse)
            showCurrentRow();
    });
    showStoredAfter(changedElsewhere);
}

void Tuserfm::DBGrid1CellClick(int row)
{
    Dataset *list = m_data->quserk;
    // Clicks outside the rows, or on an empty list, are ignored.
    if (!hasRows(list) || row < 0 || row >= list->count())
        return;
    m_clickedUserCode = text::trim(sql::toText(list->value(row, dm))).toUpper();
    // Only the ADMIN row locks the code field; clicking any other row unlocks it.
    DBEdit1->setReadOnly(m_clickedUserCode == QLatin1String("ADMIN"));
}

void Tuserfm::DBEdit1Enter()
{
    DBEdit1->setReadOnly(operators::looksLikeSuperUser(DBEdit1->text()));
}

void Tuserfm::DBEdit1Change()
{
    // Clearing the field leaves its read-only state as it was.
    if (!DBEdit1->text().isEmpty())
        DBEdit1Enter();
}
