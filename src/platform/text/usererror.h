#pragma once

#include <QString>

#include <stdexcept>

// An error the operator is shown: every error a handler lets through to the error reporter
// derives from this. message() is the text of the box.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// An input refused before anything was written: the message, and the field the operator is
// sent back to (empty: none), named by the logic's own key, which the form maps to its
// widget (a key the form does not map is taken as a widget's objectName).
class InputRefused : public UserError {
public:
    // The box it is shown in: a plain message (most refusals), an information box, or an
    // error box (a field text that is no number or date).
    enum class Box { Message, Information, Error };

    explicit InputRefused(const QString &message, const QString &field = QString(), Box box = Box::Message)
        : UserError(message)
        , m_field(field)
        , m_box(box)
    {}
    QString field() const { return m_field; }
    Box box() const { return m_box; }

private:
    QString m_field;
    Box m_box;
};
