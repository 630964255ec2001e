#include "frmfilectrl.h"

#include "dialogframe.h"
#include "inifile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace modcfg {

namespace {

const QString Section = QStringLiteral("FRMLOAD");
// Where a window fresh from loading points before its caller or the
// settings say otherwise.
const QString LoadLocation = QStringLiteral("/");

// An existing folder as the technician reads it: absolute, clean, with the
// platform's separators. Empty when path names no folder.
QString existingFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
}

// The root of the mounted file system that holds path (an existing path).
QString driveOf(const QString &path)
{
    const QStorageInfo storage(path);
    if (storage.isValid() && QFileInfo(storage.rootPath()).isDir())
        return QDir::toNativeSeparators(storage.rootPath());
    return LoadLocation;
}

QString joinPath(const QString &folder, const QString &name)
{
    const QChar separator = QDir::separator();
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

} // namespace

frmFileCtrl::frmFileCtrl(const QString &mode, QWidget *parent)
    : QDialog(parent)
    , m_settingsPath(SettingsFilePath())
    , m_programFolder(QCoreApplication::applicationDirPath())
    , m_mode(mode)
    , m_pattern(QStringLiteral("*"))
{
    setObjectName(QStringLiteral("frmFileCtrl"));
    setWindowTitle(QStringLiteral("File"));
    setModal(true);
    useDialogFrame(this);
    buildControls();

    // Loading: every location at the root, nothing chosen.
    fillDrives();
    (void)setDrive(LoadLocation);
    (void)setDirPath(LoadLocation);
    (void)setFilePath(LoadLocation);
    m_txtSelFile->clear();
    m_cmdOpen->setText(m_mode);
}

void frmFileCtrl::buildControls()
{
    m_drive1 = new QComboBox;
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_dir1 = new QListWidget;
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_file1 = new QListWidget;
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_txtSelFile = new QLineEdit;
    m_txtSelFile->setObjectName(QStringLiteral("txtSelFile"));
    m_cmdOpen = new QPushButton;
    m_cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    m_cmdOpen->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdOpen);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdCancel);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_drive1, 0, 0);
    grid->addWidget(m_dir1, 1, 0);
    grid->addWidget(m_file1, 0, 1, 2, 1);
    grid->addWidget(m_txtSelFile, 2, 0, 1, 2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    resize(560, 380);

    connect(m_drive1, &QComboBox::activated, this, [this](int index) {
        if (!setDrive(m_drive1->itemData(index).toString()))
            fillDrives(); // the file system went away: show the list as it is now
    });
    m_dir1->installEventFilter(this);
    connect(m_dir1, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (!setDirPath(item->data(Qt::UserRole).toString()))
            fillFolders();
    });
    connect(m_file1, &QListWidget::itemSelectionChanged, this, &frmFileCtrl::fileClicked);
    // A double-click on a file is a click and "Open".
    connect(m_file1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_cmdOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmFileCtrl::reject);
}

bool frmFileCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dir1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The list itself would hand the key on to the dialog, whose
            // default button is "Open".
            if (QListWidgetItem *item = m_dir1->currentItem())
                emit m_dir1->itemActivated(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFileCtrl::setMode(const QString &mode)
{
    m_mode = mode;
    m_cmdOpen->setText(m_mode);
}

void frmFileCtrl::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    fillFiles();
    m_txtSelFile->clear();
}

bool frmFileCtrl::setDrive(const QString &path)
{
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString root = driveOf(QFileInfo(path).absoluteFilePath());
    if (root == m_drive)
        return true;
    // The folder list goes to the folder it showed last on that drive, or to
    // the drive's root when that folder is gone; the drive follows it.
    const QString folder = m_driveFolder.value(root, root);
    return setDirPath(folder) || setDirPath(root);
}

bool frmFileCtrl::setDirPath(const QString &path)
{
    const QString folder = existingFolder(path);
    if (folder.isEmpty())
        return false;
    m_dirPath = folder;
    // A folder on a file system mounted below another one (a USB stick under
    // /media/<user>) is on the stick's drive: the drive list shows it, and
    // the folder list goes up to the stick's root.
    const QString root = driveOf(folder);
    m_driveFolder.insert(root, folder);
    if (root != m_drive) {
        m_drive = root;
        fillDrives();
    }
    fillFolders();
    (void)setFilePath(folder);
    m_txtSelFile->setText(folder);
    return true;
}

