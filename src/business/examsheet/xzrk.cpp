#include "xzrk.h"
#include "ui_xzrk.h"

#include "data/global.h"
#include "business/examsheet/dcjcxm.h"
#include "screens/fieldvalue.h"
#include "business/examsheet/sheetprint.h"
#include "common/brdate.h"
#include "common/docno.h"
#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/text/money.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cmath>
#include <functional>


namespace {

const QString ItemField = QStringLiteral("xmmc");
const QString PriceField = QStringLiteral("dj");
const QString QuantityField = QStringLiteral("sl");
const QString AmountField = QStringLiteral("je");
enum Column { ItemColumn = 0, PriceColumn = 1, QuantityColumn = 2, AmountColumn = 3 };
const int BlankRows = 50;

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
// move; the item column has the ellipsis button, in the editor and on the current row.
class LineDelegate : public QStyledItemDelegate {
public:
    LineDelegate(QAbstractItemView *view, std::function<void()> onEnter, std::function<void()> onEditButton)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_onEnter(std::move(onEnter))
        , m_onEditButton(std::move(onEditButton))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (index.column() == ItemColumn) {
            editor->setMaxLength(100);
            QAction *button = editor->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
            auto *self = const_cast<LineDelegate *>(this);
            QObject::connect(button, &QAction::triggered, editor, [self, editor] {
                emit self->commitData(editor);
                emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
                QTimer::singleShot(0, self->m_view, self->m_onEditButton);
            });
        } else {
            editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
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
        if (event->type() == QEvent::MouseButtonRelease && showsButton(index)
            && buttonRect(option.rect).contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            QTimer::singleShot(0, m_view, m_onEditButton);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *editor = qobject_cast<QWidget *>(object);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // The editor goes away with this event; the move runs after it.
                QTimer::singleShot(0, m_view, m_onEnter);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    bool showsButton(const QModelIndex &index) const
    {
        return index.column() == ItemColumn && index.row() == m_view->currentIndex().row()
               && !m_view->indexWidget(index);
    }
    static QRect buttonRect(const QRect &cell)
    {
        return QRect(cell.right() - 21, cell.top() + 1, 21, cell.height() - 2);
    }

    QAbstractItemView *m_view;
    std::function<void()> m_onEnter;
    std::function<void()> m_onEditButton;
};

} // namespace

TFormxzrk::TFormxzrk(QWidget *owner, Tdbhouse *data)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TFormxzrk>())
    , m_data(data)
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    BitBtn12 = ui->BitBtn12;
    Label2 = ui->Label2;
    Edit2 = ui->Edit2;
    Label21 = ui->Label21;
    Edit9 = ui->Edit9;
    BitBtn3 = ui->BitBtn3;
    Label23 = ui->Label23;
    Edit17 = ui->Edit17;
    Label24 = ui->Label24;
    Edit19 = ui->Edit19;
    Label11 = ui->Label11;
    Edit22 = ui->Edit22;
    Label27 = ui->Label27;
    Edit23 = ui->Edit23;
    Label29 = ui->Label29;
    Edit24 = ui->Edit24;
    Label31 = ui->Label31;
    Edit25 = ui->Edit25;
    Label30 = ui->Label30;
    ComboBox1 = ui->ComboBox1;
    Label25 = ui->Label25;
    Edit20 = ui->Edit20;
    DBGrid1 = ui->DBGrid1;
    Panel3 = ui->Panel3;
    BitBtn4 = ui->BitBtn4;
    BitBtn5 = ui->BitBtn5;
    BitBtn6 = ui->BitBtn6;
    BitBtn8 = ui->BitBtn8;
    BitBtn9 = ui->BitBtn9;
    ini = ui->ini;
    ini2 = ui->ini2;
    btnfh = ui->btnfh;
    prt = ui->prt;
    Panel4 = ui->Panel4;
    Label33 = ui->Label33;
    Edit26 = ui->Edit26;
    Label34 = ui->Label34;
    Edit27 = ui->Edit27;
    Label35 = ui->Label35;
    Edit28 = ui->Edit28;
    Label36 = ui->Label36;
    Edit29 = ui->Edit29;
    Label37 = ui->Label37;
    Edit30 = ui->Edit30;
    Label38 = ui->Label38;
    Edit31 = ui->Edit31;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    ComboBox1->lineEdit()->setMaxLength(50);

