#include "app/application.h"
#include "app/dbhouse.h"
#include "app/formmain.h"
#include "app/global.h"
#include "app/product.h"

int main(int argc, char *argv[])
{
    ExamdeskApplication app(argc, argv);
    GlobalSettings = new TGlobal();
    QApplication::setApplicationDisplayName(QString::fromUtf16(product::name));
    auto *mainWindow = new TFormmain();
    dbhouse = new Tdbhouse(GlobalSettings);
    // Start-up goes on in the main window once it shows, with the message loop running.
    mainWindow->showMaximized();
    const int rc = app.exec();
    delete mainWindow;
    delete dbhouse;
    dbhouse = nullptr;
    // Freeing the settings writes them back.
    delete GlobalSettings;
    GlobalSettings = nullptr;
    return rc;
}
