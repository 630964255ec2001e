#pragma once

// How far a firmware transfer has come, in the words a technician reads on a
// terminal or in a log: percentage, kibibytes, rate and time left. The sender
// counts blocks of 1024 bytes (the closing block that holds only the end mark
// included), so a block is one KiB here.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace modcfg {

class TransferProgress
{
public:
    // Milliseconds of a steady clock; tests hand in their own.
    using Clock = std::function<qint64()>;

    static constexpr int BarCells = 20;

    // clock: empty for the machine's steady clock.
    explicit TransferProgress(Clock clock = {});

    // A transfer of total blocks begins (again, after a failed attempt).
    void start(int totalBlocks);
    // Blocks acknowledged so far.
    void update(int acknowledgedBlocks);

    int totalBlocks() const { return m_total; }
    // 0 to 100, rounded down: 100 only when every block is acknowledged.
    int percent() const;
    // Bytes per second, averaged from the first acknowledged block on (the
    // wait for the first block is the boot loader erasing its flash, not the
    // line's speed); nothing until a later block and some time have passed.
    std::optional<double> rate() const;
    // Whole seconds (the nearest) until the last block at that rate.
    std::optional<qint64> secondsLeft() const;

    // "[#########-----------]  48 %  512/1066 KiB  310 KiB/s  0:02 left"
    QString barText() const;
    // The same without the bar, for a log: "48 %  512/1066 KiB  310 KiB/s  0:02 left".
    QString lineText() const;

    // True once for each tenth reached (0 %, 10 %, ..., 100 %) since start():
    // a log gets at most eleven lines for a transfer, however large.
    bool takeLineDue();

    // "0:02", "12:05", "1:02:03".
    static QString durationText(qint64 seconds);

private:
    QString fieldsText() const;

    Clock m_clock;
    int m_total = 0;
    int m_acknowledged = 0;
    // The first acknowledged block: its count and when it came.
    int m_firstBlocks = 0;
    qint64 m_firstMs = -1;
    qint64 m_lastMs = 0;
    int m_lastTenth = -1;
};

} // namespace modcfg
