/*
 * Builds the find dialog and turns its widgets into a FindRequest. Each option combo stores its
 * enum as an int in its item data, and request() casts currentData back to the enum. findIn's data
 * is the field key, with empty text meaning every column. findClicked keeps a history in the
 * editable findText combo with the most recent entry first, then emits findRequested with the
 * current request.
 */
#include "finddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GridFindDialog::GridFindDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));

    findText = new QComboBox(this);
    findText->setObjectName(QStringLiteral("findText"));
    findText->setEditable(true);
    // Enter adds no item; findClicked alone orders the history.
    findText->setInsertPolicy(QComboBox::NoInsert);
    findText->setMinimumWidth(240);

    findIn = new QComboBox(this);
    findIn->setObjectName(QStringLiteral("findIn"));

    matching = new QComboBox(this);
    matching->setObjectName(QStringLiteral("matching"));
    // request() reads the stored enum value, not the row, so reordering items changes only what is
    // shown.
    matching->addItem(QStringLiteral("字段任意部分"), int(FindRequest::Match::AnyPart));
    matching->addItem(QStringLiteral("整个字段"), int(FindRequest::Match::WholeField));
    matching->addItem(QStringLiteral("字段开头"), int(FindRequest::Match::Beginning));

    direction = new QComboBox(this);
    direction->setObjectName(QStringLiteral("direction"));
    direction->addItem(QStringLiteral("全部"), int(FindRequest::Direction::All));
    direction->addItem(QStringLiteral("向下"), int(FindRequest::Direction::Down));
    direction->addItem(QStringLiteral("向上"), int(FindRequest::Direction::Up));

    caseSensitive = new QCheckBox(QStringLiteral("区分大小写"), this);
    caseSensitive->setObjectName(QStringLiteral("caseSensitive"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), findText);
    form->addRow(QStringLiteral("查找范围："), findIn);
    form->addRow(QStringLiteral("匹配："), matching);
    form->addRow(QStringLiteral("方向："), direction);
    form->addRow(QString(), caseSensitive);

    auto *buttons = new QDialogButtonBox(this);
    findButton = buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::ActionRole);
    findButton->setObjectName(QStringLiteral("findButton"));
    findButton->setDefault(true);
    closeButton = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(findButton, &QPushButton::clicked, this, &GridFindDialog::findClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Starts with only "所有列", so request() has a field (empty) before any columns are given.
    setColumns({}, {});
}

void GridFindDialog::setColumns(const QStringList &fields, const QStringList &titles)
{
    // The chosen key is kept across the refill: if "price" is chosen and the new fields still hold
    // "price", it stays selected; otherwise findIn falls back to index 0, every column.
    const QString chosen = findIn->currentData().toString();
    findIn->clear();
    findIn->addItem(QStringLiteral("所有列"), QString());
    for (int i = 0; i < fields.size(); ++i)
        findIn->addItem(i < titles.size() ? titles.at(i) : fields.at(i), fields.at(i));
    const int keep = findIn->findData(chosen);
    findIn->setCurrentIndex(keep >= 0 ? keep : 0);
}

FindRequest GridFindDialog::request() const
{
    FindRequest r;
    r.text = findText->currentText();
    r.field = findIn->currentData().toString();
    r.match = FindRequest::Match(matching->currentData().toInt());
    r.direction = FindRequest::Direction(direction->currentData().toInt());
    r.caseSensitive = caseSensitive->isChecked();
    return r;
}

void GridFindDialog::findClicked()
{
    const QString text = findText->currentText();
    // An empty text emits nothing.
    if (text.isEmpty())
        return;
    // Exact, case-sensitive lookup. With history "x", "y" and a search for "y", known is 1, so "y"
    // is removed and reinserted at the top, giving "y", "x"; known 0 leaves the history alone; -1
    // inserts the text.
    const int known = findText->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (known != 0) {
        if (known > 0)
            findText->removeItem(known);
        findText->insertItem(0, text);
        findText->setCurrentIndex(0);
    }
    emit findRequested(request());
}
