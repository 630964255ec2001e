#pragma once

// A pseudo-terminal pair for tests of code that opens a real serial device:
// the code under test opens slavePath() like any port, the test plays the
// other end through the master side. Closing the master hangs the device up.
// The pair keeps a handle of its own on the device, opened before the code
// under test opens it, to see how much that code has not read yet.

#include <QByteArray>
#include <QString>

namespace modcfg {

class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterHandle() const { return m_master; }

    // Writes all of data to the master side; false on failure.
    bool write(const QByteArray &data);
    // Reads from the master side until at least count bytes came or
    // timeoutMs passed; returns what came.
    QByteArray read(qsizetype count, int timeoutMs = 5000);
    // Bytes the device holds that its reader has not taken yet (what the
    // line discipline passed on from the master side).
    qsizetype unread() const;
    // Closes the master side: the device hangs up.
    void hangUp();

private:
    int m_master = -1;
    int m_slaveWatch = -1;
    QString m_slavePath;
};

} // namespace modcfg