    Dataset &lines = *m_data->qxhmxbd;
    lines.setVisibleFields({ItemField, PriceField, QuantityField, AmountField});
    lines.setCaption(ItemField, QStringLiteral("项目名称"));
    lines.setCaption(PriceField, QStringLiteral("单价"));
    lines.setCaption(QuantityField, QStringLiteral("数量"));
    lines.setCaption(AmountField, QStringLiteral("金额"));
    lines.setEditableFields({ItemField, PriceField, QuantityField, AmountField});
    DBGrid1->setModel(&lines);
    DBGrid1->setItemDelegate(new LineDelegate(
        DBGrid1, [this] { DBGrid1KeyPress(); }, [this] { DBGrid1EditButtonClick(); }));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the grid; Enter and the arrows move inside it.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(24);
    DBGrid1->verticalHeader()->setMinimumWidth(32);
    DBGrid1->horizontalHeader()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    DBGrid1->setColumnWidth(PriceColumn, 110);
    DBGrid1->setColumnWidth(QuantityColumn, 90);
    DBGrid1->setColumnWidth(AmountColumn, 120);
    DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFormxzrk::sortLines);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, &lines](const QModelIndex &current, const QModelIndex &previous) {
                DBGrid1->viewport()->update();
                if (current.isValid())
                    lines.setCurrentRow(current.row());
                if (!previous.isValid() || m_movingWithinRow)
                    return;
                if (current.row() != previous.row() || current.column() != previous.column())
                    DBGrid1ColExit();
            });
    connect(DBGrid1, &QAbstractItemView::pressed, this, &TFormxzrk::DBGrid1CellClick);
    DBGrid1->installEventFilter(this);

    // A line's amount and the total are whole cents before they are shown or stored; the
    // data module has set je to sl x dj just before.
    connect(&lines, &Dataset::beforePost, this, [](Dataset &d, int row) {
        const double je = sql::toDouble(d.value(row, AmountField));
        if (std::isfinite(je))
            d.setValue(row, AmountField, RoundTo(je, 2));
    });
    connect(m_data, &Tdbhouse::scratchTotalChanged, Edit26, [this](const QString &total) {
        double value = 0;
        Edit26->setText(money::parse(total, &value) ? money::text(RoundTo(value, 2)) : total);
    });
    connect(Edit26, &QLineEdit::textChanged, this, &TFormxzrk::Edit26Change);
    connect(Edit28, &QLineEdit::textChanged, this, &TFormxzrk::Edit28Change);
    connect(Edit30, &QLineEdit::textChanged, this, &TFormxzrk::Edit30Change);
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

TFormxzrk::~TFormxzrk()
{
}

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
    return s;
}

void TFormxzrk::clearHeader()
{
    Edit1->setText(desktop::today().toString(QStringLiteral("yyyy-MM-dd")));
    for (QLineEdit *e : {Edit9, Edit17, Edit19, Edit22, Edit23, Edit24, Edit25, Edit20})
        e->clear();
    ComboBox1->setEditText(QString());
    for (QLineEdit *e : {Edit26, Edit27, Edit28, Edit29, Edit30, Edit31})
        e->setText(QStringLiteral("0"));
}

void TFormxzrk::loadDoctors()
{
    QStringList names;
    QSqlQuery q = sql::exec(m_data->main(), QStringLiteral("select * from jf_ygb order by %1 ")
                                                .arg(m_data->dialect().orderByPinyin(QStringLiteral("ygxm"))));
    const int field = q.record().indexOf(QStringLiteral("ygxm"));
    while (q.next())
        names << sql::toText(q.value(field));
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void TFormxzrk::openLines()
{
    Dataset &lines = *m_data->qxhmxbd;
    lines.open(m_data->local(), QStringLiteral("select * from t_xhmxb order by iid "));
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (!lines.isEmpty())
        DBGrid1->setCurrentIndex(lines.index(0, ItemColumn));
}

void TFormxzrk::iniClick()
{
    try {
        clearHeader();
        Edit2->setText(NextChargeDocNo(*m_data));
        loadDoctors();
        const QSqlDatabase local = m_data->local();
        {
            sql::Transaction transaction(local);
            sql::exec(local, QStringLiteral("delete from t_xhmxb "));
            examsheet::insertBlankLines(local, Edit2->text(), BlankRows);
            transaction.commit();
        }
        openLines();
        m_editing = false;
        m_storedIid = 0;
    } catch (const sql::Error &e) {
        desktop::error(e.message());
    }
}

void TFormxzrk::ini2Click()
{
    try {
        const QString number = Edit2->text();
        clearHeader();
        Edit2->setText(number);
        loadDoctors();
        openLines();
        m_editing = true;
    } catch (const sql::Error &e) {
        desktop::error(e.message());
    }
}

void TFormxzrk::btnfhClick()
{
    try {
        if (sheetprint::groupScratchLines(*m_data))
            openLines();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
    }
}

void TFormxzrk::prtClick()
{
}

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
    report->loadFromFile(desktop::programFolder() + QStringLiteral("/report/sdgrk1w.rmf"));
    return *report;
}

