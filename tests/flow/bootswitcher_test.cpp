// The switching sequences over a scripted port: what is set up, opened,
// written and shown, and that every failure is passed over.

#include "bootswitcher.h"

#include "fakeportenumerator.h"
#include "portlistmodel.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"
#include "scriptedserialport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace modcfg;

namespace {

// Both directions make these five calls between setSettings and open, at 300 baud as well as at
// 115200. The expected lists are compared in order, so moving one of the calls in either sequence
// fails its test.
const QStringList FiveSettings = {"setInputLen 0", "setRThreshold 0", "setSThreshold 0",
                                  "setInBufferSize 8192", "setOutBufferSize 8192"};

class BootSwitching : public testing::Test
{
protected:
    FakePortEnumerator enumerator;
    RecordingMessages messages;
    RecordingStatusLine status;
    ScriptedSerialPort port;
    // Members are built in the order they are declared: model needs enumerator and messages, and
    // switcher needs model and port, so these two stay last.
    PortListModel model{enumerator, messages};
    BootSwitcher switcher{model, port, status, messages};

    void SetUp() override
    {
        // One module per direction: the expected calls show enterBoot taking COM5 and leaveBoot
        // taking COM9, so a mix-up of the two lists shows in the port number.
        enumerator.next.records = {
            {"COM5", "USB\\VID_C252&PID_1701\\S1", "running on /dev/pts/5"},
            {"COM9", "USB\\VID_0483&PID_5740\\S2", "boot on /dev/pts/9"},
        };
        model.UpdatePortList();
        // The scan that fills the model is not counted; from here on calls holds only the rescans
        // made by the switcher.
        enumerator.calls = 0;
    }
};

TEST_F(BootSwitching, EnterBootOpensAt300ForHalfASecond)
{
    QElapsedTimer timer;
    timer.start();
    switcher.enterBoot();
    // The recorded calls say nothing about time, so the pause is measured. There is only a lower
    // bound, since a busy machine may take longer.
    EXPECT_GE(timer.elapsed(), 500);
    const QStringList expected = QStringList{"setPortNumber 5", "setSettings 300, N, 8, 1"} +
                                 FiveSettings + QStringList{"open", "close"};
    EXPECT_EQ(port.calls(), expected);
    EXPECT_EQ(enumerator.calls, 1);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(BootSwitching, LeaveBootExchangesGetsnWritesRunAndShowsReply)
{
    // Each write is answered with a list of chunks, handed out one per read. "late" is therefore
    // still waiting when the GETSN exchange has ended, and has to be read away or it would be
    // taken for the reply to RUN.
    port.setResponder([](const QByteArray &written) -> QList<QByteArray> {
        if (written == "GETSN\r")
            return {"GETSN\r\nSN0001\r\n> ", "late"};
        if (written == "RUN\r\n")
            return {"RUN\r\nOK\r\n"};
        return {};
    });
    switcher.leaveBoot();

    const QStringList expected = QStringList{"setPortNumber 9", "setSettings 115200, N, 8, 1"} +
                                 FiveSettings +
                                 QStringList{"open",
                                             "read ",         // ClearInput
                                             "write GETSN\r", // the exchange
                                             "read GETSN\r\nSN0001\r\n> ",
                                             "read late",          // discarded
                                             "write RUN\r\n",      // directly
                                             "read RUN\r\nOK\r\n", // shown
                                             "close"};
    EXPECT_EQ(port.calls(), expected);
    EXPECT_EQ(messages.shown(), QStringList{"RUN\r\nOK\r\n"});
    EXPECT_EQ(status.text(), QStringLiteral("Answer received"));
    EXPECT_EQ(enumerator.calls, 1);
}

TEST_F(BootSwitching, LeaveBootShowsEvenAnEmptyReply)
{
    port.setResponder([](const QByteArray &written) -> QList<QByteArray> {
        if (written == "GETSN\r")
            return {"GETSN\r\nSN0001\r\n> "};
        return {};
    });
    switcher.leaveBoot();
    // This is a list holding one empty string, not an empty list: the message must appear once
    // even when RUN gets no reply.
    EXPECT_EQ(messages.shown(), QStringList{QString()});
}

TEST_F(BootSwitching, FailuresArePassedOver)
{
    port.setOpenFailure(SerialPortError::Permission);
    QElapsedTimer timer;
    timer.start();
    switcher.enterBoot();
    EXPECT_GE(timer.elapsed(), 500); // still waits
    EXPECT_TRUE(port.calls().contains("open failed"));
    EXPECT_EQ(enumerator.calls, 1);

    port.clearRecord();
    switcher.leaveBoot();
    // Every step was tried on the port that did not open; no message.
    EXPECT_TRUE(port.calls().contains("write RUN\r\n failed"));
    EXPECT_EQ(port.calls().last(), QStringLiteral("close"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(enumerator.calls, 2);
}

TEST_F(BootSwitching, NotFoundOnlyRescans)
{
    // The model keeps what its last scan found, so it has to scan again before both modules are
    // gone from its lists.
    enumerator.next.records.clear();
    model.UpdatePortList();
    enumerator.calls = 0;
    switcher.enterBoot();
    switcher.leaveBoot();
    EXPECT_TRUE(port.calls().isEmpty());
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(enumerator.calls, 2);
}

} // namespace
