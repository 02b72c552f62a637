// The serial wait loop step by step, against a scripted port on a fake clock.

#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "zeltwin/line/modem_ware.h"
#include "zeltwin/shell/program_state.h"

#include <gtest/gtest.h>

#include <map>

using namespace zeltwin;

namespace {

// A port whose incoming text arrives at given moments of the fake clock.
class ScriptedPort final : public WaitPort {
public:
    // Each flag feeds one of the port's checks; tests flip them before or during a wait to steer
    // how it ends.
    bool commPort = true;
    bool open = true;
    bool carrier = true;
    // The receive settings start nonzero (1, 1, 80), so a test can tell the zeros a wait sets
    // while it runs from the values it must restore afterwards.
    int autoProcessValue = 1, rThresholdValue = 1, inputLenValue = 80, emulationValue = 1;
    // Text the port holds now: inBufferCount() reports its size and input() hands all of it over.
    QByteArray waiting;
    QList<QByteArray> shown;
    // Counts reads, so a test can show that a wait found its target without reading the port.
    int inputCalls = 0;
    // status and programRunning are what WaitTransferDone polls; abandonTransfer() sets status to
    // -1 and counts itself in abandoned.
    int status = 0;
    bool programRunning = false;
    int abandoned = 0;

    bool hasCommPort() const override { return commPort; }
    bool portOpen() const override { return open; }
    int autoProcess() const override { return autoProcessValue; }
    void setAutoProcess(int v) override { autoProcessValue = v; }
    int rThreshold() const override { return rThresholdValue; }
    void setRThreshold(int v) override { rThresholdValue = v; }
    int inputLen() const override { return inputLenValue; }
    void setInputLen(int v) override { inputLenValue = v; }
    int emulation() const override { return emulationValue; }
    int inBufferCount() const override { return static_cast<int>(waiting.size()); }
    QByteArray input() override
    {
        ++inputCalls;
        // std::exchange returns the whole buffer and leaves it empty, so no text is taken twice.
        return std::exchange(waiting, {});
    }
    bool cdHolding() const override { return carrier; }
    // Lets a test keep the waker the wait registers; without it the waker is dropped. The wake
    // test expects an empty function here once the wait ends.
    std::function<void(std::function<void()>)> onInputWaker;
    void setInputWaker(std::function<void()> waker) override
    {
        if (onInputWaker) onInputWaker(std::move(waker));
    }
    std::function<void()> onDisp;
    // Records each piece the wait displays; onDisp lets a test stamp the moment it was shown.
    void disp(const QByteArray& text) override
    {
        shown.append(text);
        if (onDisp) onDisp();
    }
    int transferStatus() const override { return status; }
    bool transferProgramRunning() const override { return programRunning; }
    void abandonTransfer() override
    {
        ++abandoned;
        status = -1;
    }
};

// The ModemWare under test runs on the fake clock from 10:00, so its waits and pauses advance fake
// time only through the clock's pumps.
struct WaitLoop : ::testing::Test {
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    ProgramState state;
    testing_support::FakePrompter prompter;
    // Members are built in declaration order, so clock, state and prompter exist before ware is
    // constructed from them.
    ModemWare ware{clock, state, prompter};
    ScriptedPort port;
    // Fake seconds after the start of the test -> text that arrives then.
    std::multimap<double, QByteArray> arrivals;
    // Runs after each pump's arrivals are delivered, with the fake seconds since the start; tests
    // use it to drop the carrier, end a transfer or sample the port's settings mid-wait.
    std::function<void(double)> atEachPump;
    QDateTime started = clock.now();

    void SetUp() override
    {
        // Every arrival due by now moves onto the port, earliest first; equal times keep their
        // insertion order. With arrivals at 0.5 and 0.7 and a pump at 0.72, both land in one pump,
        // joined.
        clock.onPump([this](const QDateTime& now) {
            const double t = started.msecsTo(now) / 1000.0;
            while (!arrivals.empty() && arrivals.begin()->first <= t) {
                port.waiting += arrivals.begin()->second;
                arrivals.erase(arrivals.begin());
            }
            if (atEachPump) atEachPump(t);
        });
    }

    // Moves the clock and resets started, so arrival times and secondsPassed() count from the new
    // moment.
    void startAt(QTime time)
    {
        clock.setNow(QDateTime(QDate(2026, 3, 2), time));
        started = clock.now();
    }

    double secondsPassed() const { return started.msecsTo(clock.now()) / 1000.0; }

