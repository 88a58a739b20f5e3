/*
 * Drives a QLineEdit with a NumericKeyEventFilter installed and checks which keys and pasted text
 * reach the field. Each test builds its own edit and filter, sends QKeyEvents carrying the text a
 * keyboard would attach, and compares the field text afterwards. Pastes go both through Ctrl+V and
 * through QLineEdit::paste, so both routes are held to the same rule.
 */
#include "common/keyfilter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

// The number fields of the operator dialogs: editing and clipboard keys work, other
// characters stay out however they arrive.
class TestNumberFields : public QObject {
    Q_OBJECT

private slots:
    // Field 12345 with the cursor after 123: Delete removes the 4, Backspace the 3, while a letter
    // and Ctrl+B leave the field unchanged.
    void editingKeysPass_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("keyText"); // as X11 delivers it
        QTest::addColumn<QString>("after");   // field "12345", cursor after "123"
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QStringLiteral("\x7f")
                                << QStringLiteral("1235");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QStringLiteral("\b")
                                   << QStringLiteral("1245");
        // Ctrl+X after Ctrl+A cuts everything, leaving an empty field.
        QTest::newRow("Ctrl+X after Ctrl+A")
            << int(Qt::Key_X) << int(Qt::ControlModifier) << QStringLiteral("\x18") << QString();
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << QStringLiteral("a")
                                << QStringLiteral("12345");
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << QStringLiteral("\x02")
                                << QStringLiteral("12345");
    }
    void editingKeysPass()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, keyText);
        QFETCH(QString, after);
        QLineEdit edit;
        NumericKeyEventFilter filter;
        edit.installEventFilter(&filter);
        edit.setText(QStringLiteral("12345"));
        edit.setCursorPosition(3);
        // Only the cut row selects all first, checking the selection took, so a blocked Ctrl+A
        // fails here and not at the cut.
        if (key == Qt::Key_X) {
            QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
            QApplication::sendEvent(&edit, &selectAll);
            QCOMPARE(edit.selectedText(), QStringLiteral("12345"));
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), keyText);
        QApplication::sendEvent(&edit, &press);
        QCOMPARE(edit.text(), after);
    }

    // Home, Right, End and Left move the cursor to 0, 1, 3 and 2; then 9 is typed at 2 and x is
    // dropped, giving 1293, and Ctrl+Z takes the 9 back out.
    void movingKeysPass()
    {
        QLineEdit edit;
        NumericKeyEventFilter filter;
        edit.installEventFilter(&filter);
        edit.setText(QStringLiteral("123"));
        QTest::keyClick(&edit, Qt::Key_Home);
        QCOMPARE(edit.cursorPosition(), 0);
        QTest::keyClick(&edit, Qt::Key_Right);
        QCOMPARE(edit.cursorPosition(), 1);
        QTest::keyClick(&edit, Qt::Key_End);
        QCOMPARE(edit.cursorPosition(), 3);
        QTest::keyClick(&edit, Qt::Key_Left);
        QCOMPARE(edit.cursorPosition(), 2);
        QTest::keyClicks(&edit, QStringLiteral("9x"));
        QCOMPARE(edit.text(), QStringLiteral("1293"));
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
        QApplication::sendEvent(&edit, &undo);
        QCOMPARE(edit.text(), QStringLiteral("123"));
    }

    void clipboard_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("after");
        // A clip of digits, or of sign, digits and point, is pasted whole; one with a letter, line
        // break or blank is dropped whole. The clip is judged alone, so -0.5 after 12 still gives
        // 12-0.5.
        QTest::newRow("digits") << QStringLiteral("45") << QStringLiteral("1245");
        QTest::newRow("amount") << QStringLiteral("-0.5") << QStringLiteral("12-0.5");
        QTest::newRow("letters") << QStringLiteral("4a5") << QStringLiteral("12");
        QTest::newRow("line break") << QStringLiteral("4\n5") << QStringLiteral("12");
        QTest::newRow("blank") << QStringLiteral(" 4") << QStringLiteral("12");
    }
    void clipboard()
    {
        QFETCH(QString, clip);
        QFETCH(QString, after);
        QLineEdit edit;
        NumericKeyEventFilter filter;
        edit.installEventFilter(&filter);
        edit.setText(QStringLiteral("12"));
        // The system clipboard is shared, so each row sets it first.
        QApplication::clipboard()->setText(clip);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(&edit, &paste);
        QCOMPARE(edit.text(), after);
        // The context menu's paste goes the same way.
        edit.setText(QStringLiteral("12"));
        // paste() without any key event, as the context menu calls it.
        edit.paste();
        QCOMPARE(edit.text(), after);
        // Copying out works.
        edit.selectAll();
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        QApplication::sendEvent(&edit, &copy);
        // After selectAll, Ctrl+C puts the field text on the clipboard, which equals after.
        QCOMPARE(QApplication::clipboard()->text(), after);
    }
};

QTEST_MAIN(TestNumberFields)
#include "test_numberfields.moc"
