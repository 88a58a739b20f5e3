#include "app/dbhouse.h"
#include "app/global.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    GlobalSettings = new TGlobal();
    QApplication::setApplicationDisplayName(QStringLiteral("体检卡收费管理系统"));
    QMainWindow window;
    dbhouse = new Tdbhouse(GlobalSettings, QString(), &window);
    window.showMaximized();
    const int rc = app.exec();
    delete GlobalSettings;
    return rc;
}
