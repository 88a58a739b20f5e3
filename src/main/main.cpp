#include "app/application.h"
#include "data/dbhouse.h"
#include "app/formmain.h"
#include "data/global.h"
#include "data/product.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"

int main(int argc, char *argv[])
{
    ExamdeskApplication app(argc, argv);
    GlobalSettings = new TGlobal();
    QApplication::setApplicationDisplayName(QString::fromUtf16(product::name));
    if (!GlobalSettings->loadError().isEmpty()) {
        // A value that can never be saved again: the file stays as it is for the centre to
        // mend, so the settings are not freed (freeing them would save).
        desktop::error(GlobalSettings->loadError());
        return 1;
    }
    auto *data = new Tdbhouse(GlobalSettings);
    auto *mainWindow = new TFormmain(*data);
    if (!reportErrors([data] { data->lockLocalFile(); })) {
        // Two instances in one folder would share the scratch tables of the local file. The
        // settings are not freed, which would write them: they are the running instance's.
        delete mainWindow;
        delete data;
        return 1;
    }
    // Start-up goes on in the main window once it shows, with the message loop running.
    mainWindow->showMaximized();
    const int rc = app.exec();
    delete mainWindow;
    delete data;
    GlobalSettings->saveAndReport();
    delete GlobalSettings;
    GlobalSettings = nullptr;
    return rc;
}
