#pragma once

#include <QString>

namespace modcfg {

// Why the settings file could not be read, written or locked.
enum class SettingsError {
    None,
    NoPath,        // no file name was given
    FolderMissing, // the file's folder does not exist
    UnsafeLink,  // a symbolic link on the way is not followed (another user's, in a shared folder)
    Locked,      // another process held the file's lock for the whole time-out
    LockFailed,  // the lock file could not be created (permissions, disk)
    ReadFailed,  // the file exists but cannot be read; it is left alone
    NotWritable, // the file or its folder does not take the new file
    WriteFailed, // writing or replacing the file failed; the old file stays whole
    InvalidName, // a section or key name the file cannot hold
    NoRecordNumber, // every record number is taken
};

// The outcome of an operation on the settings file: a code for callers to
// switch on, and a text for the technician that names the file and the reason.
struct SettingsStatus
{
    SettingsError error = SettingsError::None;
    QString text;

    bool isOk() const { return error == SettingsError::None; }
    static SettingsStatus ok() { return {}; }
    static SettingsStatus failure(SettingsError error, const QString &text)
    {
        return {error, text};
    }
};

} // namespace modcfg
