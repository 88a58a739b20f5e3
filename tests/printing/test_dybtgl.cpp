/*
 * Tests the form that edits the exam sheet's header name and address. Before each case a fresh ini
 * file is written. The test builds a TGlobal on that file, points GlobalSettings at it and a
 * Tdbhouse over it, then drives the form's two edits and two buttons. It checks the messages
 * caught by FakeDesktop, the in-memory settings and the bytes on disk. Saving must show one
 * success message, keep the form open and write both values so a new TGlobal reads them back.
 * Closing must destroy the form, or its MDI frame, without touching the file, and refused or
 * failed saves must report an error. Each test sets GlobalSettings back to null because it points
 * at a local object.
 */
#include "business/printing/dybtgl.h"
#include "data/dbhouse.h"

#include "support/fakedesktop.h"

#include "data/global.h"

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestDybtgl : public QObject {
    Q_OBJECT

private:
    // The folder lives as long as the test object, so every test function and data row shares one
    // ini path.
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath(QStringLiteral("examdesk.ini")); }
    // Raw file content, or empty when the file cannot be opened; taken before and after an action
    // to prove nothing was written.
    QByteArray fileBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Runs before every test function and every data row, so each starts from the same Judge
    // section with a name and an address that the form must show.
    void init()
    {
        QFile::remove(iniPath());
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Judge]\r\ns_gsmc=\xbf\xb5\xc4\xfe\r\ns_gsdz=old road\r\n"); // 康宁 in GBK
    }

    // Rows check that Chinese text, empty values and characters with meaning in an ini file (=, ;,
    // #, brackets) survive a save and a reread unchanged.
    void showsAndSaves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("Chinese texts") << "仁和体检中心"
                                       << "滨江路18号3楼";
        QTest::newRow("empty texts") << ""
                                     << "";
        QTest::newRow("signs inside") << "甲=乙;#1"
                                      << "[路] 5号";
    }
    void showsAndSaves()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        FakeDesktop desk;
        TGlobal settings(iniPath());
        GlobalSettings = &settings;
        Tdbhouse data(&settings);
        // Closing deletes the form, and the QPointer turns null when that happens, which the end
        // of the test checks.
        QPointer<TFormdybtgl> form = new TFormdybtgl(data);
        form->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("体检单抬头名称设置"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("康宁"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("old road"));

        form->Edit1->setText(name);
        form->Edit2->setText(address);
        form->BitBtn1->click();
        QCOMPARE(desk.texts(), QStringList{QStringLiteral("保存成功！")});
        QVERIFY(form->isVisible());
        QCOMPARE(settings.s_gsmc, name);

        // A second TGlobal on the same path reads the file anew, proving the save reached disk and
        // not only the in-memory settings.
        TGlobal reread(iniPath());
        QCOMPARE(reread.s_gsmc, name);
        QCOMPARE(reread.s_gsdz, address);

        // The close deletes the form later, so the event loop is run once and pending
        // DeferredDelete events are delivered before the pointer is checked.
        form->BitBtn2->click();
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        QVERIFY(form.isNull());
        GlobalSettings = nullptr;
    }

    // Inside an MDI area the form sits in a QMdiSubWindow, and closing must remove that frame as
    // well. The edited but unsaved name must reach neither the settings nor the file, and no
    // message box may appear.
    void closingWithoutSavingChangesNothing()
    {
        FakeDesktop desk;
        const QByteArray before = fileBytes();
        TGlobal settings(iniPath());
        GlobalSettings = &settings;
        QMdiArea area;
        Tdbhouse data(&settings);
        auto *form = new TFormdybtgl(data);
        QPointer<QMdiSubWindow> frame = area.addSubWindow(form);
        frame->showMaximized();
        form->Edit1->setText(QStringLiteral("别的名字"));
        form->BitBtn2->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frame.isNull());
        QVERIFY(area.subWindowList().isEmpty());
        QCOMPARE(settings.s_gsmc, QStringLiteral("康宁"));
        QCOMPARE(fileBytes(), before);
        QVERIFY(desk.shown.isEmpty());
        GlobalSettings = nullptr;
    }

    // A line break would end the line of the key: "db_engine=sqlite" on a line of its own
    // would override the real setting, "[总部]" would end the section.
    void lineBreaksAreRefused_data()
    {
        // Rows cover \n, \r\n, a lone \r, a tab and U+2028. The expected message names the field
        // that holds the bad character.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        const QString nameRefused = QStringLiteral("体检单抬头名称不能含有换行符或其他控制字符！");
        const QString addressRefused = QStringLiteral("医院地址不能含有换行符或其他控制字符！");
        QTest::newRow("another key in the name") << "康宁\ndb_engine=sqlite"
                                                 << "路" << nameRefused;
        QTest::newRow("another section in the address") << "康宁"
                                                        << "路\r\n[总部]" << addressRefused;
        QTest::newRow("carriage return alone") << "康\r宁"
                                               << "路" << nameRefused;
        QTest::newRow("tab") << "康宁"
                             << "路\t5号" << addressRefused;
        QTest::newRow("Unicode line separator") << QString::fromUtf16(u"康宁\u2028x") << "路" << nameRefused;
    }
    void lineBreaksAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, message);
        FakeDesktop desk;
        const QByteArray before = fileBytes();
        TGlobal settings(iniPath());
        GlobalSettings = &settings;
        Tdbhouse data(&settings);
        TFormdybtgl form(data);
        form.show();
        form.Edit1->setText(name);
        form.Edit2->setText(address);
        form.BitBtn1->click();
        // Exactly one message, the refusal, is shown, and both the file bytes and the in-memory
        // name stay as init left them.
        QCOMPARE(desk.texts(), QStringList{message});
        QCOMPARE(fileBytes(), before);
        QCOMPARE(settings.s_gsmc, QStringLiteral("康宁"));
        GlobalSettings = nullptr;
    }

    void unwritableFileIsNotReportedAsSaved()
    {
        FakeDesktop desk;
        // The ini path lies in a folder that does not exist, so the write must fail. The form must
        // then show one error box and not the success text.
        TGlobal settings(dir.filePath(QStringLiteral("no-such-folder/examdesk.ini")));
        GlobalSettings = &settings;
        Tdbhouse data(&settings);
        TFormdybtgl form(data);
        form.show();
        form.Edit1->setText(QStringLiteral("新名字"));
        form.BitBtn1->click();
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown.first().kind, desktop::BoxKind::Error);
        QVERIFY(desk.shown.first().text != QStringLiteral("保存成功！"));
        GlobalSettings = nullptr;
    }
};

QTEST_MAIN(TestDybtgl)
#include "test_dybtgl.moc"
