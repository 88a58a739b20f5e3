/*
 * Turns a typed card number into a stock number and serial. lookupStockNumber runs the stock
 * lookup into the shared qdcty dataset. When exactly one row matches, it fills both edits straight
 * away. Otherwise it opens the TFormdckxx picker over the same dataset, where the operator can
 * narrow the search again and accept the current row as the choice. qdcty is closed after no match
 * and after the picker, but stays open after a single direct match.
 */
#include "dckxx.h"

#include "business/cards/cards.h"
#include "screens/cardlist.h"
#include "platform/desktop/errors.h"

#include "data/dbhouse.h"
#include "platform/desktop/desktop.h"

#include <QKeyEvent>

namespace {

// Takes the number and serial from whichever row the dataset is positioned on.
StockNumber currentStockRow(const Dataset *found)
{
    return {found->text(QStringLiteral("tjkh")), found->text(QStringLiteral("kbh"))};
}

} // namespace

TFormdckxx::TFormdckxx(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    showCardList(dbgrid1, m_data->qdcty, {QStringLiteral("tjkh"), QStringLiteral("kbh")});
    // The filter makes Enter in the list act like a double click; see eventFilter.
    dbgrid1->installEventFilter(this);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormdckxx::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdckxx::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormdckxx::dbgrid1DblClick);
}

bool TFormdckxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            dbgrid1DblClick();
            // Returning true stops the key from also reaching the grid itself.
            return true;
        }
    }
    return ScreenDialog::eventFilter(watched, event);
}

void TFormdckxx::FormShow()
{
    dbgrid1->setFocus();
}

void TFormdckxx::BitBtn3Click()
{
    reportErrors([this] { cards::lookupStock(*m_data, Edit1->text()); });
}

void TFormdckxx::dbgrid1DblClick()
{
    accept();
}

void TFormdckxx::accept()
{
    // A search that found nothing leaves an empty choice, which clears both fields.
    m_choice = currentStockRow(m_data->qdcty);
    ScreenDialog::accept();
}

bool lookupStockNumber(Tdbhouse &data, QWidget *parent, QLineEdit *number, QLineEdit *serial)
{
    Dataset *found = data.qdcty;
    int count = 0;
    // An error already shown by reportErrors counts as nothing filled.
    if (!reportErrors([&] { count = cards::lookupStock(data, number->text()); }))
        return false;
    if (count == 0) {
        // Closes the empty lookup so it does not stay open in the shared dataset.
        found->close();
        desktop::message(QStringLiteral("请先到体检卡库里添加好记录！"));
        return false;
    }
    std::optional<StockNumber> chosen;
    if (count == 1) {
        // A single match is taken without asking, and qdcty is left open here.
        chosen = currentStockRow(found);
    } else {
        {
            // The braces destroy the picker, and its grid over qdcty, before qdcty is closed.
            TFormdckxx picker(data, parent);
            if (desktop::execDialog(&picker) == QDialog::Accepted)
                chosen = picker.choice();
        }
        found->close();
    }
    // A cancelled picker leaves both edits as they were.
    if (!chosen)
        return false;
    number->setText(chosen->tjkh);
    serial->setText(chosen->kbh);
    return true;
}
