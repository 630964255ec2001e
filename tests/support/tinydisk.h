#pragma once

// A small disk of the test's own: a tmpfs of a few KiB mounted on a fresh
// folder, for what a program does when the disk is full. Mounting needs the
// administrator's rights (CI runs the suite as root); without them the disk
// is not there and reason() says why, for GTEST_SKIP.

#include <QString>
#include <QTemporaryDir>

class TinyDisk
{
public:
    explicit TinyDisk(int kib = 64);
    ~TinyDisk();
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &reason() const { return m_reason; }
    // The folder the disk is mounted on.
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Fills the disk with a file of its own until at most leaveFree bytes
    // are free. False when it could not.
    bool fill(qint64 leaveFree);
    // Bytes that can still be written.
    qint64 available() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
