#pragma once

// What the files the programs write need of the platform's file system
// beyond Qt: who owns a file, handing that on to the file that replaces it,
// whether this process may write somewhere, which symbolic links may be
// followed, and the replacement of a file itself, every step checked. One
// implementation per platform (fileaccess_unix.cpp), picked by the build.

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;
class QFileDevice;

namespace modcfg::fileaccess {

// Owner, group and permission bits of a file or folder.
struct Ownership
{
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0; // permission bits, set-id and sticky bits included
};

// The ownership of the file or folder at path (symbolic links followed), or
// nothing when it cannot be found out.
std::optional<Ownership> ownershipOf(const QString &path);

// Gives the open file owner and group and, when withMode is set, the mode
// of ownership, as far as this process is permitted: a process that may not
// give the file away keeps at least the group where it can. Returns false
// when the file ends up with other owner, group or mode than asked.
bool handOn(QFileDevice &file, const Ownership &ownership, bool withMode);
// The same for the file or folder at path.
bool handOn(const QString &path, const Ownership &ownership, bool withMode);

// True when this process may create and remove entries in folder, or write
// to the file at path.
bool isWritable(const QString &path);

// Whether a program in programFolder keeps its settings beside itself by
// the platform's own rule (given that the folder takes new files): on
// Windows wherever it was put, except in the system's folders for installed
// programs (Program Files) and the Windows folder. Nothing on Unix, where
// the place decides: only a build tree or a folder in the user's home.
std::optional<bool> keepsSettingsBeside(const QString &programFolder);

// The folder below which a user's settings are kept, or empty for the
// platform's usual one (Qt's configuration folder, ~/.config): %APPDATA% on
// Windows, so that they roam with the user.
QString userSettingsBase();

// True when this process runs with the administrator's rights, for which
// folder permissions do not stop a write.
bool isAdministrator();

// The file that path names, with every symbolic link on the way followed,
// in resolved. A link is followed only where the system's protection of
// shared folders would follow it: outside a folder that everyone may write
// and that has the sticky bit (/tmp, a line's shared settings folder), or
// when the link belongs to this process's user or to the folder's owner.
// Any other link, whoever planted it, makes this return false with reason
// naming the link; the folders and the file need not exist (what is missing
// is taken as it is written), so a dangling link is checked as well.
// On Windows links are left to the system, and a short name (PROD~1.INI)
// becomes the long one, so that each spelling of a file finds one lock.
[[nodiscard]] bool resolveLinks(const QString &path, QString *resolved, QString *reason);

// How replaceFile leaves the new file.
struct ReplaceOptions
{
    // A file that did not exist and is made by the administrator gets the
    // owner and group of its folder (the settings files in a technician's
    // folders stay the technician's). An existing file's owner, group and
    // mode always go to the new file as far as the process is permitted.
    bool newFileTakesFolderOwner = false;
};

// Makes data the whole contents of the file at path (symbolic links already
// resolved by the caller): a new file beside it, every write of it checked,
// synced to the disk and closed, then renamed over the old one. Only then is
// the file replaced, so a full disk, an error of the disk or a crash leaves
// the old file whole, and no temporary file stays behind. False with the
// system's reason ("No space left on device") when any step failed.
[[nodiscard]] bool replaceFile(const QString &path, const QByteArray &data,
                               const ReplaceOptions &options, QString *reason);

// Whether a file of size bytes could be written beside path now: the same
// steps as replaceFile up to the sync, then the new file goes again and path
// is left as it is. False with the system's reason otherwise.
[[nodiscard]] bool probeReplacement(const QString &path, qint64 size, QString *reason);

// The steps of replaceFile and probeReplacement, for WriteFault.
enum class WriteStep { Create, Write, Sync, Close, Rename };

// For tests: while the object lives, every replaceFile and probeReplacement
// of this thread fails at step with the system error error (a write
// writes half of what it was given first, as a disk that fills up does).
class WriteFault
{
public:
    WriteFault(WriteStep step, int error);
    ~WriteFault();
    WriteFault(const WriteFault &) = delete;
    WriteFault &operator=(const WriteFault &) = delete;

    WriteStep step() const { return m_step; }
    int error() const { return m_error; }

private:
    WriteStep m_step;
    int m_error;
    const WriteFault *m_outer;
};

// Opens the regular file at path (symbolic links followed) for reading, as
// file. Anything else (a FIFO, a device, a folder, a socket) is refused
// without waiting for it: reading a FIFO would block until some writer came,
// and opening a serial device would wake what hangs on it. False when
// refused or the file cannot be opened; error then says why, as
// QFile::errorString() does ("it is not a regular file").
bool openRegularFile(QFile &file, const QString &path, QString &error);

// The folder of the running program (links followed), found without Qt's
// application object; empty when the system does not tell.
QString programFolder();

} // namespace modcfg::fileaccess
