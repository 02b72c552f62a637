// The telephony control against the host emulator's modem over a pty pair,
// and the serial wait loop reading the host's prompts through the serial
// terminal control on a live call.

#include "host_emulator_process.h"
#include "platform/clock.h"
#include "support/fake_prompter.h"
#include "support/pty_pair.h"
#include "support/temp_folder.h"
#include "zeltwin/line/modem_ware.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/line/telephony_control.h"
#include "zeltwin/shell/program_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace zeltwin;
using testing_support::PtyPair;

namespace {

// Holds the two arguments of one callState signal. The defaulted equality lets a test compare a
// whole recorded sequence with EXPECT_EQ.
struct CallEvent {
    int state;
    int mode;
    bool operator==(const CallEvent&) const = default;
};

// Prints an event as {state,mode} so that a failed comparison shows the numbers of each event.
std::ostream& operator<<(std::ostream& os, const CallEvent& e) { return os << "{" << e.state << "," << e.mode << "}"; }

// Members are built in the order they are declared. ware needs state and prompter, and port needs
// terminal, so those must stay above them.
struct Telephony : ::testing::Test {
    PtyPair pty;
    HostEmulatorProcess host;
    SerialTerminal terminal;
    TelephonyControl telephony{platform::systemClock()};
    ProgramState state;
    testing_support::FakePrompter prompter;
    ModemWare ware{platform::systemClock(), state, prompter};
    TerminalWaitPort port{terminal};
    std::vector<CallEvent> events;
    std::vector<std::pair<qint32, qint32>> replies;
    // The device source lambda returns this field each time it is called. A test can therefore
    // point a later placeCall at another line, or at a missing path, just by assigning to it.
    QString device; // the `Device` setting

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        device = pty.devicePath();
        telephony.setDeviceSource([this] { return device; });
        telephony.setEscapeGuardSeconds(0.3);
        // Records every call state in the order it arrives. The tests compare the whole list, so
        // an extra or missing event fails them.
        QObject::connect(&telephony, &TelephonyControl::callState,
                         [this](int s, int m) { events.push_back({s, m}); });
        // The tests expect exactly one of these per accepted request, even on success, where the
        // result is kPlaced. A request refused at once raises none.
        QObject::connect(&telephony, &TelephonyControl::callFailed,
                         [this](qint32 id, qint32 result) { replies.emplace_back(id, result); });
    }

    // Appends the shared options after the caller's own. The logon and password given here are the
    // ones the upload test answers with.
    void startHost(QStringList options)
    {
        // The modem's escape guard (20 ms, S12=1) lies well inside the
        // program's 0.3 s, however late a loaded machine lets it read.
        options << QStringLiteral("--logon") << QStringLiteral("ABC") << QStringLiteral("--password")
                << QStringLiteral("DGBHEC") << QStringLiteral("--ring-ms") << QStringLiteral("50")
                << QStringLiteral("--guard-ms") << QStringLiteral("20");
        ASSERT_TRUE(host.start(pty, options));
    }

    // Lets events run until `done` or five seconds pass.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        // Converts milliseconds to the seconds waitUntil takes; for example, 5000 ms becomes 5.0
        // s.
        return platform::waitUntil(platform::systemClock(), timeoutMs / 1000.0, done, 10);
    }

    // Searches every recorded event, not just the last one, so a state that has already been
    // passed through still counts.
    bool sawState(int s) const
    {
        return std::any_of(events.begin(), events.end(), [s](const CallEvent& e) { return e.state == s; });
    }
};

