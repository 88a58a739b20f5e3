#include "keyfilter.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QValidator>

namespace {

bool isNumberCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'-' || u == u'.' || (u >= u'0' && u <= u'9');
}

// Refuses any text (pasted, dropped or typed) holding a character the key filter refuses.
class NumberCharactersValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (const QChar c : input) {
            if (!isNumberCharacter(c))
                return Invalid;
        }
        return Acceptable;
    }
};

// Keys that edit or move within the field, or use the clipboard; on X11 Delete and the
// Ctrl combinations carry a control character as their text.
bool isEditingKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        break;
    }
    return event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy)
           || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
           || event->matches(QKeySequence::Undo);
}

} // namespace

QChar &NumericKeyFilter(QChar &key)
{
    const char16_t c = key.unicode();
    const bool passes = isNumberCharacter(key) || c == 8 || c == 27;
    if (!passes)
        key = QChar(0);
    return key;
}

bool NumericKeyEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Text can also arrive by the clipboard, the context menu, the middle button or a drop:
    // the field gets a validator the first time the filter sees it.
    if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !edit->validator()) {
        // Parented only once set: taking a child sends the edit an event, which comes here.
        auto *validator = new NumberCharactersValidator;
        edit->setValidator(validator);
        validator->setParent(edit);
    }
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
    if (isEditingKey(keyEvent))
        return false;
    const QString text = keyEvent->text();
    if (text.isEmpty())
        return false;
    QChar key = text.at(0);
    return NumericKeyFilter(key).isNull();
}
