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
        EXAMDESK_SCREEN(TFormtcgl, Formtcgl),
        EXAMDESK_SCREEN(TFormsfxmgl, Formsfxmgl),
        EXAMDESK_SCREEN(TFormygcx, Formygcx),
        EXAMDESK_SCREEN(TFormsftj, Formsftj),
        EXAMDESK_SCREEN(Tformsfxmcx, formsfxmcx),
        EXAMDESK_SCREEN(TFormdwtjgl, Formdwtjgl),
        EXAMDESK_SCREEN(TFormczcx, Formczcx),
        EXAMDESK_SCREEN(TFormkyecx, Formkyecx),
        EXAMDESK_SCREEN(Tuserfm, userfm),
        EXAMDESK_SCREEN(Tyhsqglfm, yhsqglfm),
        EXAMDESK_SCREEN(TFormxtbf, Formxtbf),
        EXAMDESK_SCREEN(TFormsfgl, Formsfgl),
        EXAMDESK_SCREEN(TFormsfbjgl, Formsfbjgl),
    };
    const auto it = screens.find(className);
    return it == screens.end() ? nullptr : &it->second;
}
