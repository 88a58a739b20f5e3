#pragma once

#include "screens/screen.h"

#include "ui_qdljfm.h"

class QFileSystemModel;

// Folder picker of the backup screen: a volume, its folders and the database files of the
// chosen folder. "确定&Y" accepts; the opener then reads currentFolder().
class Tqdljfm : public ScreenDialog, public Ui::Tqdljfm {
    Q_OBJECT
public:
    // Components (from qdljfm.ui):
    //   DriveComboBox1    the volumes
    //   DirectoryListBox1 the folders of the volume
    //   FileListBox1      the database files (*.db) of the chosen folder
    //   Label1            提示：双击左上边的列表可以选择备份路径！ — shown by the auto-backup picker
    //   BitBtn1           新建文件夹
    //   BitBtn2           确定&Y
    // start: the folder shown first (the root when it is no folder).
    Tqdljfm(Tdbhouse &data, const QString &start, QWidget *parent = nullptr);

    // The folder chosen.
    QString currentFolder() const { return m_folder; }
    // Shows folder: its volume in the drive list, the folder chosen in the folder list.
    void setFolder(const QString &folder);

public slots:
    void DriveComboBox1Change(int index);
    void BitBtn1Click();
    virtual void BitBtn2Click();

protected:
    // The refusal of a volume that cannot be written: its text and box title.
    virtual QString readOnlyMessage() const;
    virtual QString readOnlyTitle() const;

private:
    void showFiles();

    QFileSystemModel *m_folders;
    QString m_folder;
};
