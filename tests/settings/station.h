#pragma once

// A station process for the settings tests on Windows, where no fork() is
// to be had: settingsstation, built beside the test programs.

#include "fileaccess.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

inline QString StationProgram()
{
    return modcfg::fileaccess::programFolder() + QStringLiteral("/settingsstation.exe");
}

// The next line the station prints, without its line end; empty when none
// comes within ten seconds.
inline QByteArray NextLineOf(QProcess &station)
{
    while (!station.canReadLine()) {
        if (!station.waitForReadyRead(10000))
            return {};
    }
    return station.readLine().trimmed();
}

// The short (8.3) name of the existing file at path, with its folder;
// path itself when the disk keeps none.
QString ShortPathOf(const QString &path);
