/*
 * Maps the class names that the menus use to ScreenKind entries, each of which can build its form
 * on a data module. kindOf wraps a form's constructor in a factory, and the EXAMDESK_SCREEN macro
 * turns one class into one table line keyed by its stringified name. screenTable builds the table
 * once, on first use. findScreen and screenClassNames only read that table, so every lookup of a
 * name reaches the same ScreenKind and therefore the same open-instance pointer.
 */
#include "screens.h"

#include "administration/userfm.h"
#include "administration/xtbf.h"
#include "administration/xtcsh.h"
#include "administration/yhsqglfm.h"
#include "administration/zxbz.h"
#include "business/cards/bkgl.h"
#include "business/recharge/czcx.h"
#include "business/recharge/czgl.h"
#include "business/finance/dwtjgl.h"
#include "business/printing/dybtgl.h"
#include "business/cards/kpkgl.h"
#include "business/finance/kyecx.h"
#include "business/finance/sftj.h"
#include "business/finance/sfxmcx.h"
#include "business/items/sfxmgl.h"
#include "business/packages/tcgl.h"
#include "business/cards/tjkjygl.h"
#include "business/chargelist/xhgl.h"
#include "business/doctors/ygcx.h"
#include "studentfees/sfbjgl.h"
#include "studentfees/sfgl.h"

#include <map>

namespace {

// maximised defaults to true; a table line that passes false, as TFormzxbz does, gets a kind whose
// flag is false.
template <class Form>
ScreenKind kindOf(bool maximised = true)
{
    // The lambda captures nothing, so a kind stores only how to construct Form on whichever data
    // module it is handed later.
    return ScreenKind([](Tdbhouse &data) { return new Form(data); }, maximised);
}

// One line per screen: {class name as the menus use it, its kind}.
#define EXAMDESK_SCREEN(Form, ...)                                                                                     \
    {                                                                                                                  \
        QStringLiteral(#Form), kindOf<Form>(__VA_ARGS__)                                                               \
    }

const std::map<QString, ScreenKind> &screenTable()
{
    // A function-local static is built once, on the first call, and lives until program exit;
    // because std::map orders its keys, screenClassNames lists names in QString order, not in the
    // order written here.
    static const std::map<QString, ScreenKind> screens = {
        EXAMDESK_SCREEN(TFormxtcsh),   EXAMDESK_SCREEN(TFormzxbz, false), EXAMDESK_SCREEN(TFormkpkgl),
        EXAMDESK_SCREEN(TFormdybtgl),  EXAMDESK_SCREEN(TFormbkgl),        EXAMDESK_SCREEN(TFormtjkjygl),
        EXAMDESK_SCREEN(TFormtjkktgl), EXAMDESK_SCREEN(TFormczgl),        EXAMDESK_SCREEN(Tformxhgl),
        EXAMDESK_SCREEN(TFormtcgl),    EXAMDESK_SCREEN(TFormsfxmgl),      EXAMDESK_SCREEN(TFormygcx),
        EXAMDESK_SCREEN(TFormsftj),    EXAMDESK_SCREEN(Tformsfxmcx),      EXAMDESK_SCREEN(TFormdwtjgl),
        EXAMDESK_SCREEN(TFormczcx),    EXAMDESK_SCREEN(TFormkyecx),       EXAMDESK_SCREEN(Tuserfm),
        EXAMDESK_SCREEN(Tyhsqglfm),    EXAMDESK_SCREEN(TFormxtbf),        EXAMDESK_SCREEN(TFormsfgl),
        EXAMDESK_SCREEN(TFormsfbjgl),
    };
    return screens;
}

} // namespace

const ScreenKind *findScreen(const QString &className)
{
    const auto it = screenTable().find(className);
    // The returned address points into the static map and stays valid for the program's life; an
    // unknown name gives nullptr.
    return it == screenTable().end() ? nullptr : &it->second;
}

QStringList screenClassNames()
{
    QStringList names;
    for (const auto &[name, kind] : screenTable())
        names << name;
    return names;
}
