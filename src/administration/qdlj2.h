#pragma once

#include "qdljfm.h"

class TGlobal;

// Folder picker of the auto-backup folder: the chosen folder goes into the target field
// and into the settings (strautopath), which are saved at once.
class TFormqdlj2 : public Tqdljfm {
    Q_OBJECT
public:
    TFormqdlj2(QLineEdit *target, TGlobal &settings, QWidget *parent = nullptr);

public slots:
    void BitBtn2Click() override;

protected:
    QString readOnlyMessage() const override;
    QString readOnlyTitle() const override;

private:
    TGlobal &m_settings;
};
