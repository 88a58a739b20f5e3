/*
 * Shows a UserError in the box that error.box() names. For an InputRefused that names a field, it
 * then focuses that field: first from the fields map, then by objectName under form. reportErrors
 * runs the work and passes any UserError to showError; other exceptions propagate unchanged.
 */
#include "errors.h"

#include "platform/desktop/desktop.h"
#include "platform/text/usererror.h"

#include <QWidget>

void showError(const UserError &error, QWidget *form, const FieldWidgets &fields)
{
    switch (error.box()) {
    case UserError::Box::Message:
        desktop::message(error.message());
        break;
    case UserError::Box::Information:
        desktop::information(error.message());
        break;
    case UserError::Box::Error:
        desktop::error(error.message());
        break;
    }
    // Only InputRefused carries a field; every other error ends once its box is shown.
    const auto *refused = dynamic_cast<const InputRefused *>(&error);
    if (!refused || refused->field().isEmpty())
        return;
    QWidget *field = fields.value(refused->field());
    // The map wins; findChild searches form's descendants recursively by objectName.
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
