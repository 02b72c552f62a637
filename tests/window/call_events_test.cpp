// The window's answers to the telephony control's events: status texts,
// the keys and menus around a call, and the session flags.
#include "window_fixture.h"
#include "zeltwin/line/serial_terminal.h"

#include <QAction>
#include <QMenu>

using namespace zeltwin::tapi;
using platform::Answer;

namespace {

// A batch that carries only its upload file spec.
PreparedBatch uploading(const QString& uploadFileSpec)
{
    // Every other field keeps its default, so a test can tell the upload spec apart from the rest.
    PreparedBatch batch;
    batch.uploadFileSpec = uploadFileSpec;
    return batch;
}

struct CallEvents : WindowFixture {
    // InSession is set after start, so each case begins as if a session were under way and can
    // check which events clear it.
    void SetUp() override
    {
        writeSettings();
        start();
        state.InSession = true;
    }
    bool on(const char* name) const { return item(name)->isEnabled(); }
    // A menu's enabled state is read from its menuAction.
    bool menuOn(const char* name) const { return window->findChild<QMenu*>(name)->menuAction()->isEnabled(); }
    QString status() const { return window->panelText("Status"); }
};

} // namespace

TEST_F(CallEvents, DiallingTurnsTheKeysToTheCallingState)
{
    // Both states set the same keys. The loop ends on kDialing, so the status reads "Dialing...",
    // and a later kDialtone replaces it.
    for (int callState : {kDialtone, kDialing}) {
        window->PDQTapi1_CallState(callState, 0);
        EXPECT_FALSE(on("Done"));
        EXPECT_TRUE(on("Hangup"));
        EXPECT_TRUE(on("mnuTools_6"));
        EXPECT_TRUE(menuOn("mnuMSetup")) << "Setup is left as it was";
        EXPECT_TRUE(state.InSession);
    }
    EXPECT_EQ(status(), "Dialing...");
    window->PDQTapi1_CallState(kDialtone, 0);
    EXPECT_EQ(status(), "Dialtone detected");
}

TEST_F(CallEvents, ACallThatNeverConnectsEndsUnableToConnect)
{
    // An idle state after dialing, with no connection in between, ends the session.
    window->PDQTapi1_CallState(kDialing, 0);
    window->PDQTapi1_CallState(kIdle, 0);
    EXPECT_EQ(status(), "Unable to connect to Zelt Dental");
    EXPECT_FALSE(state.InSession);
    EXPECT_TRUE(on("Done"));
    EXPECT_FALSE(on("Hangup"));
}

