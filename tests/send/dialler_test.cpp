// Dialling: the number, the busy redial 20 seconds apart, the 900-second
// call wait and its hang-up, on the fake clock with a scripted telephony
// control.

#include "send_fakes.h"
#include "zeltwin/send/dialler.h"

#include <gtest/gtest.h>

using namespace send_test;
using Outcome = ScriptedCalls::Outcome;

namespace {

// A LOCAL number, in any case of letters, dials the local number, and TOLLFREE or an empty setting
// dials the toll-free one. With LOCAL, a phone setting of 7 or 11 digits is dialled instead,
// grouped with dashes, while one of 10 digits falls back to the local number. Under TOLLFREE the
// phone setting is ignored.
TEST(Dialler, NumberToDial)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"local", "", "555-0100"},
        {"LOCAL", "", "555-0100"},
        {"TOLLFREE", "", "1-800-555-0100"},
        {"", "", "1-800-555-0100"},
        {"LOCAL", "0123456", "012-3456"},
        {"LOCAL", "01234567890", "0-123-456-7890"},
        {"LOCAL", "5551234567", "555-0100"},
        {"TOLLFREE", "555-123", "1-800-555-0100"},
    };
    for (auto [number, phone, expected] : cases)
        EXPECT_EQ(zeltwin::numberToDial(number, phone), expected) << number << " " << phone;
}

TEST(Dialler, RedialsAllowed)
{
    // Anything below 1 or not a number allows one redial. Fractions round with halves to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const std::pair<const char*, int> cases[] = {{"5", 5}, {"0", 1}, {"", 1}, {"x", 1}, {"-3", 1}, {"2.5", 2}, {"3.5", 4}};
    for (auto [text, expected] : cases) EXPECT_EQ(zeltwin::redialsAllowed(text), expected) << text;
}

// One busy-redial scenario: the dial attempts setting, the outcomes of the dials in order, the
// number of dials expected and the last status.
struct DialCase {
    const char* name;
    const char* attempts;
    std::vector<ScriptedCalls::Dial> script;
    int dials;
    const char* lastStatus;
};

// The last word after the redials: whose line was busy and what to do.
const char* const kBusyToTheEnd = "The clearinghouse's line (Zelt Dental) was busy: please try again later";

TEST(Dialler, BusyRedials)
{
    // With every dial busy, the count is the redials allowed plus one: "2" gives 3 dials, and "0",
    // read as one redial, gives 2. The script's trailing SessionEnds is then never reached.
    const DialCase cases[] = {
        {"session on first dial", "5", {{Outcome::SessionEnds, 30}}, 1, "Configuring modem..."},
        {"busy then session", "5", {{Outcome::Busy}, {Outcome::SessionEnds}}, 2, "Configuring modem..."},
        {"busy with two redials", "2", {{Outcome::Busy}, {Outcome::Busy}, {Outcome::Busy}, {Outcome::SessionEnds}}, 3,
         kBusyToTheEnd},
        {"zero allows one redial", "0", {{Outcome::Busy}, {Outcome::Busy}, {Outcome::SessionEnds}}, 2, kBusyToTheEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendHarness h;
        h.folder.write("ECSFILE.TXT", "claims");
        h.settings.setDialAttempts(c.attempts);
        h.settings.setName("Zelt Dental");
        h.calls.script(c.script);
        h.send();
        ASSERT_EQ(h.calls.dialled.size(), c.dials);
        for (int i = 1; i < c.dials; ++i) {
            // Dials are 25 to 26 seconds apart: the default 5 seconds before the busy signal, plus
            // the 20-second redial pause, plus a second for the fake clock's steps.
            const qint64 apart = h.calls.dialTimes[i - 1].secsTo(h.calls.dialTimes[i]);
            EXPECT_GE(apart, 25);
            EXPECT_LE(apart, 26);
        }
        EXPECT_EQ(h.window.statuses.count("Busy. Re-dial pending..."), c.dials - 1);
        EXPECT_EQ(h.window.lastStatus(), c.lastStatus);
        // A busy line is never hung up, and the window is released once whatever the outcome.
        EXPECT_EQ(h.calls.hangUps, 0);
        EXPECT_EQ(h.window.releases, 1);
    }
}

TEST(Dialler, SessionEndsTheWaitAtOnce)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims");
    h.calls.script({{Outcome::SessionEnds, 42}});
    const QDateTime start = h.clock.now();
    h.send();
    // The session ending after 42 seconds ends the wait there, well before the 900-second limit.
    EXPECT_LT(start.secsTo(h.clock.now()), 45);
    EXPECT_TRUE(h.outcome.uploadSucceeded);
    EXPECT_FALSE(h.state.InSession);
}

TEST(Dialler, CallStillUpAfterTheWaitIsHungUp)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims");
    h.calls.script({{Outcome::NeverEnds}});
    const QDateTime start = h.clock.now();
    h.send();
    // A call that never ends is waited on for 900 seconds, then hung up once and not redialled.
    EXPECT_NEAR(start.secsTo(h.clock.now()), 900, 2);
    EXPECT_EQ(h.calls.hangUps, 1);
    EXPECT_FALSE(h.calls.holding);
    EXPECT_EQ(h.calls.dialled.size(), 1);
    EXPECT_EQ(h.window.releases, 1);
}

TEST(Dialler, ModemNotReadyForTheRedial)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims");
    // The modem still holds the call after the busy signal, so no redial is made and only a status
    // says so, with no message box.
    h.calls.holdAfterBusy = true;
    h.calls.script({{Outcome::Busy}, {Outcome::SessionEnds}});
    h.send();
    EXPECT_EQ(h.calls.dialled.size(), 1);
    EXPECT_EQ(h.window.lastStatus(), "Unable to re-dial. Modem not ready.");
    EXPECT_TRUE(h.prompter.messages.empty());
}

TEST(Dialler, ClosingDuringTheRedialPauseLeaves)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims");
    h.calls.script({{Outcome::Busy}, {Outcome::SessionEnds}});
    h.window.onStatus = [&](const QString& text) {
        // Setting Unloading when the redial pause begins makes the send leave without the second
        // dial and without releasing the window.
        if (text == "Busy. Re-dial pending...") h.state.Unloading = true;
    };
    h.send();
    EXPECT_EQ(h.calls.dialled.size(), 1);
    EXPECT_EQ(h.window.releases, 0);
}

TEST(Dialler, UnattendedDialsNothing)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims");
    // Unattended, the send finds the batch and goes into session state without dialling, so no
    // upload is reported.
    h.state.Unattended = true;
    h.send();
    EXPECT_TRUE(h.calls.dialled.isEmpty());
    EXPECT_TRUE(h.window.statuses.contains("Configuring modem..."));
    EXPECT_TRUE(h.state.InSession);
    EXPECT_FALSE(h.outcome.uploadSucceeded);
    EXPECT_TRUE(h.batch.found);
}

} // namespace
