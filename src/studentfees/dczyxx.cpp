/*
 * A dialog over the shared qzy dataset, whose grid shows the zymc column. The search button
 * reopens the dataset through repayments::openPhrases. The delete button removes the current
 * phrase and requeries. Enter or a double click in the grid presses the pick button. pick runs the
 * dialog and reads zymc of the current row only when the dialog was accepted.
 */
#include "dczyxx.h"

#include "repayments.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"

#include <QKeyEvent>

TFormdczyxx::TFormdczyxx(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    noTitleButtons();

    Dataset *phrases = m_data->qzy;
    DBGrid1->setColumns(phrases, {{QStringLiteral("zymc"), QStringLiteral("摘要名称"), 380}});
    DBGrid1->setRowNumbers(false);
    DBGrid1->installEventFilter(this);

    connect(spSkinButton1, &QPushButton::clicked, this, &TFormdczyxx::spSkinButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormdczyxx::BitBtn3Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormdczyxx::DBGrid1DblClick);
}

std::optional<QString> TFormdczyxx::pick()
{
    if (desktop::execDialog(this) != QDialog::Accepted)
        return std::nullopt;
    const Dataset *phrases = m_data->qzy;
    return hasRows(phrases) ? phrases->text(QStringLiteral("zymc")) : QString();
}

// Every show, not once: the grid takes the focus each time the dialog opens.
void TFormdczyxx::FormShow()
{
    DBGrid1->setFocus();
}

void TFormdczyxx::spSkinButton1Click()
{
    reportErrors([this] {
        // The dialect makes the typed text a literal pattern, wrapped in % on both sides so it
        // matches anywhere in the phrase.
        repayments::openPhrases(*m_data, QStringLiteral("%") + m_data->dialect().literalPattern(Edit1->text())
                                             + QStringLiteral("%"));
    });
}

void TFormdczyxx::DBGrid1DblClick()
{
    // On an empty list a double click does nothing instead of accepting.
    if (hasRows(m_data->qzy))
        BitBtn1->click();
}

void TFormdczyxx::DBGrid1KeyPress()
{
    DBGrid1DblClick();
}

void TFormdczyxx::BitBtn3Click()
{
    Dataset *phrases = m_data->qzy;
    if (!hasRows(phrases))
        return;
    // The key is read before the work starts, so the lambda deletes the row that was current at
    // the click.
    const qint64 iid = phrases->field(QStringLiteral("iid")).toLongLong();
    reportErrors([&] {
        repayments::deletePhrase(*m_data, iid);
        phrases->requery();
    });
}

bool TFormdczyxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter are taken and consumed, so the grid does
        // not also act on them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBGrid1KeyPress();
            return true;
        }
    }
    return ScreenDialog::eventFilter(watched, event);
}
