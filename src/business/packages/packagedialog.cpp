/*
 * The part both package dialogs share. The items dataset is shown with an editable tick column. A
 * click, leaving the grid or any data change posts a pending tick and shows the sum of the ticked
 * rows in Edit2. takePackage collects the name, remark and ticked items for the subclasses' save,
 * and acceptable shows packages::refusal's message. However the dialog ends, the items dataset is
 * closed.
 */
#include "packagedialog.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"

PackageDialog::PackageDialog(Tdbhouse &data, Dataset *items, const QString &name, const QString &title, QWidget *parent)
    : ScreenDialog(data, parent)
    , m_items(items)
{
    setupUi(this);
    setObjectName(name);
    setWindowTitle(title);
    m_items->setEditableFields({});
    dbgrid1->setColumns(m_items, {{QStringLiteral("sfxz"), QStringLiteral("选择"), 50},
                                  {QStringLiteral("tjmc"), QStringLiteral("项目名称"), 240},
                                  {QStringLiteral("je"), QStringLiteral("单价")}});
    // The grid must be writable so that the tick box can change.
    dbgrid1->setReadOnly(false);
    dbgrid1->setTitlesCentred(true);
    // A tick refused (an item another desk saved again or deleted) is said, and undone.
    Edit2->setReadOnly(true);
    Edit2->setText(QStringLiteral("0"));
    noDefaultButtons(this);
    // The dialog keeps the size of its form and cannot be resized.
    setFixedSize(size());

    connect(BitBtn1, &QPushButton::clicked, this, &PackageDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &PackageDialog::BitBtn2Click);
    connect(dbgrid1, &ListGrid::cellClicked, this, &PackageDialog::dbgrid1CellClick);
    connect(dbgrid1, &ListGrid::exited, this, &PackageDialog::dbgrid1Exit);
    // A tick shows in the price at once, not only at the next click.
    connect(m_items, &Dataset::dataChanged, this, &PackageDialog::showPrice);
}

void PackageDialog::done(int result)
{
    // done runs for accept, reject and close alike, so the items list is closed on every exit.
    m_items->close();
    QDialog::done(result);
}

void PackageDialog::BitBtn2Click()
{
    reject();
}

void PackageDialog::showPrice()
{
    Edit2->setText(money::text(packages::priceOf(packages::tickedItems(*m_items))));
}

void PackageDialog::dbgrid1CellClick()
{
    // A closed or empty list has nothing to post.
    if (!m_items->isOpen() || m_items->isEmpty())
        return;
    // The post comes before the price, so the price already counts the tick just clicked.
    dbgrid1->postPending();
    showPrice();
}

void PackageDialog::dbgrid1Exit()
{
    dbgrid1CellClick();
}

packages::Package PackageDialog::takePackage()
{
    packages::Package package{Edit1->text(), Edit3->text(), {}};
    // A closed list yields a package with no items. refusal then rejects it, unless the name is
    // missing, which is checked first.
    if (!m_items->isOpen())
        return package;
    dbgrid1->postPending();
    package.items = packages::tickedItems(*m_items);
    showPrice();
    return package;
}

bool PackageDialog::acceptable(const packages::Package &package)
{
    const QString refusal = packages::refusal(package);
    if (refusal.isEmpty())
        return true;
    desktop::message(refusal);
    // Only the missing-name refusal moves the focus; the no-item refusal leaves it where it is.
    if (refusal == packages::noNameMessage())
        Edit1->setFocus();
    return false;
}
