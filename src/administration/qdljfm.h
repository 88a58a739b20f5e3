#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace Ui {
class Tqdljfm;
}

// Folder picker of the backup screen: a volume, its folders and the database files of the
// chosen folder. "确定&Y" writes the chosen folder into the target field and accepts.
class Tqdljfm : public QDialog {
    Q_OBJECT
public:
    // target: the field that receives the folder (not owned); its text is the start folder.
    explicit Tqdljfm(QLineEdit *target, QWidget *parent = nullptr);
    ~Tqdljfm() override;

    QString currentFolder() const { return m_folder; }
    // Shows folder: its volume in the drive list, the folder chosen in the folder list.
    void setFolder(const QString &folder);

    QComboBox *DriveComboBox1;
    QTreeView *DirectoryListBox1;
    QListWidget *FileListBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QLabel *Label1;

public slots:
    void DriveComboBox1Change(int index);
    void BitBtn1Click();
    virtual void BitBtn2Click();

protected:
    QLineEdit *target() const { return m_target; }
    // The refusal of a volume that cannot be written: its text and box title.
    virtual QString readOnlyMessage() const;
    virtual QString readOnlyTitle() const;

private:
    void showFiles();

    std::unique_ptr<Ui::Tqdljfm> ui;
    QFileSystemModel *m_folders;
    QLineEdit *m_target;
    QString m_folder;
};
