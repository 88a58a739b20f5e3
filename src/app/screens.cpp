#include "screens.h"

#include "administration/xtcsh.h"
#include "administration/zxbz.h"
#include "business/bkgl.h"
#include "business/czgl.h"
#include "business/dybtgl.h"
#include "business/kpkgl.h"
#include "business/tjkjygl.h"
#include "business/xhgl.h"

#include <map>

// One line per screen: {class name as the menus use it, its kind}.
#define EXAMDESK_SCREEN(Form, instance, ...) {QStringLiteral(#Form), screenKind<Form>(instance __VA_OPT__(,) __VA_ARGS__)}

const ScreenKind *findScreen(const QString &className)
{
    static const std::map<QString, ScreenKind> screens = {
        EXAMDESK_SCREEN(TFormxtcsh, Formxtcsh),
        EXAMDESK_SCREEN(TFormzxbz, Formzxbz, false),
        EXAMDESK_SCREEN(TFormkpkgl, Formkpkgl),
        EXAMDESK_SCREEN(TFormdybtgl, Formdybtgl),
        EXAMDESK_SCREEN(TFormbkgl, Formbkgl),
        EXAMDESK_SCREEN(TFormtjkjygl, Formtjkjygl),
        EXAMDESK_SCREEN(TFormtjkktgl, Formtjkktgl),
        EXAMDESK_SCREEN(TFormczgl, Formczgl),
        EXAMDESK_SCREEN(Tformxhgl, formxhgl),
    };
    const auto it = screens.find(className);
    return it == screens.end() ? nullptr : &it->second;
}