bool frmFileCtrl::setFilePath(const QString &path)
{
    const QString folder = existingFolder(path);
    if (folder.isEmpty())
        return false;
    m_filePath = folder;
    fillFiles();
    return true;
}

QString frmFileCtrl::selectedPath() const
{
    return m_txtSelFile->text();
}

void frmFileCtrl::unload()
{
    (void)WriteIniString(Section, QStringLiteral("DIR"), m_dirPath, m_settingsPath);
    (void)WriteIniString(Section, QStringLiteral("DRIVE"), m_drive, m_settingsPath);
    (void)WriteIniString(Section, QStringLiteral("PATH"), m_filePath, m_settingsPath);
    m_txtSelFile->clear();
}

void frmFileCtrl::reject()
{
    m_txtSelFile->clear();
    QDialog::reject();
}

void frmFileCtrl::showEvent(QShowEvent *event)
{
    // A window restored from the task bar is not a new showing.
    if (!event->spontaneous()) {
        m_cmdOpen->setText(m_mode);
        restoreLocations();
    }
    QDialog::showEvent(event);
}

void frmFileCtrl::restoreLocations()
{
    const auto remembered = [this](const char *key) {
        return ReadIniString(Section, QString::fromLatin1(key), m_programFolder, m_settingsPath);
    };
    // In this order, each step moving the lists as a technician's choice
    // would; the first place that is gone ends the restore. The drive is the
    // one the folder lies on, so the remembered drive only has to be still
    // there: one that is not the folder's own (a settings file may name "/"
    // with a folder on a stick) must not move the folder list away from the
    // folder last shown.
    const auto driveThere = [](const QString &drive) {
        return !drive.trimmed().isEmpty() && QFileInfo(drive).isDir();
    };
    const bool restored = setDirPath(remembered("DIR")) && driveThere(remembered("DRIVE")) &&
                          setFilePath(remembered("PATH"));
    if (restored)
        return;
    (void)setDirPath(m_programFolder);
    (void)setDrive(m_programFolder);
    (void)setFilePath(m_programFolder);
}

void frmFileCtrl::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots << QDir::toNativeSeparators(volume.rootPath());
    roots << LoadLocation;
    if (!m_drive.isEmpty())
        roots << m_drive;
    roots.removeDuplicates();
    roots.sort();

    const QSignalBlocker blocker(m_drive1);
    m_drive1->clear();
    for (const QString &root : roots)
        m_drive1->addItem(root, root);
    m_drive1->setCurrentIndex(m_drive1->findData(m_drive));
}

void frmFileCtrl::fillFolders()
{
    const QSignalBlocker blocker(m_dir1);
    m_dir1->clear();
    if (m_dirPath.isEmpty())
        return;
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);

    // The open folders from the drive's root down to the current one, then
    // the current one's subfolders, each indented by its depth.
    const QString &root = m_drive;
    QStringList chain;
    for (QString folder = m_dirPath; folder.startsWith(root);) {
        chain.prepend(folder);
        if (folder == root)
            break;
        const QString parent = existingFolder(QFileInfo(folder).path());
        if (parent.isEmpty() || parent == folder)
            break;
        folder = parent;
    }
    const auto add = [this, &icon](const QString &path, const QString &name, int depth) {
        auto *item = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + name);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        m_dir1->addItem(item);
        return item;
    };
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &folder : chain) {
        const QString name = depth == 0 ? folder : QFileInfo(folder).fileName();
        current = add(folder, name, depth++);
    }
    const QDir dir(m_dirPath);
    for (const QString &name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(joinPath(m_dirPath, name), name, depth);
    m_dir1->setCurrentItem(current);
}

void frmFileCtrl::fillFiles()
{
    const QSignalBlocker blocker(m_file1);
    m_file1->clear();
    if (m_filePath.isEmpty())
        return;
    const QStringList patterns = m_pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QDir dir(m_filePath);
    m_file1->addItems(dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void frmFileCtrl::fileClicked()
{
    QListWidgetItem *item = m_file1->currentItem();
    if (!item || !item->isSelected())
        return;
    m_txtSelFile->setText(joinPath(m_filePath, item->text()));
}

} // namespace modcfg
