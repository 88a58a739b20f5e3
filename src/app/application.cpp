#include "application.h"

#include "data/product.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"
#include "platform/text/usererror.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

void loadArtwork()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(examdesk);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace {

// Qt's zh_CN translations, whatever the system's language: the program speaks Chinese only.
// Without the translations package Qt's dialogs stay in English; nothing depends on their
// texts, so a missing file is no error.
void loadQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_zh_CN", "qt_zh_CN"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), folder))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace

void reportUncaughtError(const QString &text)
{
    desktop::error(text.isEmpty() ? QStringLiteral("未知错误") : text);
}

ExamdeskApplication::ExamdeskApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    loadArtwork();
    loadQtTranslations(*this);
    // The layouts ask for "宋体"; on Linux that is a CJK font of the system.
    const QStringList cjk{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                          QStringLiteral("WenQuanYi Micro Hei")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), cjk);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), cjk);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);
    setApplicationName(QStringLiteral("examdesk"));
    setApplicationVersion(QString::fromLatin1(product::version));
    setWindowIcon(QIcon(QStringLiteral(":/images/examdesk.png")));
}

bool ExamdeskApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const UserError &e) {
        if (e.message().isEmpty())
            reportUncaughtError(QString());
        else
            showError(e);
    } catch (const std::exception &e) {
        reportUncaughtError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUncaughtError(QString());
    }
    return false;
}
