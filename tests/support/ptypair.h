#pragma once

// A pseudo-terminal pair for tests of code that opens a real serial device:
// the code under test opens slavePath() like any port, the test plays the
// other end through the master side. Closing the master hangs the device up.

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
    // Closes the master side: the device hangs up.
    void hangUp();

private:
    int m_master = -1;
    QString m_slavePath;
};

} // namespace modcfg
