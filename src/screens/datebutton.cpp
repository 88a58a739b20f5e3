/*
 * Keeps a date field's button hidden except while the field or the button has the focus. watch
 * sets this up once. The screen's eventFilter then passes every event to focusEvent, whose
 * callbacks show the button when the field is entered and call fieldLeft when the field is left.
 */
#include "datebutton.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace datebutton {

void watch(QObject *filter, QLineEdit *field, QPushButton *button)
{
    QSizePolicy policy = button->sizePolicy();
    // The hidden button keeps its space, so the layout does not shift when the button appears.
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    button->hide();
    field->installEventFilter(filter);
    button->installEventFilter(filter);
}

void focusEvent(QObject *watched, QEvent *event, QLineEdit *field, QPushButton *button,
                const std::function<void()> &entered, const std::function<void()> &left)
{
    const bool in = event->type() == QEvent::FocusIn;
    const bool out = event->type() == QEvent::FocusOut;
    if (watched == field && in)
        entered();
    else if (watched == field && out)
        left();
    else if (watched == button && out && QApplication::focusWidget() != field)
        button->hide();
}

void fieldLeft(QPushButton *button)
{
    if (QApplication::focusWidget() != button)
        button->hide();
}

} // namespace datebutton
