/*
 * Runs the backup and restore screen. The visible spb1 and spb2 forward their clicks to BitBtn1
 * and BitBtn2 on the hidden Panel1, and those slots hand the copy to copyAndClose. FormShow fills
 * the default folder and shows the restore controls only to ADMIN. The event filter limits what
 * can be typed into Edit1 and shows the file button BitBtn5 only while Edit2 has the focus.
 * closeEvent writes the auto-backup folder back to GlobalSettings.
 */
#include "xtbf.h"

#include "backup.h"
#include "qdlj2.h"
#include "qdljfm.h"

#include "data/dbhouse.h"
#include "data/global.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/errors.h"
#include "platform/text/trim.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include <functional>

namespace {

// Runs a backup or restore under the wait cursor: done, it says so and closes the screen;
// else the reason is shown and the screen stays.
void copyAndClose(QWidget *screen, const std::function<void()> &copy, const QString &done)
{
    const bool copied = reportErrors(
        [&] {
            // The wait cursor lives only inside the lambda, so it is gone before any error or
            // "done" box appears.
            desktop::WaitCursor wait;
            copy();
        },
        screen);
    if (!copied)
        return;
    desktop::information(done);
    screen->close();
}

} // namespace

TFormxtbf::TFormxtbf(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    // No border icons: the screen is left through "返回".
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Panel1 holds BitBtn1, BitBtn2 and BitBtn3, which stay reachable through spb1, spb2 and
    // close. spb2 and BitBtn5 start hidden; FormShow and the focus events decide when they show.
    Panel1->hide();
    spb2->hide();
    BitBtn5->hide();

    // Edit1 is filtered for keys, and Edit2 and BitBtn5 for focus changes; see eventFilter.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    BitBtn5->installEventFilter(this);
    connect(RadioButton1, &QRadioButton::clicked, this, &TFormxtbf::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFormxtbf::RadioButton2Click);
    connect(rb3, &QRadioButton::clicked, this, &TFormxtbf::rb3Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxtbf::BitBtn5Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxtbf::BitBtn4Click);
    connect(BitBtn151, &QPushButton::clicked, this, &TFormxtbf::BitBtn151Click);
    // spb1 clicks the hidden BitBtn1, so a backup always runs through BitBtn1Click; spb2 does the
    // same for restore.
    connect(spb1, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(spb2, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxtbf::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxtbf::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    connect(spSkinButton3, &QPushButton::clicked, this, &QWidget::close);
}

void TFormxtbf::closeEvent(QCloseEvent *event)
{
    // A line break would write a line of its own into the settings file: such a folder is
    // refused and the setting keeps its value (the screen still closes, as the main
    // window may be closing it).
    if (TGlobal::holdsControlCharacter(Edit213->text()))
        desktop::message(TGlobal::controlCharacterMessage(QStringLiteral("自动备份目录")));
    else if (!Edit213->text().isEmpty() && GlobalSettings) {
        // Text that is empty and has no control character leaves the stored folder as it is.
        GlobalSettings->strautopath = Edit213->text();
        GlobalSettings->saveAndReport();
    }
    // Reached on every branch, so an invalid folder never keeps the screen open.
    Screen::closeEvent(event);
}

bool TFormxtbf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        // Letters, digits and Backspace only; other typed characters are dropped with a beep.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys with no text, such as the arrow keys, and Backspace always pass.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace) {
            const QChar c = text.at(0);
            const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                                 || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
            // Only printable characters are blocked: typing '.' beeps and is eaten, while Tab,
            // whose character is not printable, still moves the focus.
            if (!allowed && c.isPrint()) {
                QApplication::beep();
                return true;
            }
        }
    } else if (watched == Edit2 && event->type() == QEvent::FocusIn) {
        // rb3 is visible only for ADMIN, so no one else ever sees BitBtn5.
        if (rb3->isVisible())
            BitBtn5->show();
    } else if ((watched == Edit2 || watched == BitBtn5) && event->type() == QEvent::FocusOut) {
        // Leaving the field for its own button keeps the button.
        QWidget *next = QApplication::focusWidget();
        // The focus widget is already the next one here. Edit2 losing focus to BitBtn5 keeps the
        // button. BitBtn5 losing focus always hides it, and if the focus goes back to Edit2, its
        // FocusIn shows the button again.
        if (watched == BitBtn5 || next != BitBtn5)
            BitBtn5->hide();
    }
    // Filtered events that are not eaten still go to the base filter.
    return Screen::eventFilter(watched, event);
}

