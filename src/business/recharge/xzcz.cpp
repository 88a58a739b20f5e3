/*
 * Runs the recharge dialog. A lookup by number, serial, name or phone fills the card fields and
 * remembers that card's iid, and the before and amount fields keep the after-balance in step.
 * Saving passes the form's texts to recharge::save; on success the form resets for the next card.
 * m_cardIid ties a save to the card the last lookup showed and goes back to 0 on each reset, while
 * m_saved tells the opener that something was stored.
 */
#include "xzcz.h"

#include "business/examsheet/dcjcxm.h"
#include "business/examsheet/search.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "business/recharge/recharge.h"

#include "data/dbhouse.h"
#include "common/brdate.h"
#include "common/keyfilter.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/text/money.h"

TFormxzcz::TFormxzcz(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    noTitleButtons();
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    Edit5->installEventFilter(new NumericKeyEventFilter(Edit5));
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzcz::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzcz::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxzcz::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxzcz::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxzcz::BitBtn5Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFormxzcz::Edit1KeyPress);
    connect(Edit3, &QLineEdit::textChanged, this, &TFormxzcz::Edit3Change);
    connect(Edit5, &QLineEdit::textChanged, this, &TFormxzcz::Edit5Change);
}

void TFormxzcz::BitBtn1Click()
{
    // Back to 0, so a save without a new lookup cannot credit the previous card; recharge::save
    // then takes the one card with the number, serial and holder shown.
    m_cardIid = 0;
    Edit1->clear();
    Edit2->clear();
    Edit6->clear();
    Edit7->clear();
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Memo1->clear();
    Edit8->setText(fieldvalue::dateText(desktop::today()));
}

void TFormxzcz::Edit1KeyPress()
{
    BitBtn4Click();
}

void TFormxzcz::BitBtn4Click()
{
    // qdcty holds the search result. It stays open only when exactly one card was found, because
    // cardAt read that card's row.
    Dataset *cards = m_data->qdcty;
    bool keepOpen = false;
    reportErrors([&] {
        lookups::searchCards(*m_data, Edit1->text());
        if (cards->isEmpty()) {
            cards->close();
            desktop::message(recharge::noCardMessage());
            return;
        }
        // One card is taken at once and its result stays open; several go to the picker.
        keepOpen = cards->count() == 1;
        std::optional<lookups::Card> card;
        int row = 0;
        if (keepOpen) {
            card = lookups::cardAt(*cards, row);
        } else {
            TFormdcbkxx picker(*m_data, this);
            picker.setResult(desktop::execDialog(&picker));
            card = picker.choice();
            row = picker.chosenRow();
        }
        if (!card)
            return;
        // A picker row below 0 gives iid 0. Otherwise the iid comes from the chosen row of qdcty,
        // which is row 0 for a single match.
        showCard(*card, row < 0 ? 0 : cards->value(row, QStringLiteral("iid")).toLongLong());
        // The amount's "0" is selected, so that typing replaces it.
        Edit5->setFocus();
        Edit5->selectAll();
    });
    // keepOpen is still false when the search threw or found nothing, so the dataset is closed on
    // those paths too.
    if (!keepOpen)
        cards->close();
}

void TFormxzcz::showCard(const lookups::Card &card, qint64 iid)
{
    m_cardIid = iid;
    Edit1->setText(card.tjkh);
    Edit2->setText(card.kbh);
    Edit6->setText(card.xm);
    Edit4->setText(card.lxdh);
    // Setting Edit3 emits textChanged, which recomputes the balance after through Edit3Change.
    Edit3->setText(money::text(card.ye));
}

void TFormxzcz::Edit3Change()
{
    updateBalanceAfter();
}

void TFormxzcz::Edit5Change()
{
    updateBalanceAfter();
}

void TFormxzcz::updateBalanceAfter()
{
    // Filling an empty field with "0" changes it again.
    if (m_updating)
        return;
    m_updating = true;
    zeroEmptyAmounts();
    QString after;
    // When either text is not a number, Edit7 keeps its last text. For example, before 100 and
    // amount 50 put the money text of 150 there.
    if (recharge::balanceAfter(Edit3->text(), Edit5->text(), &after))
        Edit7->setText(after);
    m_updating = false;
}

void TFormxzcz::zeroEmptyAmounts()
{
    // Edit7 is included, so the entry never carries an empty after-balance.
    for (QLineEdit *e : {Edit3, Edit5, Edit7}) {
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    }
}

void TFormxzcz::BitBtn5Click()
{
    PickDateInto(this, Edit8);
}

void TFormxzcz::BitBtn2Click()
{
    recharge::Entry entry;
    entry.tjkh = Edit1->text();
    entry.kbh = Edit2->text();
    entry.czrq = Edit8->text();
    // Only the number, serial and date are set at this point, so a refusal here rests on those
    // three alone.
    if (const auto missing = recharge::missingField(entry)) {
        showError(*missing, this);
        return;
    }
    // An empty amount becomes "0" before it is read. recharge::save then refuses it, since the
    // amount must be above 0.
    zeroEmptyAmounts();
    entry.xm = Edit6->text();
    entry.lxdh = Edit4->text();
    entry.kyye = Edit3->text();
    entry.czje = Edit5->text();
    entry.kxye = Edit7->text();
    entry.bzsm = Memo1->toPlainText();
    entry.cardIid = m_cardIid;
    // On a failed save the form keeps its texts and m_saved is left as it was, so the operator can
    // correct the form and save again.
    if (!reportErrors([&] { recharge::save(*m_data, entry); }))
        return;
    m_saved = true;
    // The form is reset before the message, so it already shows empty while the success note is
    // up.
    BitBtn1Click();
    desktop::message(QStringLiteral("充值成功！"));
    Edit1->setFocus();
}

void TFormxzcz::BitBtn3Click()
{
    close();
}
