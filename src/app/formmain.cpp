/*
 * Builds the main MDI window and routes every screen through it. The constructor places the
 * background picture under the MDI viewport, adds the named menu separators and five status-bar
 * panels, and connects each menu item and navigation button to its handler. After the first paint,
 * FormShow runs queued: it opens the local data, fills in the backup path and starts a one-second
 * timer, and when that fires the login dialog runs modally and the program ends unless the login
 * succeeded. openScreen looks up a screen kind by class name, closes the MDI children and other
 * visible windows, and shows a fresh instance in a sub window that goes when the screen is
 * destroyed. openChecked adds the rights check that login leaves on the menu items.
 */
#include "formmain.h"
#include "ui_formmain.h"

#include "application.h"
#include "background.h"
#include "data/dbhouse.h"
#include "data/global.h"
#include "loginfm.h"
#include "screens.h"

#include "platform/desktop/desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

// Inserts a separator in front of before and names it from name (Latin-1), returning it so the
// caller can hide or disable it.
QAction *insertSeparator(QMenu *menu, QAction *before, const char *name)
{
    QAction *separator = menu->insertSeparator(before);
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

} // namespace

TFormmain::TFormmain(Tdbhouse &data, QWidget *parent)
    : QMainWindow(parent)
    , Timer1(new QTimer(this))
    , m_data(data)
    , ui(std::make_unique<Ui::TFormmain>())
{
    loadArtwork();
    // The background picture is decoded while the window is built, for a window as large as
    // the screen allows.
    const QScreen *desk = screen();
    // screen() can be null, giving an empty size. Otherwise the size is in device pixels:
    // 1920x1040 available at a ratio of 1.5 asks for 2880x1560.
    Image1 = new BackgroundPicture(desk ? desk->availableSize() * desk->devicePixelRatio() : QSize(), this);
    ui->setupUi(this);
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? windowTitle()
                                                                    : QApplication::applicationDisplayName());

    ui->ExPanel1->setContent(ui->Pcssz);

    // The picture is made before setupUi with the window as parent, then moved under the viewport.
    // lower() puts it below its siblings there. The event filter installed next keeps it the size
    // of the viewport.
    Image1->setParent(ui->mdiArea->viewport());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->lower();
    ui->mdiArea->viewport()->installEventFilter(this);

    insertSeparator(ui->m_rccl, ui->N31, "N30");
    // N3 stays in the menu but is hidden and disabled.
    QAction *n3 = insertSeparator(ui->m_xtwh, ui->s_csh, "N3");
    n3->setEnabled(false);
    n3->setVisible(false);
    insertSeparator(ui->About, ui->n22, "N116");

    // One status-bar label: its fixed width, its text alignment and its initial text.
    struct Panel {
        int width;
        Qt::Alignment alignment;
        const char16_t *text;
    };
    // Five panels, indexed 0 to 4 for setStatusText(). The login fills panel 1 with the operator's
    // name and panel 3 with the date.
    static const Panel panels[] = {
        {160, Qt::AlignCenter, u"当前操作员："},
        {160, Qt::AlignLeft | Qt::AlignVCenter, u""},
        {160, Qt::AlignCenter, u"日期："},
        {160, Qt::AlignLeft | Qt::AlignVCenter, u""},
        {190, Qt::AlignLeft | Qt::AlignVCenter, u""},
    };
    for (const Panel &p : panels) {
        auto *label = new QLabel(QString::fromUtf16(p.text), ui->sb1);
        // m_panels.size() is read before this label is appended, so the names run from sb1Panel0
        // to sb1Panel4 in table order.
        label->setObjectName(QStringLiteral("sb1Panel%1").arg(m_panels.size()));
        label->setFixedWidth(p.width);
        label->setAlignment(p.alignment);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        ui->sb1->addWidget(label);
        m_panels << label;
    }

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single-shot at one second. FormShow starts it, and Timer1Timer then shows the login.
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TFormmain::Timer1Timer);

    connectHandlers();
}

// The sub windows are deleted in the body, while ui and the data module the screens were given are
// still alive. ui is released only after the body.
TFormmain::~TFormmain()
{
    destroyScreens();
}

