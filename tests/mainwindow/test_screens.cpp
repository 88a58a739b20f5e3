#include "app/application.h"
#include "app/formmain.h"
#include "app/screens.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// Shows window at 1024x768 and opens form in it; the form's MDI frame, or nullptr.
QMdiSubWindow *openOnSmallestDesktop(TFormmain &window, const QString &form)
{
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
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

    // In the main window at 1024x768 every screen fits the MDI area: its frame and the
    // least size its layout needs, or the controls of a form without a layout.
    void screenFitsTheSmallestDesktop_data() { addScreenRows(); }
    void screenFitsTheSmallestDesktop()
    {
        QFETCH(QString, form);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window;
        QMdiSubWindow *frame = openOnSmallestDesktop(window, form);
        QVERIFY(frame);
        QWidget *screen = frame->widget();
        const QRect area(QPoint(0, 0), window.mdiArea()->viewport()->size());
        const QSize least = frame->minimumSizeHint().expandedTo(frame->minimumSize());
        QVERIFY2(least.width() <= area.width() && least.height() <= area.height(),
                 qPrintable(QStringLiteral("needs %1x%2, the area is %3x%4")
                                .arg(least.width()).arg(least.height()).arg(area.width()).arg(area.height())));
        QVERIFY2(area.contains(frame->geometry()),
                 qPrintable(QStringLiteral("frame at %1,%2 %3x%4").arg(frame->x()).arg(frame->y())
                                .arg(frame->width()).arg(frame->height())));
        if (!screen->layout()) {
            const QRect controls = screen->childrenRect();
            QVERIFY2(screen->rect().contains(controls),
                     qPrintable(QStringLiteral("controls reach %1,%2 in %3x%4").arg(controls.right())
                                    .arg(controls.bottom()).arg(screen->width()).arg(screen->height())));
        }
    }

    // Minimising a screen and restoring it keeps what was typed: the screen is not set up again.
    void screenKeepsTypedTextOverMinimise_data() { addScreenRows(); }
    void screenKeepsTypedTextOverMinimise()
    {
        QFETCH(QString, form);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormmain window;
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
};

int main(int argc, char *argv[])
{
    ExamdeskApplication app(argc, argv);
    TestScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screens.moc"
