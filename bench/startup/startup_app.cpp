// The program's own start to its first painted main window, step by step as main() takes
// them, in the program folder given (a copy of the one the build lays out).
//
//     startup_app FOLDER
#include "startupmark.h"

#include "app/application.h"
#include "app/formmain.h"
#include "data/dbhouse.h"
#include "data/global.h"
#include "data/product.h"
#include "platform/desktop/desktop.h"

int main(int argc, char **argv)
{
    startup::mark("main");
    ExamdeskApplication app(argc, argv);
    startup::mark("application");
    if (argc < 2)
        return 2;
    desktop::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    GlobalSettings = new TGlobal();
    QApplication::setApplicationDisplayName(QString::fromUtf16(product::name));
    startup::mark("settings");
    auto *data = new Tdbhouse(GlobalSettings);
    startup::mark("data module");
    auto *mainWindow = new TFormmain(*data);
    startup::mark("window");
    try {
        data->lockLocalFile();
    } catch (const InputRefused &) {
        return 1;
    }
    startup::mark("lock");
    startup::FirstPaint painted(mainWindow);
    mainWindow->showMaximized();
    return app.exec();
}