    // Eight seconds of time-out unless a test gives its own.
    QByteArray wait(const char* target, qint16 seconds = 8)
    {
        return ware.WaitForString(port, QByteArray(target), seconds, true, true);
    }
};

TEST_F(WaitLoop, PromptSplitAcrossChunksIsFoundAndTheRestKeptForTheNextWait)
{
    // "Logon ID" is split over the first two chunks. The first wait returns the text before it and
    // keeps ": What is"; the second searches ": What is your password? ", returns ": " and keeps
    // "? ".
    arrivals = {{0.5, "Welcome\r\nLogon"}, {0.7, " ID: What is"}, {1.5, " your password? "}};
    EXPECT_EQ(wait("Logon ID"), "Welcome\r\n");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_EQ(ware.ReceiveRemainder(), ": What is");

    EXPECT_EQ(wait("What is your password"), ": ");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_EQ(ware.ReceiveRemainder(), "? ");
}

// Of several targets, the one that stands first on the line ends the wait,
// wherever it stands in the list and however the text came in pieces; the
// text after it is kept for the next wait.
TEST_F(WaitLoop, TheFirstOfSeveralTargetsToArriveEndsTheWait)
{
    const QList<QByteArray> targets{"Select a file transfer protocol", "Download or Upload"};
    struct Case {
        const char* name;
        std::multimap<double, QByteArray> arrivals;
        int matched;
        QByteArray before;
        QByteArray remainder;
    };
    const Case cases[] = {
        {"the second listed", {{0.5, "\r\nDownload or Upload (D/U)? "}}, 1, "\r\n", " (D/U)? "},
        {"the first listed", {{0.5, "Select a file transfer protocol: "}}, 0, "", ": "},
        {"split, the later-listed one first",
         {{0.5, "Down"}, {0.6, "load or Upload? Select a file"}, {0.7, " transfer protocol: "}},
         1,
         "",
         "? Select a file"},
        {"the longer one split, the shorter one after it",
         {{0.5, "Select a file trans"}, {0.6, "fer protocol Download or Upload"}},
         0,
         "",
         " Download or Upload"},
    };
    // A fresh ModemWare per case keeps one case's remainder out of the next; the fixture's port
    // and clock are shared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModemWare fresh{clock, state, prompter};
        startAt(QTime(10, 0));
        arrivals = c.arrivals;
        EXPECT_EQ(fresh.WaitForFirst(port, targets, 8, true, true), c.before);
        EXPECT_EQ(fresh.GetWaitResult(), kWaitFound);
        EXPECT_EQ(fresh.MatchedTarget(), c.matched);
        EXPECT_EQ(fresh.ReceiveRemainder(), c.remainder);
        // Drops whatever a case left on the port, so the next case starts from its own arrivals
        // only.
        port.waiting.clear();
    }
}

TEST_F(WaitLoop, TargetStandingInTheRemainderIsFoundBeforeReading)
{
    arrivals = {{0.1, "Menu: Download or Upload"}};
    // Leaves ": Download or Upload" as the remainder, which already holds the next target.
    wait("Menu");
    const int readsSoFar = port.inputCalls;
    port.waiting = "more text";
    EXPECT_EQ(wait("Download"), ": ");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    EXPECT_EQ(port.inputCalls, readsSoFar);
    EXPECT_EQ(port.waiting, "more text");
}

TEST_F(WaitLoop, FailedWaitsHandTheirTextBackAndKeepTheRemainder)
{
    arrivals = {{0.1, "Logon ID: tail"}};
    // Leaves ": tail" as the remainder for the two failing waits below.
    wait("Logon ID");
    arrivals = {{0.5, "What is your"}};

    // Time-out: the text of the failed wait is not offered to the next one.
    EXPECT_EQ(wait("What is your password", 2), ": tailWhat is your");
    EXPECT_EQ(ware.GetWaitResult(), kWaitTimedOut);
    EXPECT_EQ(ware.ReceiveRemainder(), ": tail");

    // Carrier loss, the same.
    arrivals = {{0.1, "garbage"}};
    // inputCalls is already above zero from the earlier waits, so the carrier goes at the first
    // pump of this wait.
    atEachPump = [this](double) {
        if (!port.waiting.isEmpty() || port.inputCalls > 0) port.carrier = false;
    };
    EXPECT_EQ(wait("never"), ": tailgarbage");
    EXPECT_EQ(ware.GetWaitResult(), kWaitCarrierLost);
    EXPECT_EQ(ware.ReceiveRemainder(), ": tail");
}

