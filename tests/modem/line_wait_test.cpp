// The serial wait loop reading a real line through the serial terminal
// control: text arrives in the chunks the device delivers.

#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/pty_pair.h"
#include "zeltwin/line/modem_ware.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/shell/program_state.h"

#include <gtest/gtest.h>

using namespace zeltwin;

namespace {

struct LineWait : ::testing::Test {
    testing_support::PtyPair pty;
    SerialTerminal terminal;
    TerminalWaitPort port{terminal};
    platform::FakeClock clock;
    ProgramState state;
    testing_support::FakePrompter prompter;
    ModemWare ware{clock, state, prompter};

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        terminal.setCommPort(pty.devicePath());
        ASSERT_TRUE(terminal.setPortOpen(true));
        // Real time must pass for the device to deliver between polls.
        clock.setRealSleepMilliseconds(2);
    }

    // Writes each piece to the far end at its pump of the clock.
    void sendAtPumps(std::map<long long, QByteArray> pieces)
    {
        clock.onPump([this, pieces](const QDateTime&) {
            if (const auto it = pieces.find(clock.pumps()); it != pieces.end()) pty.send(it->second);
        });
    }
};

TEST_F(LineWait, PromptSplitAcrossChunksIsFoundAndTheRestWaitsForTheNextPrompt)
{
    sendAtPumps({{3, "Welcome\r\nLog"}, {30, "on ID: What is your"}, {60, " password? "}});
    EXPECT_EQ(ware.WaitForString(port, QStringLiteral("Logon ID"), 10, false, true), "Welcome\r\n");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_EQ(ware.WaitForString(port, QStringLiteral("What is your password"), 10, false, true), ": ");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_EQ(ware.ReceiveRemainder(), "? ");
}

TEST_F(LineWait, InputWakesTheWaitOnlyWhileItWaits)
{
    sendAtPumps({{3, "Logon ID: "}});
    ware.WaitForString(port, QStringLiteral("Logon ID"), 10, false, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_GT(clock.wakes(), 0);

    const long long wakesAfter = clock.wakes();
    pty.send("What is your password? ");
    for (int i = 0; i < 50 && terminal.inBufferCount() == 0; ++i) clock.pump(10);
    EXPECT_GT(terminal.inBufferCount(), 0);
    EXPECT_EQ(clock.wakes(), wakesAfter);
}

TEST_F(LineWait, FloodWithoutThePromptOverflows)
{
    // In pieces the pty takes without blocking the writer, who is also
    // the reader here.
    std::map<long long, QByteArray> pieces;
    for (int i = 0; i < 20; ++i) pieces[3 + 5 * i] = QByteArray(1000, 'x');
    sendAtPumps(pieces);
    const QByteArray all = ware.WaitForString(port, QStringLiteral("Logon ID"), 10, false, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitOverflow);
    EXPECT_GT(all.size(), ModemWare::kBufferLimit);
    EXPECT_TRUE(ware.ReceiveRemainder().isEmpty());
}

TEST_F(LineWait, NoCarrierOnALineWithoutACall)
{
    // A pty has no status lines, and no modem said CONNECT on it.
    ware.WaitForString(port, QStringLiteral("Logon ID"), 10, true, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitCarrierLost);
    terminal.setPortOpen(false);
    ware.WaitForString(port, QStringLiteral("Logon ID"), 10, true, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitPortClosed);
}

// The host confirms and hangs up at once; the port is closed (from the
// carrier-loss event) before the host script gets to wait for the words.
// They were received, so they are found; a new call starts without them.
TEST_F(LineWait, TextReceivedBeforeThePortClosedIsStillFound)
{
    const QByteArray words = "\r\nUpload Successful\r\nPress ENTER to continue";
    pty.send(words);
    // A pty drops what its slave has not read when the master closes; a
    // modem line delivers it before the carrier goes.
    for (int i = 0; i < 200 && terminal.inBufferCount() < words.size(); ++i) clock.pump(10);
    pty.closeMaster();
    for (int i = 0; i < 200 && !terminal.line().hungUp(); ++i) clock.pump(10);
    ASSERT_TRUE(terminal.line().hungUp());
    terminal.setPortOpen(false);

    EXPECT_EQ(ware.WaitForString(port, QStringLiteral("Upload Successful"), 8, true, true), "\r\n");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_EQ(ware.WaitForString(port, QStringLiteral("to continue"), 8, true, true), "\r\nPress ENTER ");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    ware.WaitForString(port, QStringLiteral("Download or Upload"), 8, true, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitPortClosed);
}

TEST_F(LineWait, AClosedPortKeepsItsUnreadTextOnlyUntilItOpensAgain)
{
    pty.send("Upload Successful");
    for (int i = 0; i < 200 && terminal.inBufferCount() < 17; ++i) clock.pump(10);
    terminal.setPortOpen(false);
    EXPECT_EQ(terminal.inBufferCount(), 17);
    terminal.setInputLen(6);
    EXPECT_EQ(terminal.input(), "Upload");
    EXPECT_EQ(terminal.inBufferCount(), 11);
    terminal.setInputLen(0);
    ASSERT_TRUE(terminal.setPortOpen(true));
    EXPECT_EQ(terminal.inBufferCount(), 0);
    ware.WaitForString(port, QStringLiteral("Successful"), 0, false, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitTimedOut);
}

TEST_F(LineWait, TransferThatNeverStartsEndsFailedWithItsEvent)
{
    std::vector<std::pair<int, int>> events;
    QObject::connect(&terminal, &SerialTerminal::commEvent,
                     [&] { events.emplace_back(terminal.eventCode(), terminal.transferStatus()); });
    clock.setRealSleepMilliseconds(0); // nothing real is awaited here
    // Nothing was handed to the control: the status never turns positive.
    ware.WaitTransferDone(port);
    EXPECT_EQ(terminal.transferStatus(), SerialTerminal::kStatusFailed);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{SerialTerminal::kEventTransfer, SerialTerminal::kStatusFailed}}));
}

} // namespace