// A single host serves every case. Its comma-joined --dial list hands the nth dial the nth result,
// so the cases must run in this order.
TEST_F(Telephony, DialOutcomesGiveTheirEvents)
{
    using namespace callstate;
    using namespace disconnectmode;
    struct Case {
        const char* result;
        std::vector<CallEvent> events;
    };
    // nocarrier gives the same disconnect mode as noanswer, and a modem ERROR during the dial
    // gives kUnavailable. Only connect ends without Disconnected and Idle, because that call stays
    // up until the test drops it.
    const std::vector<Case> cases = {
        {"connect", {{kDialtone, 0}, {kDialing, 0}, {kConnected, 0}}},
        {"busy", {{kDialtone, 0}, {kDialing, 0}, {kDisconnected, kBusy}, {kIdle, 0}}},
        {"nodialtone", {{kDialtone, 0}, {kDialing, 0}, {kDisconnected, kNoDialtone}, {kIdle, 0}}},
        {"noanswer", {{kDialtone, 0}, {kDialing, 0}, {kDisconnected, kNoAnswer}, {kIdle, 0}}},
        {"nocarrier", {{kDialtone, 0}, {kDialing, 0}, {kDisconnected, kNoAnswer}, {kIdle, 0}}},
        {"error", {{kDialtone, 0}, {kDialing, 0}, {kDisconnected, kUnavailable}, {kIdle, 0}}},
    };
    QStringList results;
    // The joined list reads "connect,busy,nodialtone,noanswer,nocarrier,error".
    for (const auto& c : cases) results << QString::fromLatin1(c.result);
    startHost({QStringLiteral("--dial"), results.join(u',')});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        events.clear();
        replies.clear();
        // The request's id is returned at once; whether the dial worked is reported only through
        // the signals.
        const qint32 id = telephony.placeCall(terminal, QStringLiteral("555-1234"));
        EXPECT_TRUE(replies.empty()) << "the reply comes later, as an event";
        // Waits for as many events as the case expects, then lets 100 ms more run so that any
        // surplus event would show in the comparison.
        ASSERT_TRUE(runUntil([&] { return events.size() >= c.events.size(); }));
        runUntil([] { return false; }, 100); // nothing more follows
        EXPECT_EQ(events, c.events);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], std::make_pair(id, TelephonyControl::kPlaced));
        // Only a connected call is still up at this point. The test drops it and waits for Idle so
        // the next case begins with no call.
        if (events.back().state == kConnected) {
            EXPECT_TRUE(telephony.hasCall());
            EXPECT_TRUE(terminal.portOpen());
            telephony.dropCall();
            ASSERT_TRUE(runUntil([&] { return sawState(kIdle); }));
        }
        EXPECT_FALSE(telephony.hasCall());
        // The port may close a little after the call ends, so this is waited for rather than
        // checked at once.
        ASSERT_TRUE(runUntil([&] { return !terminal.portOpen(); }));
    }
    // The number was dialled as digits only: "555-1234" reached the modem as 5551234.
    EXPECT_TRUE(host.log().contains(QStringLiteral("DIAL 5551234 -> busy")));
}

TEST_F(Telephony, ConnectedCallCarriesTheHostDialogueUntilDropped)
{
    startHost({});
    // The location's prefix goes in front of the digits: "1-800-555-0100" is dialled as
    // "9,18005550100", as the log check below confirms.
    telephony.setLocations({{QStringLiteral("Office"), QStringLiteral("9,")}});
    EXPECT_EQ(telephony.currentLocation(), QStringLiteral("Office"));
    telephony.placeCall(terminal, QStringLiteral("1-800-555-0100"));
    ASSERT_TRUE(runUntil([&] { return sawState(callstate::kConnected); }));
    EXPECT_TRUE(host.log().contains(QStringLiteral("DIAL 9,18005550100 -> connect")));

    // The modem's CONNECT is not host text; the prompt after it is.
    ware.WaitForString(port, QStringLiteral("Logon ID"), 5, true, true);
    // The wait skips the modem's own CONNECT line and is satisfied only by the host's first
    // prompt.
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    // Carrier detect is held while the call is up.
    EXPECT_TRUE(terminal.cdHolding());

    // Clears the events so that only the ones caused by the drop are compared.
    events.clear();
    telephony.dropCall();
    // hasCall is already false when dropCall returns, before the Disconnected and Idle events
    // arrive.
    EXPECT_FALSE(telephony.hasCall());
    ASSERT_TRUE(runUntil([&] { return sawState(callstate::kIdle); }));
    EXPECT_EQ(events, (std::vector<CallEvent>{{callstate::kDisconnected, disconnectmode::kNormal}, {callstate::kIdle, 0}}));
    // The host logs both the escape and the ATH hang-up, which shows the program left data mode
    // before sending the command.
    EXPECT_TRUE(host.waitForLog(QStringLiteral("CALL END ATH")));
    EXPECT_TRUE(host.log().contains(QStringLiteral("ESCAPE")));
}