void TFormxzrk::BitBtn5Click()
{
    Dataset &lines = *m_data->qxhmxbd;
    if (!lines.isOpen() || lines.isEmpty())
        return;
    if (Edit1->text().isEmpty()) {
        desktop::message(QStringLiteral("日期不能为空！"));
        return;
    }
    if (Edit9->text().isEmpty()) {
        desktop::message(QStringLiteral("体检卡号不能为空！"));
        Edit9->setFocus();
        return;
    }
    for (QLineEdit *e : {Edit26, Edit27, Edit28, Edit29, Edit30, Edit31}) {
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    }
    if (!postLine())
        return;

    sheetprint::SheetHeader header;
    try {
        header = sheetprint::readSheet(sheet());
    } catch (const fieldvalue::InputError &e) {
        desktop::message(e.message());
        return;
    }
    try {
        sheetprint::fillPrintTables(*m_data, header, *GlobalSettings, desktop::now());
        // Headers in the order written, which is the groups' numeric order.
        m_data->qkh->open(m_data->local(), QStringLiteral("select * from tb_khb order by iid "));
        m_data->qdd->close();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return;
    }
    sheetReport(this, *m_data).showPreview(this);

    try {
        sheetprint::appendBlankLines(m_data->local(), Edit2->text(), 15);
        openLines();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
    }
}

void TFormxzrk::BitBtn8Click()
{
    sheetReport(this, *m_data).design(this);
}

void TFormxzrk::BitBtn12Click()
{
    if (PickDateInto(this, Edit1))
        Edit9->setFocus();
}

void TFormxzrk::BitBtn3Click()
{
    Dataset &cards = *m_data->qdcty;
    try {
        lookups::searchCards(*m_data, Edit9->text());
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return;
    }
    if (cards.isEmpty()) {
        cards.close();
        desktop::message(QStringLiteral("请先进行新卡登记(没有查询到您需要的信息)！"));
        return;
    }
    bool take = cards.count() == 1;
    if (!take) {
        TFormdcbkxx picker(this, m_data);
        take = desktop::execDialog(&picker) == QDialog::Accepted;
    }
    if (take)
        takeCard();
    cards.close();
}

void TFormxzrk::takeCard()
{
    const Dataset &card = *m_data->qdcty;
    Edit9->setText(card.text(QStringLiteral("tjkh")));
    Edit17->setText(card.text(QStringLiteral("kbh")));
    Edit19->setText(card.text(QStringLiteral("xm")));
    Edit24->setText(card.text(QStringLiteral("lxdh")));
    Edit22->setText(card.text(QStringLiteral("xb")));
    Edit23->setText(card.text(QStringLiteral("nl")));
    Edit25->setText(card.text(QStringLiteral("dwmc")));
    Edit27->setText(money::text(card.number(QStringLiteral("ye"))));
    // The balance after deduction follows the new card's balance at once.
    recomputeBalanceAfter();
    ComboBox1->setFocus();
}

void TFormxzrk::BitBtn4Click()
{
    ini->click();
}

