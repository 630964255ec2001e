#pragma once

// The file selection window "File": a drive list, a folder list and a file
// list filtered by a pattern; txtSelFile holds the chosen path, the window's
// result. On Linux the drives are the roots of the mounted file systems.
//
// How a caller uses it: construct it with the mode ("Open", the confirm
// button's caption), set the pattern, the enabled state of txtSelFile and the
// three locations, exec() it, read txtSelFile (empty: nothing chosen), then
// unload() and discard it. unload() saves the locations.
//
// The locations follow each other as the technician sees it: a new drive
// moves the folder list to that drive's current folder (the one it showed
// last there); a new folder list path moves the file list there, the drive
// list to the drive the folder lies on (a USB stick mounted under
// /media/<user> is a drive of its own), and puts the folder into txtSelFile;
// the folder list reaches up to the drive's root. A file clicked puts
// folder/name into txtSelFile; a new pattern empties it. "Open" hides the
// window and keeps the text, "Cancel" and the frame's close button empty it
// and hide the window.
//
// Each showing restores the locations remembered in section "FRMLOAD" of the
// settings file ("DIR", "DRIVE", "PATH", the program's folder by default),
// so that it opens in the folder shown last; when one of them is gone the
// window opens in the program's folder.

#include <QDialog>
#include <QHash>
#include <QString>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace modcfg {

class frmFileCtrl : public QDialog
{
    Q_OBJECT
public:
    // Loading: the three locations are "/", txtSelFile is empty.
    explicit frmFileCtrl(const QString &mode = QStringLiteral("Open"), QWidget *parent = nullptr);

    // The INI file of the remembered locations; SettingsFilePath() unless set.
    void setSettingsFilePath(const QString &path) { m_settingsPath = path; }
    QString settingsFilePath() const { return m_settingsPath; }
    // The default of each remembered location and the fallback when one is
    // gone; the program's folder unless set.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const { return m_programFolder; }

    void setMode(const QString &mode);
    QString mode() const { return m_mode; }
    // File name patterns separated by ';' ("*.cod"), matched without regard
    // to case. Empties txtSelFile.
    void setPattern(const QString &pattern);
    QString pattern() const { return m_pattern; }

    // The locations. Each setter returns false, and changes nothing, when the
    // folder does not exist. setDrive takes any path and selects the mounted
    // file system holding it.
    [[nodiscard]] bool setDrive(const QString &path);
    QString drive() const { return m_drive; }
    [[nodiscard]] bool setDirPath(const QString &path);
    QString dirPath() const { return m_dirPath; }
    [[nodiscard]] bool setFilePath(const QString &path);
    QString filePath() const { return m_filePath; }

    // The result; empty when nothing was chosen.
    QString selectedPath() const;

    // Saves "DIR", "DRIVE" and "PATH" of "FRMLOAD", in that order, then
    // empties txtSelFile.
    void unload();

    QComboBox *Drive1() const { return m_drive1; }
    QListWidget *Dir1() const { return m_dir1; }
    QListWidget *File1() const { return m_file1; }
    QLineEdit *txtSelFile() const { return m_txtSelFile; }
    QPushButton *cmdOpen() const { return m_cmdOpen; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

public slots:
    // "Cancel" and the frame's close button: txtSelFile emptied, hidden.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Enter on the folder list opens the current folder, as a double-click
    // does; it never presses "Open" with the folder as the chosen file.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void restoreLocations();
    void fillDrives();
    void fillFolders();
    void fillFiles();
    void fileClicked();

    QString m_settingsPath;
    QString m_programFolder;
    QString m_mode;
    QString m_pattern;
    QString m_drive;
    QString m_dirPath;
    QString m_filePath;
    // The folder each drive showed last: where a change of drive goes.
    QHash<QString, QString> m_driveFolder;

    QComboBox *m_drive1 = nullptr;
    QListWidget *m_dir1 = nullptr;
    QListWidget *m_file1 = nullptr;
    QLineEdit *m_txtSelFile = nullptr;
    QPushButton *m_cmdOpen = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};

} // namespace modcfg