TEST_F(CallEvents, DisconnectModesSetTheirStatusAndTheIdleStateThatFollowsKeepsIt)
{
    // A call that never connected (the modem answered ERROR to the dial, or
    // the line went away) had no session to complete.
    const struct {
        int reached;
        int mode;
        QString text;
    } cases[] = {
        {kDialing, kDisconnectNoDialtone, "No dialtone"},
        {kDialing, kDisconnectNoAnswer, "No answer"},
        {kDialing, 1, "Unable to connect to Zelt Dental"},
        {kDialing, 0x800, "Unable to connect to Zelt Dental"},
        {kConnected, 1, "Session Complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        state.InSession = true;
        window->PDQTapi1_CallState(c.reached, 0);
        window->PDQTapi1_CallState(kDisconnected, c.mode);
        EXPECT_EQ(status(), c.text);
        EXPECT_FALSE(state.InSession);
        EXPECT_TRUE(on("Done"));
        // The idle state that follows a disconnect keeps the text it set.
        window->PDQTapi1_CallState(kIdle, 0);
        EXPECT_EQ(status(), c.text);
    }
}

namespace {

// A telephony control holding a call until it is dropped.
struct HeldCall final : zeltwin::TelephonyLink {
    bool call = true;
    int drops = 0;
    bool hasCall() const override { return call; }
    void dropCall() override
    {
        call = false;
        ++drops;
    }
    QString currentDevice() const override { return "/dev/ttyS0"; }
    QString currentLocation() const override { return "Default Location"; }
};

} // namespace

TEST_F(CallEvents, HangingUpWhileDiallingEndsUnableToConnect)
{
    HeldCall line;
    // The window holds a pointer to this local, so it is cleared again before `line` goes out of
    // scope.
    window->setTelephony(&line);
    window->PDQTapi1_CallState(kDialing, 0);
    // mnuTools_6 drops the call without asking, unlike the Hangup key.
    item("mnuTools_6")->trigger();
    EXPECT_EQ(line.drops, 1);
    EXPECT_EQ(status(), "Unable to connect to Zelt Dental");
    // What the control reports for the dropped call changes nothing.
    window->PDQTapi1_CallState(kDisconnected, 1);
    window->PDQTapi1_CallState(kIdle, 0);
    EXPECT_EQ(status(), "Unable to connect to Zelt Dental");

    // A call that connected ends its session when it is dropped.
    line.call = true;
    // Connecting with a call held runs the session to its end and then drops the call, which is
    // the second drop.
    window->PDQTapi1_CallState(kConnected, 0);
    EXPECT_EQ(line.drops, 2);
    EXPECT_EQ(status(), "Session Complete");
    window->setTelephony(nullptr);
}

TEST_F(CallEvents, ABusyLineLeavesOnlyDoneAndMarksTheRedial)
{
    window->PDQTapi1_CallState(kDialing, 0);
    window->PDQTapi1_CallState(kDisconnected, kDisconnectBusy);
    EXPECT_EQ(status(), "Zelt Dental is busy");
    EXPECT_TRUE(window->callOutcome().lineBusy);
    EXPECT_FALSE(state.InSession);
    EXPECT_TRUE(on("Done"));
    EXPECT_FALSE(on("Hangup"));
    // A busy line also disables the Tools and Setup menus and About, leaving Done as the only way
    // on.
    EXPECT_FALSE(menuOn("mnuMTools"));
    EXPECT_FALSE(menuOn("mnuMSetup"));
    EXPECT_FALSE(on("mnuAbout"));
}

TEST_F(CallEvents, OtherStatesOnlyEndTheCallWait)
{
    // Each of these states clears InSession and shows Ready; kProceeding alone leaves the session
    // open.
    for (int callState : {kOffering, kAccepted, kRingback, kSpecialInfo, kOnHold, kUnknown}) {
        state.InSession = true;
        window->PDQTapi1_CallState(callState, 0);
        EXPECT_FALSE(state.InSession) << callState;
        EXPECT_EQ(status(), "Ready");
    }
    state.InSession = true;
    window->PDQTapi1_CallState(kProceeding, 0);
    EXPECT_TRUE(state.InSession);
}

TEST_F(CallEvents, OnlyTheFirstPlacementReplyIsActedOn)
{
    // A reply of 0 to request 7 leaves the session running, and a later failing reply to the same
    // request is ignored.
    window->setCallRequest(7);
    window->PDQTapi1_CallFailed(7, 0);
    EXPECT_TRUE(state.InSession);
    window->PDQTapi1_CallFailed(7, -1);
    EXPECT_TRUE(state.InSession) << "a second reply is ignored";

    window->setCallRequest(8);
    window->PDQTapi1_CallState(kDialing, 0);
    // Request 8's first reply is a failure, so it ends the session.
    window->PDQTapi1_CallFailed(8, -1);
    EXPECT_EQ(status(), "Unable to place call");
    EXPECT_FALSE(state.InSession);
    EXPECT_TRUE(on("Done"));
    EXPECT_FALSE(on("Hangup"));
}

TEST_F(CallEvents, AConnectionWithoutALineRunsTheSessionToItsEnd)
{
    window->PDQTapi1_CallState(kConnected, 0);
    EXPECT_FALSE(state.InSession);
    EXPECT_FALSE(window->callOutcome().uploadSucceeded);
    EXPECT_EQ(status(), "Session Complete");
    // With no line, nothing is uploaded, so the terminal shows the banner followed by the
    // not-transmitted error.
    const QString shown = window->PDQComm1().text();
    EXPECT_TRUE(shown.contains("ZELT EDI ELECTRONIC DATA SYSTEM"));
    EXPECT_TRUE(shown.contains("ERROR: Claims not transmitted."));
    EXPECT_TRUE(on("Done"));
    window->PDQTapi1_CallState(kIdle, 0);
    EXPECT_EQ(status(), "Session Complete");
}

TEST_F(CallEvents, TheHangupKeyAsksFirstAndTheToolsItemDoesNot)
{
    window->PDQTapi1_CallState(kDialing, 0);
    // Answering No declines the hang-up, so the session stays open and one prompt is recorded.
    prompter.answerMessages({Answer::No});
    item("Hangup")->trigger();
    EXPECT_TRUE(state.InSession);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "Hang up only if your system appears to be locked up.\rAre you sure you want to hang up?");
    EXPECT_EQ(prompter.messages[0].defaultButton, 2);

    item("mnuTools_6")->trigger();
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_FALSE(state.InSession);
    EXPECT_EQ(status(), "Session Complete");
    EXPECT_FALSE(on("Hangup"));
}

TEST_F(CallEvents, AnUploadSpecOfAFolderAndNamesSendsEachFileInTurn)
{
    const QString folderPath = folder.file("out");
    // NUL characters split the spec into a folder and file names; each file is sent in turn, so
    // the last one sent is TWO.ABC.
    window->setCallBatch(uploading(folderPath + QChar(0) + "ONE.ABC" + QChar(0) + "TWO.ABC"));
    window->UploadFile();
    EXPECT_EQ(window->PDQComm1().sendFile(), folderPath + "/TWO.ABC");
    EXPECT_EQ(window->PDQComm1().transferProtocol(), zeltwin::SerialTerminal::kProtocolZModem);

    window->service().setProtocol("KERMIT");
    // A spec without NULs is a full path and is sent as it is, now with the protocol setting
    // changed to Kermit.
    window->setCallBatch(uploading(folderPath + "/ONE.ABC"));
    window->UploadFile();
    EXPECT_EQ(window->PDQComm1().sendFile(), folderPath + "/ONE.ABC");
    EXPECT_EQ(window->PDQComm1().transferProtocol(), zeltwin::SerialTerminal::kProtocolKermit);
}

TEST_F(CallEvents, NothingIsSentWithoutAnUploadSpec)
{
    // An empty batch sends nothing and leaves the status at Ready.
    window->setCallBatch({});
    window->UploadFile();
    EXPECT_EQ(window->PDQComm1().sendFile(), "");
    EXPECT_EQ(status(), "Ready");
}