void TFormxzrk::BitBtn6Click()
{
    Dataset &lines = *m_data->qxhmxbd;
    if (!lines.isOpen() || lines.isEmpty())
        return;
    if (const auto problem = examsheet::missingField(sheet())) {
        desktop::message(problem->message);
        focusField(problem->focus);
        return;
    }
    for (QLineEdit *e : {Edit26, Edit27, Edit28, Edit29, Edit30, Edit31}) {
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    }
    // Post the current line even when unchanged, so that its amount and the total are current.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : lines.currentRow();
    // A line the local file refuses would be missing from the sheet: the save stops.
    try {
        if (lines.pendingRow() < 0 && row >= 0)
            lines.setValue(row, QuantityField, lines.value(row, QuantityField));
        lines.post();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return;
    }

    const examsheet::SaveResult r = examsheet::save(*m_data, sheet(), m_editing);
    switch (r.status) {
    case examsheet::SaveResult::Status::Invalid:
        desktop::message(r.message);
        focusField(r.focus);
        return;
    case examsheet::SaveResult::Status::Refused:
        desktop::message(r.message);
        focusField(r.focus);
        return;
    case examsheet::SaveResult::Status::Failed:
        desktop::error(r.message);
        return;
    case examsheet::SaveResult::Status::Saved:
        break;
    }
    if (r.replaced) {
        desktop::message(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    if (!r.renumberedFrom.isEmpty())
        desktop::message(QStringLiteral("体检单号%1已被其他收费台使用，本单已保存为%2！").arg(r.renumberedFrom, r.number));
    ini->click();
}

void TFormxzrk::BitBtn9Click()
{
    reject();
}

void TFormxzrk::done(int result)
{
    m_data->qxhmxbd->close();
    QDialog::done(result);
    // In an MDI area the window around the sheet closes with it.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
}

void TFormxzrk::focusField(examsheet::Field field)
{
    using examsheet::Field;
    QWidget *target = nullptr;
    switch (field) {
    case Field::Date: target = Edit1; break;
    case Field::CardNo: target = Edit9; break;
    case Field::Serial: target = Edit17; break;
    case Field::Total: target = Edit26; break;
    case Field::Balance: target = Edit27; break;
    case Field::Deduction: target = Edit28; break;
    case Field::BalanceAfter: target = Edit29; break;
    case Field::Cash: target = Edit30; break;
    case Field::Change: target = Edit31; break;
    case Field::None: break;
    }
    if (target)
        target->setFocus();
}

bool TFormxzrk::postLine()
{
    Dataset &lines = *m_data->qxhmxbd;
    if (!lines.isOpen() || lines.isEmpty())
        return true;
    try {
        lines.post();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return false;
    }
    return true;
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

void TFormxzrk::sortLines(int column)
{
    Dataset &lines = *m_data->qxhmxbd;
    if (!lines.isOpen())
        return;
    postLine();
    QHeaderView *header = DBGrid1->horizontalHeader();
    const Qt::SortOrder order = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    try {
        lines.sort(column, order);
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return;
    }
    header->setSortIndicator(column, order);
}

void TFormxzrk::DBGrid1KeyPress()
{
    Dataset &lines = *m_data->qxhmxbd;
    const QModelIndex current = DBGrid1->currentIndex();
    if (!lines.isOpen() || lines.isEmpty() || !current.isValid())
        return;
    const int row = current.row();
    switch (current.column()) {
    case ItemColumn:
        pickItem(row);
        break;
    case PriceColumn:
        DBGrid1->setCurrentIndex(lines.index(row, QuantityColumn));
        break;
    default: {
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
    if (!lines.isOpen() || lines.isEmpty() || !current.isValid())
        return;
    pickItem(current.row());
}

void TFormxzrk::pickItem(int row)
{
    Dataset &lines = *m_data->qxhmxbd;
    Dataset &items = *m_data->qdcty;
    try {
        lookups::openAllItems(*m_data);
        if (items.isEmpty()) {
            items.close();
            desktop::message(QStringLiteral("没有查询到您需要的记录！"));
            DBGrid1->setCurrentIndex(lines.index(row, ItemColumn));
            return;
        }
        TFormdcjcxm picker(this, m_data);
        if (desktop::execDialog(&picker) == QDialog::Accepted) {
            lines.setValue(row, ItemField, sql::text(items.text(QStringLiteral("tjmc"))));
            lines.setValue(row, PriceField, items.number(QStringLiteral("je")));
            // The line stays unposted until its quantity is entered.
            m_movingWithinRow = true;
            DBGrid1->setCurrentIndex(lines.index(row, QuantityColumn));
            m_movingWithinRow = false;
        }
    } catch (const sql::Error &e) {
        m_movingWithinRow = false;
        desktop::error(e.message());
    }
    items.close();
    DBGrid1->setFocus();
}

void TFormxzrk::recomputeBalanceAfter()
{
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
        Edit28->selectAll();
        return;
    }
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
    if (watched == DBGrid1) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                DBGrid1KeyPress();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Only when the focus leaves the grid, not for the grid's own cell editor.
            QWidget *focus = QApplication::focusWidget();
            if (!focus || !DBGrid1->isAncestorOf(focus))
                DBGrid1Exit();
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
