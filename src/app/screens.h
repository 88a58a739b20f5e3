#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

// The screens that the main window opens, by the class names its menus use ("TFormczgl").
// Each kind knows its open instance and how to make a new one; the main window adds the
// new form to its MDI area. A kind that is not in the table opens nothing.
struct ScreenKind {
    std::function<QWidget *()> current; // the open instance, or nullptr
    std::function<QWidget *()> create;  // a new instance without a parent, stored in the instance variable
    bool maximised = true;
};

// A screen class and its instance variable (`Formczgl`). The variable is emptied when the
// form is destroyed, also if the form's own destructor forgets it. make builds the form
// (default: `new Form()`).
template <class Form>
ScreenKind screenKind(Form *&instance, bool maximised = true, std::function<Form *()> make = {})
{
    ScreenKind kind;
    kind.current = [&instance]() -> QWidget * { return instance; };
    kind.create = [&instance, make]() -> QWidget * {
        Form *form = make ? make() : new Form();
        instance = form;
        QObject::connect(form, &QObject::destroyed, [&instance, form] {
            if (instance == form)
                instance = nullptr;
        });
        return form;
    };
    kind.maximised = maximised;
    return kind;
}

// The kind of that class name, or nullptr while no such screen is wired.
const ScreenKind *findScreen(const QString &className);