void TFormmain::destroyScreens()
{
    const auto subs = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *sub : subs)
        delete sub;
}

// Every menu item and button gets one table row, a pointer to its widget and a member slot, and
// one connect. A new entry needs a row here and a slot in the header.
void TFormmain::connectHandlers()
{
    const struct {
        QAction *item;
        void (TFormmain::*handler)();
    } items[] = {
        {ui->N14, &TFormmain::N14Click},
        {ui->N24, &TFormmain::N24Click},
        {ui->N29, &TFormmain::N29Click},
        {ui->N5, &TFormmain::N5Click},
        {ui->N32, &TFormmain::N32Click},
        {ui->N25, &TFormmain::N25Click},
        {ui->N26, &TFormmain::N26Click},
        {ui->N27, &TFormmain::N27Click},
        {ui->N28, &TFormmain::N28Click},
        {ui->N31, &TFormmain::N31Click},
        {ui->N2, &TFormmain::N2Click},
        {ui->N6, &TFormmain::N6Click},
        {ui->N12, &TFormmain::N12Click},
        {ui->N13, &TFormmain::N13Click},
        {ui->N15, &TFormmain::N15Click},
        {ui->s_xzczy, &TFormmain::s_xzczyClick},
        {ui->s_czysqgl, &TFormmain::s_czysqglClick},
        {ui->s_sjbf, &TFormmain::s_sjbfClick},
        {ui->s_csh, &TFormmain::s_cshClick},
        {ui->N9, &TFormmain::N9Click},
        {ui->N4, &TFormmain::N4Click},
        {ui->n22, &TFormmain::n22Click},
    };
    // triggered(bool) may connect to these slots that take no argument, because Qt drops the extra
    // argument. A disabled item does not emit triggered from the menu, so menu handlers need no
    // rights check of their own.
    for (const auto &i : items)
        connect(i.item, &QAction::triggered, this, i.handler);

    const struct {
        QAbstractButton *button;
        void (TFormmain::*handler)();
    } buttons[] = {
        {ui->spSkinButton1, &TFormmain::spSkinButton1Click},
        {ui->spSkinButton13, &TFormmain::spSkinButton13Click},
        {ui->spSkinButton5, &TFormmain::spSkinButton5Click},
        {ui->spSkinButton6, &TFormmain::spSkinButton6Click},
        {ui->spSkinButton2, &TFormmain::spSkinButton2Click},
        {ui->spSkinButton3, &TFormmain::spSkinButton3Click},
        {ui->spSkinButton7, &TFormmain::spSkinButton7Click},
        {ui->spSkinButton4, &TFormmain::spSkinButton4Click},
        {ui->spSkinButton8, &TFormmain::spSkinButton8Click},
        {ui->BitBtn1, &TFormmain::BitBtn1Click},
        {ui->BitBtn2, &TFormmain::BitBtn2Click},
    };
    for (const auto &b : buttons)
        connect(b.button, &QAbstractButton::clicked, this, b.handler);
}

QMdiArea *TFormmain::mdiArea() const
{
    return ui->mdiArea;
}

// applyRights depends on this order. With these six menus, the first four have their items closed
// and then reopened by grants, m_xtwh is only opened by grants, and About is never touched.
QList<QMenu *> TFormmain::topMenus() const
{
    return {ui->m_jcsjgl, ui->m_rccl, ui->m_sjtj, ui->m_czygl, ui->m_xtwh, ui->About};
}

// panel must lie in 0..4, the labels the constructor built.
void TFormmain::setStatusText(int panel, const QString &text)
{
    m_panels.at(panel)->setText(text);
}

QString TFormmain::statusText(int panel) const
{
    return m_panels.at(panel)->text();
}

// m_shown makes the queued FormShow happen only on the first paint.
void TFormmain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Runs once the window has first been painted, so that it shows before the local file
    // opens, and with the message loop running, so that ending the program from it works.
    QMetaObject::invokeMethod(this, &TFormmain::FormShow, Qt::QueuedConnection);
}

