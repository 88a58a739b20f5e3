#include "screens.h"

#include "administration/userfm.h"
#include "administration/xtbf.h"
#include "administration/xtcsh.h"
#include "administration/yhsqglfm.h"
#include "administration/zxbz.h"
#include "business/bkgl.h"
#include "business/czcx.h"
#include "business/czgl.h"
#include "business/dwtjgl.h"
#include "business/dybtgl.h"
#include "business/kpkgl.h"
#include "business/kyecx.h"
#include "business/sftj.h"
#include "business/sfxmcx.h"
#include "business/sfxmgl.h"
#include "business/tcgl.h"
#include "business/tjkjygl.h"
#include "business/xhgl.h"
#include "business/ygcx.h"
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