TEST_F(WaitLoop, TextThatCameWithTheCarrierLossIsSearchedFirst)
{
    // The host's last words and the modem's NO CARRIER in one read, or the
    // carrier gone while the words still wait on the port.
    struct Case {
        const char* name;
        bool dropOnArrival;
        QByteArray text;
        int result;
        QByteArray returned;
    };
    const Case cases[] = {
        {"same read", true, "Upload Successful\r\n\r\nNO CARRIER\r\n", kWaitFound, ""},
        {"still waiting", false, "Upload Successful\r\nto continue", kWaitFound, ""},
        {"not among them", true, "Upload Failed\r\nNO CARRIER\r\n", kWaitCarrierLost,
         "Upload Failed\r\nNO CARRIER\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModemWare fresh{clock, state, prompter};
        // The previous case left the carrier down.
        port.carrier = true;
        if (c.dropOnArrival) {
            arrivals = {{0.3, c.text}};
            // The carrier goes at 0.3 s, the same pump that delivers the text.
            atEachPump = [this](double t) { port.carrier = t < 0.3; };
        } else {
            atEachPump = [this, &c](double t) {
                if (t < 0.3 || !port.carrier) return;
                port.carrier = false;
                port.waiting += c.text; // taken only after the loss is seen
            };
        }
        EXPECT_EQ(fresh.WaitForString(port, QByteArray("Upload Successful"), 8, true, true), c.returned);
        EXPECT_EQ(fresh.GetWaitResult(), c.result);
        port.waiting.clear();
    }
}

TEST_F(WaitLoop, PromptIsSearchedAsSoonAsItIsTaken)
{
    arrivals = {{0.5, "Logon ID: "}};
    wait("Logon ID");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
    // No sleep between taking the text and finding the prompt in it.
    EXPECT_LT(secondsPassed(), 0.505);
}

TEST_F(WaitLoop, ZeroTimeOutEndsInTheFirstPassUnlessTheTargetIsThere)
{
    // The target is on the port before the wait starts, yet the test expects a time-out at once.
    port.waiting = "Logon ID";
    wait("Logon ID", 0);
    EXPECT_EQ(ware.GetWaitResult(), kWaitTimedOut);
    EXPECT_LT(secondsPassed(), 0.01);
    // It is in the buffer now only if the failed wait had kept it: it did not.
    wait("Logon ID", 0);
    EXPECT_EQ(ware.GetWaitResult(), kWaitTimedOut);
}

TEST_F(WaitLoop, TimeOutCountsAcrossMidnight)
{
    // Two seconds before midnight: a count by time of day would wrap after 2 s; the test expects
    // all 12 fake seconds.
    startAt(QTime(23, 59, 58));
    wait("Logon ID", 12);
    EXPECT_EQ(ware.GetWaitResult(), kWaitTimedOut);
    EXPECT_NEAR(secondsPassed(), 12.0, 0.05);
}

TEST_F(WaitLoop, PauseLastsItsLengthAcrossMidnight)
{
    // Two starts just before midnight and one at noon for comparison.
    for (QTime at : {QTime(23, 59, 58), QTime(23, 59, 59), QTime(12, 0)}) {
        startAt(at);
        ware.Pause(2.0);
        EXPECT_NEAR(secondsPassed(), 2.0, 0.05) << at.toString().toStdString();
    }
}

TEST_F(WaitLoop, MoreThanTheBufferLimitWithoutTheTargetOverflows)
{
    port.waiting = QByteArray(ModemWare::kBufferLimit, 'x');
    // kBufferLimit bytes of 'x' plus "y" make kBufferLimit + 1 bytes, one over; all of it comes
    // back and nothing is kept.
    arrivals = {{0.2, "y"}};
    const QByteArray all = wait("Logon ID");
    EXPECT_EQ(ware.GetWaitResult(), kWaitOverflow);
    EXPECT_EQ(all.size(), ModemWare::kBufferLimit + 1);
    EXPECT_TRUE(ware.ReceiveRemainder().isEmpty());
}

TEST_F(WaitLoop, ExactlyTheLimitIsNoOverflow)
{
    // kBufferLimit - 8 bytes plus the 8 of "Logon ID" fill the buffer exactly.
    port.waiting = QByteArray(ModemWare::kBufferLimit - 8, 'x');
    arrivals = {{0.2, "Logon ID"}};
    wait("Logon ID");
    EXPECT_EQ(ware.GetWaitResult(), kWaitFound);
}

TEST_F(WaitLoop, PortChecksComeFirstAndChangeNothing)
{
    // A value the checks must overwrite, showing each early return sets its own result.
    ware.SetWaitResult(900);
    port.commPort = false;
    EXPECT_TRUE(wait("x").isEmpty());
    EXPECT_EQ(ware.GetWaitResult(), kWaitNoPort);
    port.commPort = true;
    port.open = false;
    EXPECT_TRUE(wait("x").isEmpty());
    EXPECT_EQ(ware.GetWaitResult(), kWaitPortClosed);
    EXPECT_EQ(port.autoProcessValue, 1);
    EXPECT_EQ(port.inputLenValue, 80);
}

TEST_F(WaitLoop, ReceiveSettingsAreZeroDuringAWaitAndRestoredAfter)
{
    int seenAutoProcess = -1, seenThreshold = -1, seenInputLen = -1;
    // Samples the settings on each pump, so the last sample is what the wait held while it ran.
    atEachPump = [&](double) {
        seenAutoProcess = port.autoProcessValue;
        seenThreshold = port.rThresholdValue;
        seenInputLen = port.inputLenValue;
    };
    arrivals = {{0.3, "OK"}};
    wait("OK");
    EXPECT_EQ(seenAutoProcess, 0);
    EXPECT_EQ(seenThreshold, 0);
    EXPECT_EQ(seenInputLen, 0);
    EXPECT_EQ(port.autoProcessValue, 1);
    EXPECT_EQ(port.rThresholdValue, 1);
    EXPECT_EQ(port.inputLenValue, 80);
}

TEST_F(WaitLoop, WaitsSleepBetweenTicksAndWakeOnInput)
{
    std::function<void()> waker;
    port.onInputWaker = [&](std::function<void()> w) { waker = std::move(w); };
    atEachPump = [&](double t) {
        // Every pump from one second on calls the waker.
        if (t >= 1.0 && waker) waker(); // input arrives once a second has passed
    };
    wait("never", 30);
    // 30 seconds of waiting in sleeps of a tenth of a second, not a spin.
    EXPECT_LE(clock.pumps(), 310);
    EXPECT_GT(clock.wakes(), 0);
    // The wait no longer listens once it is over.
    EXPECT_FALSE(waker);
}

TEST_F(WaitLoop, DebugModeNeedsAnEmulatingTerminal)
{
    state.DebugMode = true;
    // A terminal that does not emulate: the test expects debug mode to be switched off and nothing
    // shown.
    port.emulationValue = 0;
    arrivals = {{0.1, "OK"}};
    wait("OK");
    EXPECT_FALSE(state.DebugMode);
    EXPECT_TRUE(port.shown.isEmpty());
}

TEST_F(WaitLoop, DebugModeShowsRawTextInPiecesAfterPauses)
{
    state.DebugMode = true;
    std::vector<double> shownAt;
    arrivals = {{0.1, QByteArray(40, 'a')}, {5.0, "cc"}, {10.0, "dd Logon ID"}};
    port.onDisp = [&] { shownAt.push_back(secondsPassed()); };
    wait("Logon ID", 30);
    ASSERT_EQ(port.shown.size(), 3);
    EXPECT_EQ(port.shown[0], QByteArray(40, 'a')); // over 32: shown after a pause
    EXPECT_EQ(port.shown[1], "cc");                // a quiet pass shows what is pending
    EXPECT_EQ(port.shown[2], "dd Logon ID");       // and the match the rest
    ASSERT_EQ(shownAt.size(), 3u);
    // Each piece is shown about 2 fake seconds after it arrived: 0.1 to 2.1, 5.0 to 7.0, 10.0 to
    // 12.0.
    EXPECT_NEAR(shownAt[0], 2.1, 0.05);
    EXPECT_NEAR(shownAt[1], 7.0, 0.05);
    EXPECT_NEAR(shownAt[2], 12.0, 0.05);
    EXPECT_TRUE(state.DebugMode);
}

TEST_F(WaitLoop, TransferWaitEndsWithTheTransfer)
{
    port.status = 1;
    port.programRunning = true;
    atEachPump = [this](double t) {
        // The transfer ends at 9 s; polls at 2, 4, 6 and 8 s still see it running, so the one at
        // 10 s ends the wait.
        if (t >= 9.0) {
            port.status = 0;
            port.programRunning = false;
        }
    };
    ware.WaitTransferDone(port);
    EXPECT_EQ(port.status, 0);
    EXPECT_EQ(port.abandoned, 0);
    EXPECT_NEAR(secondsPassed(), 10.0, 0.1); // polled every two seconds
}

TEST_F(WaitLoop, TransferThatNeverStartsEndsAsFailed)
{
    // Status 0 and no program from the start: the transfer never begins, and the wait abandons it
    // after kTransferStartSeconds.
    ware.WaitTransferDone(port);
    EXPECT_EQ(port.status, -1);
    EXPECT_EQ(port.abandoned, 1);
    EXPECT_NEAR(secondsPassed(), ModemWare::kTransferStartSeconds, 0.1);
}

TEST_F(WaitLoop, TransferWhoseProgramIsGoneEndsAsFailed)
{
    // A transfer under way whose program vanishes at 3 s without changing status; the test expects
    // it abandoned within 8.1 s.
    port.status = 4;
    port.programRunning = true;
    atEachPump = [this](double t) {
        if (t >= 3.0) port.programRunning = false; // died without a word
    };
    ware.WaitTransferDone(port);
    EXPECT_EQ(port.status, -1);
    EXPECT_LE(secondsPassed(), 8.1);
}

} // namespace
