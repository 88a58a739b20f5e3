/*
 * Lays out a captioned panel by hand. The caption bar, holding the title and the roll button, sits
 * at the top of the frame's contents rectangle and the content fills the rest; both are recomputed
 * on every resize. setRolled switches between the open width, saved when rolling in, and a fixed
 * narrow strip, hiding the title and the content. While rolled, paintEvent draws the caption down
 * the strip, one character per line.
 */
#include "sidepanel.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {
// Height of the caption bar in pixels; the roll button is sized from it, and the content starts
// just below it.
const int barHeight = 24;
// The fixed width that setRolled gives the panel while it is rolled in.
const int rolledWidth = 24;
} // namespace

SidePanel::SidePanel(QWidget *parent)
    : QFrame(parent)
    , m_bar(new QWidget(this))
    , m_title(new QLabel(m_bar))
    , m_roll(new QToolButton(m_bar))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    m_bar->setObjectName(QStringLiteral("captionBar"));
    m_bar->setAutoFillBackground(true);
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Window, QColor(0x2f, 0x6f, 0xb3));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    m_bar->setPalette(barPalette);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_roll->setObjectName(QStringLiteral("rollButton"));
    QPalette buttonPalette = barPalette;
    // The button's background takes the bar's window colour, so the auto-raised button blends into
    // the bar.
    buttonPalette.setColor(QPalette::Button, barPalette.color(QPalette::Window));
    buttonPalette.setColor(QPalette::ButtonText, Qt::white);
    m_roll->setPalette(buttonPalette);
    m_roll->setAutoRaise(true);
    m_roll->setArrowType(Qt::LeftArrow);
    m_roll->setToolTip(QStringLiteral("收起"));
    m_roll->setFocusPolicy(Qt::NoFocus);
    // The slot toggles, so each click flips between rolled and open.
    connect(m_roll, &QToolButton::clicked, this, [this] { setRolled(!m_rolled); });
}

void SidePanel::setCaption(const QString &caption)
{
    m_caption = caption;
    m_title->setText(caption);
    update();
}

void SidePanel::setContent(QWidget *content)
{
    m_content = content;
    // Reparenting makes the panel the widget's parent, so Qt deletes the widget together with the
    // panel.
    if (content->parentWidget() != this)
        content->setParent(this);
    // A content set while the panel is rolled starts hidden, matching what setRolled does.
    content->setVisible(!m_rolled);
    layoutChildren();
}

void SidePanel::setRolled(bool rolled)
{
    // The early return keeps a second roll-in from overwriting m_openWidth with the strip's width.
    if (rolled == m_rolled)
        return;
    if (rolled)
        m_openWidth = width();
    m_rolled = rolled;
    m_title->setVisible(!rolled);
    if (m_content)
        m_content->setVisible(!rolled);
    m_roll->setArrowType(rolled ? Qt::RightArrow : Qt::LeftArrow);
    m_roll->setToolTip(rolled ? QStringLiteral("展开") : QStringLiteral("收起"));
    // Example: for a panel 200 wide, rolling in saves 200 and fixes the width at 24, and rolling
    // out fixes it at 200 again; setFixedWidth sets both the minimum and the maximum width.
    setFixedWidth(rolled ? rolledWidth : m_openWidth);
    layoutChildren();
    update();
}

void SidePanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
}

void SidePanel::layoutChildren()
{
    const QRect inner = contentsRect();
    m_bar->setGeometry(inner.left(), inner.top(), inner.width(), barHeight);
    const int button = barHeight - 4;
    // Example: with contents 200 wide, the button is a 20-pixel square at x 178, y 2. qMax and
    // qMin keep the button's position and width non-negative and no wider than the strip.
    m_roll->setGeometry(qMax(0, inner.width() - button - 2), 2, qMin(button, inner.width()), button);
    // The title lies in bar coordinates and stops short of the button: for width 200 it spans x 6
    // to 176, while the button starts at 178.
    m_title->setGeometry(6, 0, qMax(0, inner.width() - button - 10), barHeight);
    if (m_content)
        m_content->setGeometry(inner.left(), inner.top() + barHeight, inner.width(),
                               qMax(0, inner.height() - barHeight));
}

void SidePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_rolled)
        return;
    // The caption downwards, one character under the other.
    QPainter p(this);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    const int line = p.fontMetrics().height() + 2;
    // Characters start 10 pixels below the caption bar, and each one takes the font's line height
    // plus 2 pixels.
    int y = contentsRect().top() + barHeight + 10;
    for (const QChar c : m_caption) {
        p.drawText(QRect(0, y, width(), line), Qt::AlignHCenter | Qt::AlignVCenter, QString(c));
        y += line;
    }
}
