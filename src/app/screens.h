#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class Tdbhouse;

// The screens that the main window opens, by the class names its menus use ("TFormczgl").
// The table owns the open instance of each kind: the main window adds a new form to its MDI
// area, and the entry empties itself when the form is destroyed. A class name that is not in
// the table opens nothing. A screen is made with the data module it works on.
class ScreenKind {
public:
    ScreenKind(std::function<QWidget *(Tdbhouse &)> make, bool maximised)
        : m_make(std::move(make))
        , m_open(std::make_shared<QPointer<QWidget>>())
        , maximised(maximised)
    {}

    // The open instance, or nullptr.
    QWidget *current() const { return *m_open; }
    // A new instance on data without a parent, which becomes the open one.
    QWidget *create(Tdbhouse &data) const
    {
        QWidget *form = m_make(data);
        *m_open = form;
        return form;
    }

private:
    std::function<QWidget *(Tdbhouse &)> m_make;
    std::shared_ptr<QPointer<QWidget>> m_open;

public:
    bool maximised = true;
};

// The kind of that class name, or nullptr while no such screen is in the table.
const ScreenKind *findScreen(const QString &className);
// The class names of every screen in the table.
QStringList screenClassNames();

// The open screen of that class name, or nullptr.
template <class Form>
Form *openScreenOf(const QString &className)
{
    const ScreenKind *kind = findScreen(className);
    return kind ? qobject_cast<Form *>(kind->current()) : nullptr;
}