// A UserError from opening the local data ends the program before the login is ever shown.
void TFormmain::FormShow()
{
    try {
        m_data.openLocal();
    } catch (const UserError &) {
        desktop::message(QStringLiteral("bd_data error"));
        desktop::quit();
        return;
    }
    // An empty backup path defaults to a backup folder beside the program.
    if (GlobalSettings->strautopath.isEmpty())
        GlobalSettings->strautopath = desktop::programFolder() + QStringLiteral("/backup");
    GlobalSettings->saveAndReport();
    // strfdxr is assigned after saveAndReport, so this call does not save it.
    GlobalSettings->strfdxr = QStringLiteral("N");
    Timer1->start();
}

// The dialog lives in its own scope, so it is destroyed before the result is read. Its constructor
// clears LoginSucceeded, and only a successful logIn sets it again. Cancelling therefore closes
// the window and ends the program.
void TFormmain::Timer1Timer()
{
    Timer1->stop();
    {
        Tloginfm login(m_data, this);
        desktop::execDialog(&login);
    }
    if (!m_data.LoginSucceeded) {
        close();
        desktop::quit();
    }
}

// Sub windows are asked to close, and errors from disconnecting are swallowed. The window itself
// always closes.
void TFormmain::closeEvent(QCloseEvent *event)
{
    ui->mdiArea->closeAllSubWindows();
    try {
        m_data.disconnectAll();
    } catch (...) {
        // Ending anyway.
    }
    event->accept();
}

// Only viewport resizes are acted on, and every event is still passed on to QMainWindow.
bool TFormmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->mdiArea->viewport() && event->type() == QEvent::Resize)
        Image1->setGeometry(ui->mdiArea->viewport()->rect());
    return QMainWindow::eventFilter(watched, event);
}

// A sub window that refuses close() stays open. The QPointer guard avoids deleting one that was
// already destroyed while closing. The top-level windows are copied into QPointers because closing
// one can destroy another. Only visible windows of type Window or Dialog are closed, never this
// one.
void TFormmain::CloseOtherForms()
{
    const auto subs = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        QPointer<QMdiSubWindow> guard(sub);
        // Destroyed at once, so that each screen's instance variable is empty afterwards.
        if (sub->close() && guard)
            delete sub;
    }
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows) {
        if (!w || w == this || !w->isVisible())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            w->close();
    }
}

void TFormmain::CloseChildForms()
{
    CloseOtherForms();
}

// Returns nullptr when no screen kind carries the name. It also returns nullptr when that kind
// still has a current instance after the others were closed, because that screen refused.
QWidget *TFormmain::openScreen(const QString &className)
{
    const ScreenKind *kind = findScreen(className);
    if (!kind)
        return nullptr;
    CloseOtherForms();
    if (kind->current())
        return nullptr;
    QWidget *form = kind->create(m_data);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // A screen that already sits in a QMdiSubWindow keeps it. Otherwise only the hint bits of its
    // flags are carried over: a form with Dialog plus a close-button hint gets SubWindow plus that
    // hint, and one with no hints gets the area's default flags.
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!sub) {
        const Qt::WindowFlags hints = form->windowFlags() & ~Qt::WindowType_Mask;
        sub = ui->mdiArea->addSubWindow(form, hints ? (Qt::SubWindow | hints) : Qt::WindowFlags());
    }
    // A screen that closes itself takes its frame along.
    connect(form, &QObject::destroyed, sub, &QObject::deleteLater);
    // Non-maximised screens take their natural size at the area's top-left corner.
    if (kind->maximised) {
        sub->showMaximized();
    } else {
        sub->adjustSize();
        sub->move(0, 0);
        sub->show();
    }
    return form;
}

// A disabled menu item means the operator lacks that right: a message is shown and nothing opens.
QWidget *TFormmain::openChecked(QAction *item, const QString &className)
{
    if (!item->isEnabled()) {
        desktop::message(QStringLiteral("您没有此操作权限"));
        return nullptr;
    }
    return openScreen(className);
}

