/*
 * Folder picker for the automatic backup path, built on Tqdljfm with its own title and its own
 * read-only message; confirming stores the chosen folder in the settings and saves them.
 */
#include "qdlj2.h"

#include "data/global.h"
#include "platform/desktop/desktop.h"

#include <QLabel>

TFormqdlj2::TFormqdlj2(Tdbhouse &data, const QString &start, TGlobal &settings, QWidget *parent)
    : Tqdljfm(data, start, parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("TFormqdlj2"));
    setWindowTitle(QStringLiteral("自动备份路径选择"));
    Label1->show();
}

void TFormqdlj2::BitBtn2Click()
{
    // Linux folder names may hold line breaks, which the settings file must not.
    if (TGlobal::holdsControlCharacter(currentFolder())) {
        desktop::message(TGlobal::controlCharacterMessage(QStringLiteral("自动备份目录")));
        return;
    }
    m_settings.strautopath = currentFolder();
    // The save runs before accept, so the dialog closes only after the save and its report have
    // run.
    m_settings.saveAndReport();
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
