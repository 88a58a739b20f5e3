// A bare Qt Widgets program to its first painted main window: the anchor of bench_startup.
#include "startupmark.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    startup::mark("main");
    QApplication app(argc, argv);
    startup::mark("application");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    startup::mark("window");
    startup::FirstPaint painted(&window);
    window.showMaximized();
    return app.exec();
}
