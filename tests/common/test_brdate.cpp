/*
 * Tests the date-picker dialog TBrDateForm and the PickDateInto helper against a FakeDesktop that
 * supplies the clock, records message boxes in shown and hands modal dialogs to dialogHandler. The
 * dialog opens on the fake clock's date. The month and year buttons move the calendar's selected
 * date, and GetPickedDate reads it back. While PickDateInto runs, the global BrDateForm points at
 * its dialog so a handler can click its buttons, and it is null again once the call returns.
 */
#include "common/brdate.h"
#include "support/fakedesktop.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestBrDate : public QObject {
    Q_OBJECT

private slots:
    void opensOnToday()
    {
        FakeDesktop desk;
        // 23:59 still falls on 5 March, so only the date part of the clock decides the opening
        // day.
        desk.clock = QDateTime(QDate(2024, 3, 5), QTime(23, 59));
        TBrDateForm dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("选择日期"));
        QCOMPARE(dialog.GetPickedDate(), QDate(2024, 3, 5));
        // The three fields must read 2024, 3 and 5, with no leading zeros.
        QCOMPARE(dialog.nf->text(), QStringLiteral("2024"));
        QCOMPARE(dialog.yf->text(), QStringLiteral("3"));
        QCOMPARE(dialog.rq->text(), QStringLiteral("5"));
        QCOMPARE(dialog.Calendar->firstDayOfWeek(), Qt::Sunday);
    }

    void steps_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("refused");
        // Month steps keep the day where it exists and otherwise clamp it to the month's last day.
        // For example, 31 March back one month gives 29 February in 2024 but 28 February in 2023.
        QTest::newRow("31 March back a month, leap year")
            << QDate(2024, 3, 31) << "PrevMonthBtn" << QDate(2024, 2, 29) << false;
        QTest::newRow("31 March back a month") << QDate(2023, 3, 31) << "PrevMonthBtn" << QDate(2023, 2, 28) << false;
        QTest::newRow("31 January on a month") << QDate(2024, 1, 31) << "NextMonthBtn" << QDate(2024, 2, 29) << false;
        QTest::newRow("December on a month") << QDate(2024, 12, 15) << "NextMonthBtn" << QDate(2025, 1, 15) << false;
        QTest::newRow("January back a month") << QDate(2024, 1, 15) << "PrevMonthBtn" << QDate(2023, 12, 15) << false;
        QTest::newRow("year on") << QDate(2023, 6, 10) << "nextyear" << QDate(2024, 6, 10) << false;
        QTest::newRow("year back") << QDate(2023, 6, 10) << "prioryear" << QDate(2022, 6, 10) << false;
        // A year step that would leave 29 February is refused: the date stays as it was and one
        // message box is shown.
        QTest::newRow("29 February a year on") << QDate(2024, 2, 29) << "nextyear" << QDate(2024, 2, 29) << true;
        QTest::newRow("29 February a year back") << QDate(2024, 2, 29) << "prioryear" << QDate(2024, 2, 29) << true;
        // 28 February moves a year as usual; only the 29th is refused.
        QTest::newRow("28 February a year on") << QDate(2024, 2, 28) << "nextyear" << QDate(2025, 2, 28) << false;
    }
    void steps()
    {
        QFETCH(QDate, from);
        QFETCH(QString, button);
        QFETCH(QDate, to);
        QFETCH(bool, refused);
        FakeDesktop desk;
        TBrDateForm dialog;
        dialog.Calendar->setSelectedDate(from);
        // Buttons are found by object name, so a renamed button makes findChild return null and
        // the click crash.
        dialog.findChild<QPushButton *>(button)->click();
        QCOMPARE(dialog.GetPickedDate(), to);
        // rq and yf must follow the new day and month without padding; 29 February gives 29 and 2.
        QCOMPARE(dialog.rq->text(), QString::number(to.day()));
        QCOMPARE(dialog.yf->text(), QString::number(to.month()));
        QCOMPARE(desk.shown.size(), refused ? 1 : 0);
        // The dialog is never shown here, so a button click must not make it visible.
        QVERIFY(!dialog.isVisible());
    }

    void pickWritesTheField()
    {
        FakeDesktop desk;
        QLineEdit field(QStringLiteral("2020-01-01"));
        TBrDateForm *seen = nullptr;
        // The handler gets the dialog PickDateInto opens, moves it one month on, presses OK and
        // returns the result OK set.
        desk.dialogHandler = [&](QDialog *d) {
            seen = BrDateForm;
            BrDateForm->NextMonthBtn->click();
            BrDateForm->OKBtn->click();
            return d->result();
        };
        QVERIFY(PickDateInto(&field, &field));
        QVERIFY(seen);
        QCOMPARE(BrDateForm, nullptr);
        // The old text 2020-01-01 is not the starting point: the dialog opened on the fake
        // desktop's default day, 15 March 2024, and moved one month to 15 April.
        QCOMPARE(field.text(), QStringLiteral("2024-04-15"));
    }

    void closingLeavesTheField_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("关闭&C ") << false;
        QTest::newRow("Escape in the calendar") << true;
    }
    void closingLeavesTheField()
    {
        QFETCH(bool, escape);
        FakeDesktop desk;
        QLineEdit field(QStringLiteral("2020-01-01"));
        desk.dialogHandler = [&](QDialog *d) {
            // A QDialog's result starts at 0, which is also QDialog::Rejected, so it is set to -1
            // first; a returned 0 then comes from the close itself.
            d->setResult(-1);
            if (escape)
                QTest::keyClick(BrDateForm->Calendar->findChild<QTableView *>(), Qt::Key_Escape);
            else
                BrDateForm->cancelBtn->click();
            return d->result();
        };
        // Closing either way makes PickDateInto return false and leaves the field's text as it
        // was.
        QVERIFY(!PickDateInto(&field, &field));
        QCOMPARE(field.text(), QStringLiteral("2020-01-01"));
        QCOMPARE(BrDateForm, nullptr);
    }

    void enterMovesToOkThenAccepts()
    {
        FakeDesktop desk;
        TBrDateForm dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget *view = dialog.Calendar->findChild<QTableView *>();
        QTRY_VERIFY(view->hasFocus());
        // Return in the calendar view only moves focus to OK and keeps the dialog open; a second
        // Return, on OK, accepts it.
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(dialog.OKBtn->hasFocus());
        QVERIFY(dialog.isVisible());
        QTest::keyClick(dialog.OKBtn, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Nothing sets the clock here, so the picked date is the fake desktop's default day.
        QCOMPARE(dialog.GetPickedDate(), QDate(2024, 3, 15));
    }

    void doubleClickAccepts()
    {
        FakeDesktop desk;
        TBrDateForm dialog;
        // The activated signal is emitted directly, without any mouse event, and that alone must
        // accept the dialog.
        emit dialog.Calendar->activated(QDate(2024, 3, 15));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// QTEST_MAIN creates the QApplication that the dialog's widgets need.
QTEST_MAIN(TestBrDate)
#include "test_brdate.moc"
