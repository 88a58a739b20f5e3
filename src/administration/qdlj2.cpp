#include "qdlj2.h"

#include "data/global.h"
#include "platform/desktop/desktop.h"

#include <QLabel>
#include <QLineEdit>

TFormqdlj2::TFormqdlj2(QLineEdit *target, TGlobal &settings, QWidget *parent)
    : Tqdljfm(target, parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("TFormqdlj2"));
    setWindowTitle(QStringLiteral("自动备份路径选择"));
    Label1->show();
}

void TFormqdlj2::BitBtn2Click()
{
    if (target()) {
        // Linux folder names may hold line breaks, which the settings file must not.
        if (TGlobal::holdsControlCharacter(currentFolder())) {
            desktop::message(TGlobal::controlCharacterMessage(QStringLiteral("自动备份目录")));
            return;
        }
        target()->setText(currentFolder());
        m_settings.strautopath = target()->text();
        m_settings.SaveSettings();
    }
    accept();
}

QString TFormqdlj2::readOnlyMessage() const
{
    return QStringLiteral("软盘不可写，请检查软盘是否写保护!");
}

QString TFormqdlj2::readOnlyTitle() const
{
    return QStringLiteral("软件提示");
}
