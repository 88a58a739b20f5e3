#pragma once

#include <QString>

#include <stdexcept>

// An error the operator is shown: every error a handler lets through to the error reporter
// derives from this. message() is the text of the box, box() the kind of box: an error box
// unless the error names another.
class UserError : public std::runtime_error {
public:
    // A plain message, an information box, or an error box.
    enum class Box { Message, Information, Error };

    explicit UserError(const QString &message, Box box = Box::Error)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_box(box)
    {}
    QString message() const { return m_message; }
    Box box() const { return m_box; }

private:
    QString m_message;
    Box m_box;
};

// An input refused before anything was written: the message, and the field the operator is
// sent back to (empty: none), named by the logic's own key, which the form maps to its
// widget (a key the form does not map is taken as a widget's objectName). Shown as a plain
// message unless it names another box (a field text that is no number or date: an error box).
class InputRefused : public UserError {
public:
    explicit InputRefused(const QString &message, const QString &field = QString(), Box box = Box::Message)
        : UserError(message, box)
        , m_field(field)
    {}
    QString field() const { return m_field; }

private:
    QString m_field;
};
