#include "zxbz.h"

#include "data/product.h"

#include "platform/desktop/desktop.h"

#include <QTimer>

#include <iterator>

namespace {

// The bar's position at each step and how long it stays there.
struct UpdateStep {
    int position;
    int waitMs;
};
const UpdateStep updateSteps[] = {{0, 2000}, {30, 1000}, {60, 700}, {100, 500}};

} // namespace

QString TFormzxbz::noUpgradeMessage()
{
    return QStringLiteral("本程序不能自动升级，什么也没有改动。新版本请向供应商索取。");
}

TFormzxbz::TFormzxbz(QWidget *parent)
    : Screen(parent)
    , m_step(new QTimer(this))
{
    setupUi(this);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    productLabel->setText(QString::fromUtf16(product::name));
    versionLabel->setText(QStringLiteral("版本：%1").arg(QString::fromLatin1(product::version)));
    pg1->hide();
    m_step->setSingleShot(true);
    connect(m_step, &QTimer::timeout, this, &TFormzxbz::nextUpdateStep);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormzxbz::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormzxbz::BitBtn3Click);
}

void TFormzxbz::BitBtn6Click()
{
    // The dialog takes no input until the animation has run.
    Panel1->setEnabled(false);
    pg1->setMaximum(100);
    m_stepIndex = 0;
    pg1->setValue(updateSteps[0].position);
    pg1->show();
    m_step->start(updateSteps[0].waitMs);
}

void TFormzxbz::nextUpdateStep()
{
    ++m_stepIndex;
    if (m_stepIndex < int(std::size(updateSteps))) {
        pg1->setValue(updateSteps[m_stepIndex].position);
        m_step->start(updateSteps[m_stepIndex].waitMs);
        return;
    }
    pg1->hide();
    Panel1->setEnabled(true);
    // Nothing is fetched or installed here, so the end of the animation must not claim an
    // upgrade took place.
    desktop::message(noUpgradeMessage());
}

void TFormzxbz::BitBtn3Click()
{
    close();
}
