#include "keyfilter.h"

#include <QKeyEvent>

QChar &NumericKeyFilter(QChar &key)
{
    const char16_t c = key.unicode();
    const bool passes = c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 8 || c == 27;
    if (!passes)
        key = QChar(0);
    return key;
}

bool NumericKeyEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    switch (keyEvent->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        break;
    }
    const QString text = keyEvent->text();
    if (text.isEmpty())
        return false;
    QChar key = text.at(0);
    return NumericKeyFilter(key).isNull();
}
