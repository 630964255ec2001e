#pragma once

#include "settingsstatus.h"

#include <QString>

namespace modcfg {

// The value of key in section of the INI file at path. Section and key names
// compare without regard to case. A missing file, section or key, or a stored
// "NothingFound", gives defaultValue; a key with an empty value gives the
// empty text. Values come back without surrounding blanks and without one
// pair of matching single or double quotes (see IniDocument).
QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &path);

// Stores key=value in section, creating file, section and key as needed and
// keeping every other line of the file as it was. An empty value deletes the
// key; an empty key and value delete the section. Line breaks in value are
// stored as blanks, so a value can never add lines to the file. The write
// takes the file's lock (waiting up to SettingsFile::DefaultLockTimeout for
// other processes) and replaces the file atomically, keeping its owner,
// group and mode. Returns false when the file cannot be written; the
// previous file then stays whole, and status, when given, says why.
bool WriteIniString(const QString &section, const QString &key, const QString &value,
                    const QString &path, SettingsStatus *status = nullptr);

// Where the settings file "sniffer.ini" lives when no file is named on the
// command line. Beside the program only while it runs from its build tree
// (a folder with CMakeCache.txt above it) or from a folder in the user's own
// home, and that folder takes new files. Anywhere else, an installed program
// for instance, and for the administrator as well: in the user's
// configuration folder (~/.config/modcfg), which is created when missing.
QString SettingsFilePath();
// The same for a program in programFolder.
QString SettingsFilePath(const QString &programFolder);

// The user's configuration folder of modcfg (~/.config/modcfg, or
// $XDG_CONFIG_HOME/modcfg), created when missing; the administrator's new
// folders get the owner and group of the folder above them. The path also
// when it cannot be created: whoever writes there then fails with a text
// that names it.
QString UserConfigFolder();

} // namespace modcfg
