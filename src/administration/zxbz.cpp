#include "zxbz.h"

#include "data/product.h"

#include "platform/desktop/desktop.h"

QString TFormzxbz::noUpgradeMessage()
{
    return QStringLiteral("本程序不能自动升级，什么也没有改动。新版本请向供应商索取。");
}

TFormzxbz::TFormzxbz(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    productLabel->setText(QString::fromUtf16(product::name));
    versionLabel->setText(QStringLiteral("版本：%1").arg(QString::fromLatin1(product::version)));
    pg1->hide();
    connect(BitBtn6, &QPushButton::clicked, this, &TFormzxbz::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormzxbz::BitBtn3Click);
}

void TFormzxbz::BitBtn6Click()
{
    // Nothing is fetched or installed here: no progress is shown for work that does not
    // run, and the operator is told at once that nothing was upgraded.
    desktop::message(noUpgradeMessage());
}

void TFormzxbz::BitBtn3Click()
{
    close();
}
