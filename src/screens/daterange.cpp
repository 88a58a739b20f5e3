/*
 * Wires two date fields and their pick buttons as one period. The constructor makes this object
 * the event filter of all four widgets and gives it the form as parent, so it lives as long as the
 * form does. eventFilter passes each event to datebutton::focusEvent once for each pair. The pick
 * slots fill a field from the calendar and then hide its button.
 */
#include "daterange.h"

#include "screens/datebutton.h"
#include "screens/fieldvalue.h"
#include "common/brdate.h"
#include "platform/desktop/desktop.h"

#include <QLineEdit>
#include <QPushButton>

DateRange::DateRange(QWidget *form, QLineEdit *from, QPushButton *pickFrom, QLineEdit *to, QPushButton *pickTo)
    : QObject(form)
    , m_form(form)
    , m_from(from)
    , m_pickFrom(pickFrom)
    , m_to(to)
    , m_pickTo(pickTo)
{
    datebutton::watch(this, m_from, m_pickFrom);
    datebutton::watch(this, m_to, m_pickTo);
    connect(m_pickFrom, &QPushButton::clicked, this, &DateRange::pickFrom);
    connect(m_pickTo, &QPushButton::clicked, this, &DateRange::pickTo);
}

void DateRange::setLastDays(int days)
{
    const QDate today = desktop::today();
    // With days = 0, both fields get today's date.
    m_from->setText(fieldvalue::dateText(today.addDays(-days)));
    m_to->setText(fieldvalue::dateText(today));
}

void DateRange::pickFrom()
{
    // The focus moves on to the second field only when PickDateInto reports true.
    if (PickDateInto(m_form, m_from))
        m_to->setFocus();
    m_pickFrom->hide();
}

void DateRange::pickTo()
{
    PickDateInto(m_form, m_to);
    m_pickTo->hide();
}

bool DateRange::eventFilter(QObject *watched, QEvent *event)
{
    datebutton::focusEvent(
        watched, event, m_from, m_pickFrom, [this] { m_pickFrom->show(); },
        [this] { datebutton::fieldLeft(m_pickFrom); });
    datebutton::focusEvent(
        watched, event, m_to, m_pickTo, [this] { m_pickTo->show(); }, [this] { datebutton::fieldLeft(m_pickTo); });
    return QObject::eventFilter(watched, event);
}