// Each menu handler opens its screen by class name.
void TFormmain::N14Click()
{
    openScreen(QStringLiteral("TFormsfxmgl"));
}
void TFormmain::N24Click()
{
    openScreen(QStringLiteral("TFormtcgl"));
}
void TFormmain::N29Click()
{
    openScreen(QStringLiteral("TFormkpkgl"));
}
void TFormmain::N5Click()
{
    openScreen(QStringLiteral("TFormygcx"));
}
void TFormmain::N32Click()
{
    openScreen(QStringLiteral("TFormdybtgl"));
}
void TFormmain::N25Click()
{
    openScreen(QStringLiteral("TFormbkgl"));
}
void TFormmain::N26Click()
{
    openScreen(QStringLiteral("TFormczgl"));
}
void TFormmain::N27Click()
{
    openScreen(QStringLiteral("TFormtjkjygl"));
}
void TFormmain::N28Click()
{
    openScreen(QStringLiteral("TFormtjkktgl"));
}
void TFormmain::N31Click()
{
    openScreen(QStringLiteral("Tformxhgl"));
}
void TFormmain::N2Click()
{
    openScreen(QStringLiteral("TFormsftj"));
}
void TFormmain::N6Click()
{
    openScreen(QStringLiteral("Tformsfxmcx"));
}
void TFormmain::N12Click()
{
    openScreen(QStringLiteral("TFormdwtjgl"));
}
void TFormmain::N13Click()
{
    openScreen(QStringLiteral("TFormczcx"));
}
void TFormmain::N15Click()
{
    openScreen(QStringLiteral("TFormkyecx"));
}
void TFormmain::s_xzczyClick()
{
    openScreen(QStringLiteral("Tuserfm"));
}
void TFormmain::s_czysqglClick()
{
    openScreen(QStringLiteral("Tyhsqglfm"));
}
void TFormmain::s_sjbfClick()
{
    openScreen(QStringLiteral("TFormxtbf"));
}
void TFormmain::s_cshClick()
{
    openScreen(QStringLiteral("TFormxtcsh"));
}

void TFormmain::N9Click()
{
    const QString folder = desktop::programFolder() + QStringLiteral("/操作说明");
    // The native form of the path is only used in the messages.
    const QString shown = QDir::toNativeSeparators(folder);
    // Without the folder, or without a program to show folders, the desktop does nothing:
    // the operator is told where the help is instead.
    if (!QFileInfo(folder).isDir())
        desktop::message(QStringLiteral("没有找到帮助文件夹：%1").arg(shown));
    else if (!desktop::openLocalPath(folder))
        desktop::message(
            QStringLiteral("无法打开帮助文件夹（本机没有可以打开文件夹的程序）。帮助文件在：%1").arg(shown));
}

// Closes every other window, then opens TFormzxbz.
void TFormmain::N4Click()
{
    CloseChildForms();
    openScreen(QStringLiteral("TFormzxbz"));
}

// close() runs closeEvent, which closes the screens and disconnects.
void TFormmain::n22Click()
{
    close();
}

// Each navigation button is checked against the menu item that opens the same screen.
void TFormmain::spSkinButton1Click()
{
    openChecked(ui->N14, QStringLiteral("TFormsfxmgl"));
}
void TFormmain::spSkinButton13Click()
{
    openChecked(ui->N24, QStringLiteral("TFormtcgl"));
}
void TFormmain::spSkinButton5Click()
{
    openChecked(ui->N29, QStringLiteral("TFormkpkgl"));
}
void TFormmain::spSkinButton6Click()
{
    openChecked(ui->N5, QStringLiteral("TFormygcx"));
}
void TFormmain::spSkinButton2Click()
{
    openChecked(ui->N25, QStringLiteral("TFormbkgl"));
}
void TFormmain::spSkinButton3Click()
{
    openChecked(ui->N26, QStringLiteral("TFormczgl"));
}
void TFormmain::spSkinButton7Click()
{
    openChecked(ui->N31, QStringLiteral("Tformxhgl"));
}
void TFormmain::spSkinButton4Click()
{
    openChecked(ui->N2, QStringLiteral("TFormsftj"));
}
void TFormmain::spSkinButton8Click()
{
    openChecked(ui->N15, QStringLiteral("TFormkyecx"));
}
// These two buttons have no menu item and open their screens without a rights check.
void TFormmain::BitBtn1Click()
{
    openScreen(QStringLiteral("TFormsfgl"));
}
void TFormmain::BitBtn2Click()
{
    openScreen(QStringLiteral("TFormsfbjgl"));
}
