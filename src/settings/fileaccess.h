#pragma once

// What the settings file needs of the platform's file system beyond Qt:
// who owns a file, handing that on to the file that replaces it, and whether
// this process may write somewhere. One implementation per platform
// (fileaccess_unix.cpp), picked by the build.

#include <QString>

#include <optional>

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

// True when this process runs with the administrator's rights, for which
// folder permissions do not stop a write.
bool isAdministrator();

} // namespace modcfg::fileaccess
