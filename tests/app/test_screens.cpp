#include "app/application.h"
#include "app/formmain.h"
#include "app/loginfm.h"
#include "app/screens.h"
#include "platform/report/report.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportpreview.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Every screen of the screen table, opened in the main window as an operator sees it on the
// smallest desktop the program supports.

namespace {

// One row per screen of the screen table.
void addScreenRows()
{
    QTest::addColumn<QString>("form");
    for (const QString &name : screenClassNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The first field an operator can type into: shown, enabled, not read-only, and not the
// editor inside a date or number box or a combo box.
QLineEdit *firstTypingField(QWidget *screen)
{
    for (QLineEdit *edit : screen->findChildren<QLineEdit *>()) {
        QWidget *parent = edit->parentWidget();
        if (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent))
            continue;
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
            return edit;
    }
    return nullptr;
}

// Shows window at 1024x768, without the login it asks for a second after showing.
bool showOnSmallestDesktop(TFormmain &window)
{
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QCoreApplication::processEvents();
    window.Timer1->stop();
    return true;
}

// Shows window at 1024x768 and opens form in it; the form's MDI frame, or nullptr.
QMdiSubWindow *openOnSmallestDesktop(TFormmain &window, const QString &form)
{
    if (!showOnSmallestDesktop(window))
        return nullptr;
    QWidget *screen = window.openScreen(form);
    QCoreApplication::processEvents();
    return screen ? qobject_cast<QMdiSubWindow *>(screen->parentWidget()) : nullptr;
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // The main window and its login dialog fit the smallest desktop, the buttons of the
    // navigation panel included.
    void mainWindowFits()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        QVERIFY(showOnSmallestDesktop(window));
        const QSize desktop(1024, 768);
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        QVERIFY2(least.boundedTo(desktop) == least,
                 qPrintable(QStringLiteral("needs %1x%2").arg(least.width()).arg(least.height())));
        auto *panel = window.findChild<QWidget *>(QStringLiteral("ExPanel1"));
        QVERIFY(panel);
        const auto buttons = panel->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton *button : buttons) {
            if (!button->isVisibleTo(&window))
                continue;
            const QRect placed(button->mapTo(panel, QPoint(0, 0)), button->size());
            QVERIFY2(panel->rect().contains(placed), qPrintable(button->objectName()));
        }
        Tloginfm login(*db.data(), &window);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QVERIFY(QRect(QPoint(0, 0), desktop).contains(login.frameGeometry()));
        const QSize loginLeast = login.minimumSizeHint().expandedTo(login.minimumSize());
        QVERIFY(loginLeast.boundedTo(desktop) == loginLeast);
    }

    // In the main window at 1024x768 every screen fits the MDI area: its frame and the
    // least size its layout needs, or the controls of a form without a layout.
    void screenFitsTheSmallestDesktop_data() { addScreenRows(); }
    void screenFitsTheSmallestDesktop()
    {
        QFETCH(QString, form);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        QMdiSubWindow *frame = openOnSmallestDesktop(window, form);
        QVERIFY(frame);
        QWidget *screen = frame->widget();
        const QRect area(QPoint(0, 0), window.mdiArea()->viewport()->size());
        const QSize least = frame->minimumSizeHint().expandedTo(frame->minimumSize());
        QVERIFY2(least.width() <= area.width() && least.height() <= area.height(),
                 qPrintable(QStringLiteral("needs %1x%2, the area is %3x%4")
                                .arg(least.width())
                                .arg(least.height())
                                .arg(area.width())
                                .arg(area.height())));
        QVERIFY2(area.contains(frame->geometry()), qPrintable(QStringLiteral("frame at %1,%2 %3x%4")
                                                                  .arg(frame->x())
                                                                  .arg(frame->y())
                                                                  .arg(frame->width())
                                                                  .arg(frame->height())));
        if (!screen->layout()) {
            const QRect controls = screen->childrenRect();
            QVERIFY2(screen->rect().contains(controls), qPrintable(QStringLiteral("controls reach %1,%2 in %3x%4")
                                                                       .arg(controls.right())
                                                                       .arg(controls.bottom())
                                                                       .arg(screen->width())
                                                                       .arg(screen->height())));
        }
    }

    // Minimising a screen and restoring it keeps what was typed: the screen is not set up again.
    void screenKeepsTypedTextOverMinimise_data() { addScreenRows(); }
    void screenKeepsTypedTextOverMinimise()
    {
        QFETCH(QString, form);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        QMdiSubWindow *frame = openOnSmallestDesktop(window, form);
        QVERIFY(frame);
        QWidget *screen = frame->widget();
        QLineEdit *edit = firstTypingField(screen);
        if (!edit)
            QSKIP("the screen has no field to type into");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2024"));
        const QString typed = edit->text();
        QVERIFY(!typed.isEmpty());
        const bool maximised = frame->isMaximized();
        frame->showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(frame->isMinimized());
        if (maximised)
            frame->showMaximized();
        else
            frame->showNormal();
        QCoreApplication::processEvents();
        QVERIFY(screen->isVisible());
        QCOMPARE(edit->text(), typed);
    }

    // The report preview and designer fit the smallest desktop: in the main window's MDI area,
    // and as windows of their own on the screen, with room for the title bar above.
    void reportWindowFits_data()
    {
        QTest::addColumn<bool>("designer");
        QTest::addColumn<bool>("inMdiArea");
        QTest::newRow("preview window") << false << false;
        QTest::newRow("designer window") << true << false;
        QTest::newRow("preview in the MDI area") << false << true;
        QTest::newRow("designer in the MDI area") << true << true;
    }
    void reportWindowFits()
    {
        QFETCH(bool, designer);
        QFETCH(bool, inMdiArea);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window(*db.data());
        QVERIFY(showOnSmallestDesktop(window));
        if (inMdiArea)
            setReportWindowHost([&](QWidget *shown, QWidget *) { window.mdiArea()->addSubWindow(shown)->show(); });
        Report report;
        QPointer<QWidget> shown = designer ? static_cast<QWidget *>(report.design(&window))
                                           : static_cast<QWidget *>(report.showPreview(&window));
        setReportWindowHost(nullptr);
        QVERIFY(shown);
        QCoreApplication::processEvents();
        QWidget *outer = inMdiArea ? shown->parentWidget() : shown.data();
        const QRect room = inMdiArea ? QRect(QPoint(0, 0), window.mdiArea()->viewport()->size())
                                     : shown->screen()->availableGeometry();
        const QRect placed = inMdiArea ? outer->geometry() : outer->frameGeometry();
        QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())
                                                       .arg(room.width())
                                                       .arg(room.height())));
        if (!inMdiArea)
            QVERIFY(placed.height() + 30 <= room.height());
        const QSize least = outer->minimumSizeHint().expandedTo(outer->minimumSize());
        QVERIFY(least.width() <= room.width() && least.height() <= room.height());
        QVERIFY2(fake.texts().isEmpty(), qPrintable(fake.texts().join('|')));
        closeReportWindow(shown);
        QTRY_VERIFY(!shown);
    }
};

int main(int argc, char *argv[])
{
    // Offscreen, the one screen is the smallest desktop the program supports.
    QTemporaryDir configDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && configDir.isValid()) {
        const QString config = configDir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)
            && file.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1024, "height": 768}]})") > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
    }
    ExamdeskApplication app(argc, argv);
    TestScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screens.moc"
