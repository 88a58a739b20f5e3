/*
 * Lets the user pick a folder on a mounted volume, through a list of volume roots, a folder tree
 * and a list of the *.db files in the chosen folder. The tree is a file-system model that shows
 * only directories. Choosing a folder, either in the tree or through setFolder, stores it in
 * m_folder and refreshes the file list. A read-only volume is refused with a message and title
 * that subclasses may override, and the view falls back to the root. BitBtn2Click only accepts the
 * dialog, so the opener reads the result afterwards.
 */
#include "qdljfm.h"

#include "platform/desktop/desktop.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QStorageInfo>

Tqdljfm::Tqdljfm(Tdbhouse &data, const QString &start, QWidget *parent)
    : ScreenDialog(data, parent)
    , m_folders(new QFileSystemModel(this))
{
    setupUi(this);
    Label1->hide();

    QStringList roots;
    // Only valid, ready volumes are listed; duplicates are removed and the list is sorted, so two
    // mounts sharing one root path show once.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    roots.removeDuplicates();
    roots.sort();
    DriveComboBox1->addItems(roots);

    m_folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QDir::rootPath());
    DirectoryListBox1->setModel(m_folders);
    // The file-system model also has size, type and date columns; hiding every column from 1 on
    // leaves only folder names.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);

    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                // A cleared selection gives an invalid index, and then the previous folder is
                // kept.
                if (!index.isValid())
                    return;
                m_folder = m_folders->filePath(index);
                showFiles();
            });
    connect(DriveComboBox1, &QComboBox::activated, this, &Tqdljfm::DriveComboBox1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &Tqdljfm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tqdljfm::BitBtn2Click);

    // A start that is not an existing directory, such as an empty string, opens at the root.
    setFolder(QFileInfo(start).isDir() ? start : QDir::rootPath());
}

void Tqdljfm::setFolder(const QString &folder)
{
    const QString path = QFileInfo(folder).absoluteFilePath();
    const QString root = QStorageInfo(path).rootPath();
    // findText gives -1 when the volume root is not in the list, which leaves the drive list with
    // no current item.
    DriveComboBox1->setCurrentIndex(DriveComboBox1->findText(root));
    DirectoryListBox1->setRootIndex(m_folders->index(root));
    const QModelIndex index = m_folders->index(path);
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
    m_folder = path;
    showFiles();
}

void Tqdljfm::showFiles()
{
    FileListBox1->clear();
    // Only files matching *.db are listed, sorted by name; a folder that cannot be read gives an
    // empty list.
    FileListBox1->addItems(QDir(m_folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name));
}

QString Tqdljfm::readOnlyMessage() const
{
    return QStringLiteral("光盘是只读的存储器，不能保存!");
}

QString Tqdljfm::readOnlyTitle() const
{
    return QGuiApplication::applicationDisplayName();
}

void Tqdljfm::DriveComboBox1Change(int index)
{
    const QString root = DriveComboBox1->itemText(index);
    if (QStorageInfo(root).isReadOnly()) {
        desktop::error(readOnlyMessage(), readOnlyTitle());
        // After the refusal the picker shows the root instead of the read-only volume.
        setFolder(QDir::rootPath());
        return;
    }
    setFolder(root);
}

void Tqdljfm::BitBtn1Click()
{
    QString name;
    if (!desktop::inputText(this, QStringLiteral("新建文件夹"), QStringLiteral("新文件夹名称："), name)
        || name.isEmpty())
        return;
    // The name is resolved under the folder shown; an absolute name is kept as it stands.
    const QString path = QDir(m_folder).absoluteFilePath(name);
    QDir().mkdir(path);
    m_folders->setRootPath(QDir::rootPath());
    showFiles();
}

void Tqdljfm::BitBtn2Click()
{
    // The auto-backup picker overrides this to store the folder in its settings.
    accept();
}
