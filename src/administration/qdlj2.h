#pragma once

#include "qdljfm.h"

class TGlobal;

// Folder picker of the auto-backup folder: the chosen folder goes into the settings
// (strautopath), which are saved at once; the opener shows currentFolder().
class TFormqdlj2 : public Tqdljfm {
    Q_OBJECT
public:
    TFormqdlj2(Tdbhouse &data, const QString &start, TGlobal &settings, QWidget *parent = nullptr);

public slots:
    void BitBtn2Click() override;

protected:
    QString readOnlyMessage() const override;
    QString readOnlyTitle() const override;

private:
    TGlobal &m_settings;
};
