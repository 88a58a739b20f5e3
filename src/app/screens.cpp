#include "screens.h"

#include "administration/xtcsh.h"
#include "administration/zxbz.h"

#include <map>

// One line per screen: {class name as the menus use it, its kind}.
#define EXAMDESK_SCREEN(Form, instance, ...) {QStringLiteral(#Form), screenKind<Form>(instance __VA_OPT__(,) __VA_ARGS__)}

const ScreenKind *findScreen(const QString &className)
{
    static const std::map<QString, ScreenKind> screens = {
        EXAMDESK_SCREEN(TFormxtcsh, Formxtcsh),
        EXAMDESK_SCREEN(TFormzxbz, Formzxbz, false),
    };
    const auto it = screens.find(className);
    return it == screens.end() ? nullptr : &it->second;
}
