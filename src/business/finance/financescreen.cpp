#include "financescreen.h"

#include "screens/datebutton.h"
#include "screens/errors.h"
#include "screens/fieldvalue.h"

#include "data/dbhouse.h"
#include "common/brdate.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

FinanceScreen::FinanceScreen(Dataset *Tdbhouse::*list, Tdbhouse *data, QWidget *parent)
    : QWidget(parent)
    , m_data(data ? data : dbhouse)
    , m_list(m_data->*list)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void FinanceScreen::setUpScreen(const Columns &columns, const QStringList &sumFields)
{
    QStringList fields;
    for (const auto &c : columns) {
        fields << c.first;
        m_list->setCaption(c.first, c.second);
    }
    m_list->setVisibleFields(fields);
    dbgrid1->setDataset(m_list);
    dbgrid1->setTitlesCentred(true);
    if (!sumFields.isEmpty()) {
        dbgrid1->setFooterVisible(true);
        dbgrid1->setFooterText(fields.first(), QStringLiteral("合计："));
        for (const QString &field : sumFields)
            dbgrid1->setFooterSum(field);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &FinanceScreen::BitBtn1Click);
    connect(BitBtn7, &QPushButton::clicked, this, &FinanceScreen::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &FinanceScreen::BitBtn5Click);
}

void FinanceScreen::runQuery(const std::function<void()> &query)
{
    dbgrid1->setSumsActive(false);
    reportErrors(query);
    dbgrid1->setSumsActive(true);
}

bool FinanceScreen::hasRows() const
{
    return m_list->isOpen() && !m_list->isEmpty();
}

void FinanceScreen::BitBtn7Click()
{
    if (hasRows())
        ExportGrid(dbgrid1);
}

void FinanceScreen::BitBtn5Click()
{
    close();
}

void FinanceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void FinanceScreen::closeEvent(QCloseEvent *event)
{
    dbgrid1->setSumsActive(false);
    m_list->close();
    event->accept();
}

void DateRangeScreen::setUpDates()
{
    datebutton::watch(this, Edit2, BitBtn8);
    datebutton::watch(this, Edit3, BitBtn9);
    connect(BitBtn8, &QPushButton::clicked, this, &DateRangeScreen::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &DateRangeScreen::BitBtn9Click);
}

void DateRangeScreen::FormShow()
{
    const QDate today = desktop::today();
    Edit2->setText(fieldvalue::dateText(today.addDays(-30)));
    Edit3->setText(fieldvalue::dateText(today));
    BitBtn1Click();
}

void DateRangeScreen::Edit2Enter()
{
    BitBtn8->show();
}

void DateRangeScreen::Edit2Exit()
{
    datebutton::fieldLeft(BitBtn8);
}

void DateRangeScreen::Edit3Enter()
{
    BitBtn9->show();
}

void DateRangeScreen::Edit3Exit()
{
    datebutton::fieldLeft(BitBtn9);
}

void DateRangeScreen::BitBtn8Click()
{
    if (PickDateInto(this, Edit2))
        Edit3->setFocus();
    BitBtn8->hide();
}

void DateRangeScreen::BitBtn9Click()
{
    PickDateInto(this, Edit3);
    BitBtn9->hide();
}

bool DateRangeScreen::eventFilter(QObject *watched, QEvent *event)
{
    datebutton::focusEvent(watched, event, Edit2, BitBtn8, [this] { Edit2Enter(); }, [this] { Edit2Exit(); });
    datebutton::focusEvent(watched, event, Edit3, BitBtn9, [this] { Edit3Enter(); }, [this] { Edit3Exit(); });
    return FinanceScreen::eventFilter(watched, event);
}
