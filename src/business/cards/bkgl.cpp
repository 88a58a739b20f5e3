/*
 * The card list screen. Each button is wired to a handler: searching runs cards::queryCards into
 * the shared qbkcx dataset, issuing opens a TFormxzbk dialog whose cardIssued signal refreshes the
 * list, and modifying copies the current row into a TFormxgbk dialog and saves it with
 * cards::modifyCard. Database work runs inside reportErrors.
 */
#include "bkgl.h"

#include "screens/cardlist.h"
#include "business/cards/cards.h"
#include "screens/fieldvalue.h"
#include "business/cards/xgbk.h"
#include "business/cards/xzbk.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"

TFormbkgl::TFormbkgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    closeOnClose(m_data->qbkcx);
    showCardList(dbgrid1, m_data->qbkcx,
                 QStringLiteral("tjkh,kbh,xm,sfzh,lxdh,xb,nl,dwmc,bkrq,bzsm").split(QLatin1Char(',')));
    connect(BitBtn1, &QPushButton::clicked, this, &TFormbkgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormbkgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormbkgl::BitBtn6Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormbkgl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormbkgl::BitBtn5Click);
}

void TFormbkgl::FormShow()
{
    // Both search fields are cleared and a query is run, so every showing of the screen starts
    // from an empty search.
    Edit1->clear();
    Edit2->clear();
    BitBtn1Click();
}

void TFormbkgl::BitBtn1Click()
{
    reportErrors([this] { cards::queryCards(*m_data, Edit1->text(), Edit2->text()); });
}

void TFormbkgl::BitBtn2Click()
{
    TFormxzbk form(*m_data, this);
    // The connection lives only as long as the form on the stack, which is destroyed when this
    // handler returns.
    connect(&form, &TFormxzbk::cardIssued, this, &TFormbkgl::showIssued);
    form.BitBtn1Click();
    desktop::execDialog(&form);
}

void TFormbkgl::showIssued()
{
    Dataset *list = m_data->qbkcx;
    reportErrors([list] {
        list->requery();
        list->setCurrentRow(list->count() - 1);
    });
}

void TFormbkgl::BitBtn6Click()
{
    Dataset *list = m_data->qbkcx;
    // With the list closed or empty there is no current card, and nothing happens.
    if (!hasRows(list))
        return;
    TFormxgbk form(*m_data, this);
    cards::CardFields card;
    card.tjkh = list->text(QStringLiteral("tjkh"));
    card.kbh = list->text(QStringLiteral("kbh"));
    card.xm = list->text(QStringLiteral("xm"));
    card.sfzh = list->text(QStringLiteral("sfzh"));
    card.xb = list->text(QStringLiteral("xb"));
    card.nl = list->text(QStringLiteral("nl"));
    card.lxdh = list->text(QStringLiteral("lxdh"));
    // The date passes through the same sql::toDate and fieldvalue::dateText that modifyCard uses
    // for the stored row, so an unchanged card compares equal there.
    card.bkrq = fieldvalue::dateText(sql::toDate(list->field(QStringLiteral("bkrq"))));
    card.dwmc = list->text(QStringLiteral("dwmc"));
    card.bzsm = list->text(QStringLiteral("bzsm"));
    form.setCardFields(card);
    // The key is taken before the dialog opens, so the update targets the card that was shown,
    // whatever the list does in the meantime.
    const QVariant iid = list->field(QStringLiteral("iid"));
    // A refused change keeps the form open with what was typed; a card changed meanwhile
    // closes it, and the list shows the card as it is now.
    while (desktop::execDialog(&form) == QDialog::Accepted) {
        bool changed = false;
        const bool saved = reportErrors(
            [&] {
                try {
                    cards::modifyCard(*m_data, iid, card, form.cardFields());
                } catch (const cards::CardChanged &) {
                    // The flag survives the rethrow, so the loop can tell a changed card from
                    // other failures after reportErrors has shown the message.
                    changed = true;
                    throw;
                }
            },
            &form, form.fieldWidgets());
        // Only a failure without CardChanged loops back to the dialog with the typed values kept.
        if (!saved && !changed)
            continue;
        // Reached after a save or after a CardChanged, so the list is reread in both cases; Cancel
        // leaves the loop without rereading.
        reportErrors([list] { list->requery(QStringLiteral("iid")); });
        return;
    }
}

void TFormbkgl::BitBtn4Click()
{
    ExportGridToXls(m_data->qbkcx, dbgrid1);
}

void TFormbkgl::BitBtn5Click()
{
    close();
}
