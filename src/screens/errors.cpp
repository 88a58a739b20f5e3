#include "errors.h"

#include "platform/desktop/desktop.h"
#include "platform/text/usererror.h"

#include <QWidget>

void showError(const UserError &error, QWidget *form)
{
    desktop::error(error.message());
    const auto *refused = dynamic_cast<const InputRefused *>(&error);
    if (!form || !refused || refused->field().isEmpty())
        return;
    if (auto *field = form->findChild<QWidget *>(refused->field()))
        field->setFocus();
}

bool reportErrors(const std::function<void()> &work, QWidget *form)
{
    try {
        work();
        return true;
    } catch (const UserError &e) {
        showError(e, form);
    }
    return false;
}
