#include "errors.h"

#include "screens/fieldvalue.h"
#include "platform/desktop/desktop.h"
#include "platform/text/usererror.h"

#include <QWidget>

void showError(const UserError &error, QWidget *form, const FieldWidgets &fields)
{
    const auto *refused = dynamic_cast<const InputRefused *>(&error);
    // A refused input is a message to the operator; a field text that is no number or
    // date, like every other failure, an error.
    if (refused && !dynamic_cast<const fieldvalue::InputError *>(&error))
        desktop::message(error.message());
    else
        desktop::error(error.message());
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