TEST_F(Telephony, PlacementFailuresAnswerNonZero)
{
    // A modem that answers ERROR.
    startHost({QStringLiteral("--command-error")});
    // This modem answers ERROR, so the reply is kModemError and no call state is ever raised.
    const qint32 first = telephony.placeCall(terminal, QStringLiteral("5551234"));
    ASSERT_TRUE(runUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies.back(), std::make_pair(first, TelephonyControl::kModemError));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(telephony.hasCall());

    // A device that cannot be opened.
    device = QStringLiteral("/nonexistent/ttyS99");
    // Each request gets its own id, even when it fails.
    const qint32 second = telephony.placeCall(terminal, QStringLiteral("5551234"));
    ASSERT_TRUE(runUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies.back(), std::make_pair(second, TelephonyControl::kNoDevice));
    EXPECT_NE(first, second);

    // A device that another program holds: refused at once, with no
    // request and no reply; the free device dials again afterwards.
    device = pty.devicePath();
    // While the device is held, placeCall returns 0 at once and gives its reason only through
    // refusal(). The replies count stays at two after 100 ms.
    ASSERT_TRUE(pty.holdDevice());
    EXPECT_EQ(telephony.placeCall(terminal, QStringLiteral("5551234")), 0);
    EXPECT_EQ(telephony.refusal(), TelephonyControl::kDeviceInUse);
    EXPECT_FALSE(telephony.hasCall());
    EXPECT_FALSE(terminal.portOpen());
    runUntil([] { return false; }, 100);
    EXPECT_EQ(replies.size(), 2u);
    EXPECT_TRUE(telephony.refusalHolder().isEmpty()) << "nothing says who holds it";
    pty.releaseDevice();

    // One whose lock file names a live process: the refusal says which.
    testing_support::TempFolder locks;
    // Points lock lookups at an empty temporary folder. The lock file is named LCK.. plus the
    // device's file name and holds this process's id, right-justified in ten characters and ending
    // in a newline.
    terminal.line().setLockFolder(locks.path());
    const QString lockFile = QStringLiteral("LCK..") + QFileInfo(pty.devicePath()).fileName();
    locks.write(lockFile, QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n');
    EXPECT_EQ(telephony.placeCall(terminal, QStringLiteral("5551234")), 0);
    EXPECT_EQ(telephony.refusal(), TelephonyControl::kDeviceInUse);
    // Because the named process is alive, the refusal names it by program name and process id.
    EXPECT_EQ(telephony.refusalHolder(),
              pty.devicePath() + QStringLiteral(" is in use by telephony_test (process %1)").arg(::getpid()));
    ASSERT_TRUE(QFile::remove(locks.file(lockFile)));
    // Once the lock file is gone, placement goes ahead. The host is still in --command-error mode,
    // so the reply is kModemError again.
    const qint32 third = telephony.placeCall(terminal, QStringLiteral("5551234"));
    EXPECT_NE(third, 0);
    EXPECT_EQ(telephony.refusal(), TelephonyControl::kPlaced);
    ASSERT_TRUE(runUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies.back(), std::make_pair(third, TelephonyControl::kModemError));

    // Nothing to dial.
    telephony.placeCall(terminal, QStringLiteral("--"));
    // "--" has no digits to dial, so the reply is kBadNumber and no call state is raised.
    ASSERT_TRUE(runUntil([&] { return replies.size() == 4; }));
    EXPECT_EQ(replies.back().second, TelephonyControl::kBadNumber);
    EXPECT_TRUE(events.empty());
}

TEST_F(Telephony, ALineLostWhilePlacingTheCallEndsItAtOnce)
{
    using namespace callstate;
    // Timers far longer than the test: only the loss itself can end the call.
    telephony.setCommandTimeoutSeconds(600);
    // With both timeouts set to 600 s, a result within the test's five-second wait can only come
    // from the loss of the line.
    telephony.setDialTimeoutSeconds(600);
    struct Case {
        const char* name;
        bool modemAnswersOk; // the line goes once the dial is under way
        qint32 reply;
        std::vector<CallEvent> events;
    };
    // Losing the line before the modem's OK gives kNoDevice and no events. Losing it after ATDT
    // gives kPlaced, followed by an Unavailable disconnect and Idle.
    const Case cases[] = {
        {"initialising", false, TelephonyControl::kNoDevice, {}},
        {"dialling", true, TelephonyControl::kPlaced,
         {{kDialtone, 0}, {kDialing, 0}, {kDisconnected, disconnectmode::kUnavailable}, {kIdle, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh pty, because closing its master end ends that line for good. The
        // test plays the modem itself here.
        PtyPair line;
        ASSERT_TRUE(line.ok());
        device = line.devicePath();
        events.clear();
        replies.clear();
        const qint32 id = telephony.placeCall(terminal, QStringLiteral("5551234"));
        // The modem setup string ATE0V1 is the first thing the program sends on the line.
        ASSERT_TRUE(line.receiveUntil("ATE0V1\r", 2000).contains("ATE0V1\r"));
        if (c.modemAnswersOk) {
            line.send("\r\nOK\r\n");
            ASSERT_TRUE(line.receiveUntil("\r", 2000).startsWith("ATDT5551234"));
        }
        // Closing the master end is the lost line that the program has to notice.
        line.closeMaster();
        // Waits until the reply, the expected events and the end of the call are all present,
        // since they can arrive in any order.
        ASSERT_TRUE(runUntil([&] { return !replies.empty() && events.size() >= c.events.size() && !telephony.hasCall(); }));
        runUntil([] { return false; }, 100); // nothing more follows
        EXPECT_EQ(replies, (std::vector<std::pair<qint32, qint32>>{{id, c.reply}}));
        EXPECT_EQ(events, c.events);
        ASSERT_TRUE(runUntil([&] { return !terminal.portOpen(); }));
    }
}

TEST_F(Telephony, DevicesAndLocations)
{
    // The device list includes the pty, and the current device is the one the device source gives.
    EXPECT_TRUE(telephony.deviceList().contains(pty.devicePath()));
    EXPECT_EQ(telephony.currentDevice(), pty.devicePath());
    // There is at least one location before any list is set.
    ASSERT_FALSE(telephony.locations().isEmpty());

    int changes = 0;
    QObject::connect(&telephony, &TelephonyControl::locationChange, [&] { ++changes; });
    telephony.setLocations({{QStringLiteral("Home"), QString()}, {QStringLiteral("Office"), QStringLiteral("9,")}});
    // The name is matched without regard to case, and the stored spelling "Office" is kept.
    EXPECT_TRUE(telephony.setCurrentLocation(QStringLiteral("office")));
    EXPECT_EQ(telephony.currentLocation(), QStringLiteral("Office"));
    // An unknown name is refused and leaves the current location as it was.
    EXPECT_FALSE(telephony.setCurrentLocation(QStringLiteral("Moon")));
    EXPECT_EQ(telephony.currentLocation(), QStringLiteral("Office"));
    // Neither the failed "Moon" call nor this empty list raises locationChange, which is why the
    // count stays at two.
    telephony.setLocations({});
    EXPECT_EQ(telephony.locations().size(), 2); // never none
    EXPECT_EQ(changes, 2);                       // Home on the new list, then Office
}

// --- the wait loop on a live call

struct LiveWait : Telephony {
    // Starts the host with the caller's options, dials, and returns once the call is connected.
    void connectCall(QStringList options)
    {
        startHost(std::move(options));
        telephony.placeCall(terminal, QStringLiteral("5551234"));
        ASSERT_TRUE(runUntil([&] { return sawState(callstate::kConnected); }));
    }
};

TEST_F(LiveWait, CarrierLostMidSessionEndsTheWaitAndTheCall)
{
    // The host's modem says NO CARRIER, or the line itself goes away.
    for (const char* mode : {"nocarrier", "close"}) {
        SCOPED_TRACE(mode);
        // Each mode gets its own pty and host, set to drop the call when it reaches the password
        // prompt. The fixture's pty is not used.
        PtyPair line;
        ASSERT_TRUE(line.ok());
        HostEmulatorProcess dropper;
        ASSERT_TRUE(dropper.start(line, {QStringLiteral("--logon"), QStringLiteral("ABC"), QStringLiteral("--password"),
                                         QStringLiteral("DGBHEC"), QStringLiteral("--drop-at"), QStringLiteral("password"),
                                         QStringLiteral("--drop-mode"), QString::fromLatin1(mode)}));
        device = line.devicePath();
        events.clear();
        telephony.placeCall(terminal, QStringLiteral("5551234"));
        ASSERT_TRUE(runUntil([&] { return sawState(callstate::kConnected); }));

        ware.WaitForString(port, QStringLiteral("Logon ID"), 5, true, true);
        ASSERT_EQ(ware.GetWaitResult(), kWaitFound);
        // After the logon the host drops the call, so the next wait ends in kWaitCarrierLost
        // rather than a five-second timeout.
        terminal.output(QByteArrayLiteral("ABC\r\n"));
        ware.WaitForString(port, QStringLiteral("What is your password"), 5, true, true);
        EXPECT_EQ(ware.GetWaitResult(), kWaitCarrierLost);
        ASSERT_TRUE(runUntil([&] { return sawState(callstate::kIdle); }));
        EXPECT_FALSE(telephony.hasCall());
        // The loss of carrier is reported as a normal disconnect, followed by Idle.
        EXPECT_EQ(events.back(), (CallEvent{callstate::kIdle, 0}));
        EXPECT_EQ(events[events.size() - 2], (CallEvent{callstate::kDisconnected, disconnectmode::kNormal}));
    }
}

TEST_F(LiveWait, HostTextThatCameWithTheCarrierLossIsStillFound)
{
    // The host confirms the upload and hangs up: its words and the modem's
    // NO CARRIER reach us in one read, during the wait or before it.
    for (const bool duringTheWait : {true, false}) {
        SCOPED_TRACE(duringTheWait ? "during the wait" : "before the wait");
        PtyPair line;
        ASSERT_TRUE(line.ok());
        device = line.devicePath();
        events.clear();
        telephony.placeCall(terminal, QStringLiteral("5551234"));
        ASSERT_TRUE(line.receiveUntil("ATE0V1\r", 2000).contains("ATE0V1\r"));
        line.send("\r\nOK\r\n");
        ASSERT_TRUE(line.receiveUntil("\r", 2000).startsWith("ATDT"));
        line.send("\r\nCONNECT 33600\r\n");
        ASSERT_TRUE(runUntil([&] { return sawState(callstate::kConnected); }));

        // The host's words and the modem's NO CARRIER are sent in a single write.
        const QByteArray lastWords = "\r\nUpload Successful\r\n\r\nNO CARRIER\r\n";
        // The 50 ms timer can only fire while WaitForString is running events, so the text arrives
        // during the wait. The other case sends it before the wait begins.
        if (duringTheWait) QTimer::singleShot(50, [&] { line.send(lastWords); });
        else line.send(lastWords);
        // The wanted text is found even though the carrier loss arrived in the same read.
        ware.WaitForString(port, QStringLiteral("Upload Successful"), 5, true, true);
        EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
        // The next prompt is not coming: the call is over.
        ware.WaitForString(port, QStringLiteral("to continue"), 5, true, true);
        // The next wait fails in one of two ways, depending on whether the port is still open when
        // it starts: carrier lost if it is open, port closed if not.
        EXPECT_EQ(ware.GetWaitResult(), terminal.portOpen() ? kWaitCarrierLost : kWaitPortClosed);
        ASSERT_TRUE(runUntil([&] { return sawState(callstate::kIdle); }));
        EXPECT_FALSE(telephony.hasCall());
    }
}

TEST_F(LiveWait, SlowPromptTimesOutThenArrivesOnTheRetry)
{
    // The host delays the logon prompt by 1.5 s. The first wait of 1 s ends before the prompt, and
    // the 3 s retry catches it.
    connectCall({QStringLiteral("--delay"), QStringLiteral("logon=1.5")});
    const QByteArray before = ware.WaitForString(port, QStringLiteral("Logon ID"), 1, true, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitTimedOut);
    ware.WaitForString(port, QStringLiteral("Logon ID"), 3, true, true);
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    telephony.dropCall();
}

TEST_F(LiveWait, UploadEndsTheTransferWaitAndTheHostConfirmsIt)
{
    struct Case {
        const char* letter;
        int protocol;
    };
    // Both protocols upload in the same call, one after the other.
    const Case cases[] = {{"Z", SerialTerminal::kProtocolZModem}, {"K", SerialTerminal::kProtocolKermit}};
    testing_support::TempFolder ours, theirs;
    QByteArray claims(100000, Qt::Uninitialized);
    // Fills 100000 bytes with varying content. For example, i=1 gives 7919>>3 = 989, which is
    // stored as its low byte, 0xDD.
    for (qsizetype i = 0; i < claims.size(); ++i) claims[i] = static_cast<char>((i * 7919) >> 3);
    const QString file = ours.write(QStringLiteral("TESTING0.ABC"), claims);
    // The host writes each file it receives into theirs.
    connectCall({QStringLiteral("--upload-dir"), theirs.path()});

    auto answer = [&](const char* prompt, const QByteArray& reply) {
        ware.WaitForString(port, QString::fromLatin1(prompt), 8, true, true);
        ASSERT_EQ(ware.GetWaitResult(), kWaitFound) << prompt;
        terminal.output(reply);
    };
    answer("Logon ID", "ABC\r\n");
    answer("What is your password", "DGBHEC\r\n");
    answer("Production or Test", "T\r\n");
    answer("Submitter/Provider or Payer", "S\r");
    // After "to continue" the test expects the host to return to the Download or Upload prompt, so
    // each protocol's round starts there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        answer("Download or Upload", "U\r");
        answer("Select a file transfer protocol", QByteArray(c.letter) + '\r');
        ware.WaitForString(port, QStringLiteral("upload now..."), 8, true, true);
        ASSERT_EQ(ware.GetWaitResult(), kWaitFound);
        // The transfer settings are made before WaitTransferDone, which waits until the upload
        // ends. A status of 0 is what a finished upload is expected to give.
        terminal.setTransferWindowMode(0);
        terminal.setTransferProtocol(c.protocol);
        terminal.setSendFile(file);
        ware.WaitTransferDone(port);
        EXPECT_EQ(terminal.transferStatus(), 0);
        ware.WaitForString(port, QStringLiteral("Upload Successful"), 8, true, true);
        EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
        // The received file has to match byte for byte.
        EXPECT_EQ(theirs.read(QStringLiteral("TESTING0.ABC")), claims);
        // Removes the received file so the second protocol's upload is judged on its own file.
        QFile::remove(theirs.file(QStringLiteral("TESTING0.ABC")));
        answer("to continue", "\r\n");
    }
    telephony.dropCall();
}

} // namespace
