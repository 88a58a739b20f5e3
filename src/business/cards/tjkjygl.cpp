/*
 * A single card state screen over qbkcx, configured by Target. Disabled writes 禁用; Normal renames
 * the window and the button and writes 正常. The target decides only the state written and the two
 * messages, while search, set and export share the same code. Setting a state passes the row as
 * listed to setCardState, which refuses a card whose number or state has changed, and the search
 * is rerun either way.
 */
#include "tjkjygl.h"

#include "screens/cardlist.h"
#include "business/cards/cards.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"

TFormtjkjygl::TFormtjkjygl(Tdbhouse &data, Target target, QWidget *parent)
    : Screen(data, parent)
    , m_target(target)
{
    setupUi(this);
    closeOnClose(m_data->qbkcx);
    if (target == Target::Disabled) {
        m_state = cards::StateDisabled;
        m_already = QStringLiteral("此休检卡状态已为禁用状态，不用再设置！");
        m_confirm = QStringLiteral("您确定要设置你选择的这张体检卡为禁用状态吗？");
    } else {
        // The enable configuration takes the name of its own class, TFormtjkktgl.
        setObjectName(QStringLiteral("TFormtjkktgl"));
        setWindowTitle(QStringLiteral("体检卡开通管理(卡状态设置为：正常)"));
        BitBtn2->setText(QStringLiteral("设置卡正常"));
        m_state = cards::StateNormal;
        m_already = QStringLiteral("此休检卡状态已为正常状态，不用再设置！");
        m_confirm = QStringLiteral("您确定要设置你选择的这张体检卡为正常状态吗？");
    }
    showCardList(dbgrid1, m_data->qbkcx,
                 QStringLiteral("lb,tjkh,kbh,xm,sfzh,lxdh,nl,dwmc,bkrq").split(QLatin1Char(',')));
    // Starts on 所有, which queryCards treats as no state filter.
    ComboBox1->setCurrentText(cards::StateAll);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormtjkjygl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormtjkjygl::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormtjkjygl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormtjkjygl::BitBtn5Click);
}

void TFormtjkjygl::FormShow()
{
    BitBtn1Click();
}

void TFormtjkjygl::BitBtn1Click()
{
    reportErrors([this] { cards::queryCards(*m_data, Edit1->text(), Edit2->text(), ComboBox1->currentText()); });
}

void TFormtjkjygl::BitBtn2Click()
{
    Dataset *list = m_data->qbkcx;
    if (!hasRows(list))
        return;
    // A row already in the target state is refused here, before asking. A card changed since it
    // was listed is left to setCardState.
    if (list->text(QStringLiteral("lb")) == m_state) {
        desktop::message(m_already);
        return;
    }
    if (!desktop::ask(m_confirm))
        return;
    // The listed state is sent too, so a card that another desk switched meanwhile is refused
    // rather than set again.
    const cards::ListedCard shown{list->field(QStringLiteral("iid")), list->text(QStringLiteral("tjkh")),
                                  list->text(QStringLiteral("lb"))};
    // A card changed meanwhile is refused; the list shows it as it is now.
    reportErrors([&] { cards::setCardState(m_data->main(), shown, m_state); });
    BitBtn1Click();
}

void TFormtjkjygl::BitBtn4Click()
{
    ExportGridToXls(m_data->qbkcx, dbgrid1);
}

void TFormtjkjygl::BitBtn5Click()
{
    close();
}