void TFormxtbf::FormShow()
{
    Edit1->setText(backup::defaultFolder());
    // The code is trimmed and upper-cased, so " admin " also counts as ADMIN.
    const bool admin = text::trim(m_data->CurrentUserCode).toUpper() == QLatin1String("ADMIN");
    spb2->setVisible(admin);
    rb3->setVisible(admin);
    Edit2->setVisible(admin);
    BitBtn5->setVisible(false);
    // Without settings, Edit213 stays as the layout left it. An empty stored folder becomes the
    // default folder and is saved at once.
    if (GlobalSettings) {
        if (GlobalSettings->strautopath.isEmpty())
            GlobalSettings->strautopath = backup::defaultFolder();
        Edit213->setText(GlobalSettings->strautopath);
        GlobalSettings->saveAndReport();
    }
}

void TFormxtbf::RadioButton1Click()
{
    Edit1->setText(backup::defaultFolder());
    // The default folder cannot be edited; RadioButton2Click enables Edit1 again.
    Edit1->setEnabled(false);
    Edit2->setEnabled(false);
    BitBtn4->setEnabled(false);
}

void TFormxtbf::RadioButton2Click()
{
    Edit1->setEnabled(true);
    BitBtn4->setEnabled(true);
    Edit2->setEnabled(false);
    Edit1->setFocus();
}

void TFormxtbf::rb3Click()
{
    // Choosing restore disables the backup folder but leaves BitBtn4 as it was.
    Edit2->setEnabled(true);
    Edit1->setEnabled(false);
    Edit2->setFocus();
}

void TFormxtbf::BitBtn5Click()
{
    desktop::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("选择需恢复的数据文件");
    request.directory = backup::defaultFolder();
    request.filter = QStringLiteral("数据库文件 (*.db);;db文件 (*.db)");
    const desktop::FileAnswer answer = desktop::openFile(request);
    // A cancelled dialog gives an empty path, which leaves Edit2 unchanged.
    if (!answer.path.isEmpty())
        Edit2->setText(answer.path);
}

void TFormxtbf::BitBtn4Click()
{
    // The picker starts at the folder now in Edit1. Its choice is taken only when the dialog is
    // accepted.
    Tqdljfm picker(*m_data, Edit1->text(), this);
    if (desktop::execDialog(&picker) == QDialog::Accepted)
        Edit1->setText(picker.currentFolder());
}

void TFormxtbf::BitBtn151Click()
{
    // With no settings object, there is nowhere to keep the choice, so no picker opens.
    if (!GlobalSettings)
        return;
    TFormqdlj2 picker(*m_data, Edit213->text(), *GlobalSettings, this);
    if (desktop::execDialog(&picker) == QDialog::Accepted)
        Edit213->setText(picker.currentFolder());
}

void TFormxtbf::BitBtn1Click()
{
    // A checked rb3 means the restore source is selected, so a backup is refused until a backup
    // option is chosen.
    if (rb3->isChecked()) {
        desktop::message(QStringLiteral("请您先选择备份路径！"));
        return;
    }
    copyAndClose(
        this, [&] { backup::backUp(*m_data, text::trim(Edit1->text())); }, QStringLiteral("数据备份完毕"));
}

void TFormxtbf::BitBtn2Click()
{
    // A restore needs both the restore option and a chosen file.
    if (!rb3->isChecked() || Edit2->text().isEmpty()) {
        desktop::message(QStringLiteral("请您先选择需恢复的源数据路径！"));
        return;
    }
    // The copy starts only after a yes, because it replaces the current data.
    if (!desktop::ask(QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!"),
                      QStringLiteral("提示")))
        return;
    copyAndClose(
        this, [&] { backup::restore(*m_data, text::trim(Edit2->text())); }, QStringLiteral("数据已经恢复!"));
}
