#include "errors.h"

#include "platform/desktop/desktop.h"
#include "platform/text/usererror.h"

#include <QWidget>

void showError(const UserError &error, QWidget *form, const FieldWidgets &fields)
{
    const auto *refused = dynamic_cast<const InputRefused *>(&error);
    switch (refused ? refused->box() : InputRefused::Box::Error) {
    case InputRefused::Box::Message:
        desktop::message(error.message());
        break;
    case InputRefused::Box::Information:
        desktop::information(error.message());
        break;
    case InputRefused::Box::Error:
        desktop::error(error.message());
        break;
    }
    if (!refused || refused->field().isEmpty())
        return;
    QWidget *field = fields.value(refused->field());
    if (!field && form)
        field = form->findChild<QWidget *>(refused->field());
    if (field)
        field->setFocus();
}

bool reportErrors(const std::function<void()> &work, QWidget *form, const FieldWidgets &fields)
{
    try {
        work();
        return true;
    } catch (const UserError &e) {
        showError(e, form, fields);
    }
    return false;
}
