#pragma once

// The program's side of a simulated module's line, with plain POSIX calls:
// opens the pty slave raw at a given speed, writes, and reads with time-outs.

#include <QByteArray>
#include <QString>

#include <optional>

class PtyLine
{
public:
    PtyLine() = default;
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    [[nodiscard]] bool open(const QString &device, int baud = 9600);
    void close();
    // Changes the line speed of the open line.
    [[nodiscard]] bool setBaud(int baud);
    [[nodiscard]] bool write(const QByteArray &bytes);
    // Reads until the collected bytes end with suffix (or timeoutMs passed);
    // returns all bytes read.
    QByteArray readUntil(const QByteArray &suffix, int timeoutMs = 5000);
    // Reads exactly count bytes, or what came within timeoutMs.
    QByteArray readCount(qsizetype count, int timeoutMs = 5000);
    // One byte, or nothing after timeoutMs.
    std::optional<char> readByte(int timeoutMs = 5000);
    // Waits until the far end hangs up (read gives 0 or EIO, or POLLHUP).
    bool waitForHangUp(int timeoutMs = 5000);

private:
    int m_fd = -1;
};
