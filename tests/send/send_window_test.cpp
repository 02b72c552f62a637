// The send procedure's lock and release of the real main window, headless.

#include "../window/window_fixture.h"
#include "zeltwin/window/tapi_comm_send_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include "zeltwin/line/serial_terminal.h"

namespace {

class SendWindowTest : public WindowFixture {};

TEST_F(SendWindowTest, LockAndReleaseTheKeysAroundASend)
{
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    auto& shown = start();
    for (const char* name : {"SendClaims", "SendStatements", "mnuTools_0", "mnuTools_1", "mnuTools_3", "mnuTools_6"})
        shown.setCommand(item(name), [] {});
    shown.setKeyState(zeltwin::TapiComm::KeyState::Idle);
    shown.PDQComm1().setText("old session");

    zeltwin::TapiCommSendWindow send(shown);
    send.lockForSend();
    for (const char* name : {"SendClaims", "SendStatements", "Done", "mnuTools_0", "mnuTools_1", "mnuTools_3"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_TRUE(shown.PDQComm1().text().isEmpty());
    EXPECT_TRUE(shown.findChild<QWidget*>("picPrep")->isHidden());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);

    send.setStatus("Preparing file...");
    EXPECT_EQ(shown.panelText("Status"), "Preparing file...");

    send.releaseAfterSend("QDIMAGE", {});
    for (const char* name : {"SendClaims", "SendStatements", "Done", "mnuTools_0", "mnuTools_1", "mnuTools_3"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    EXPECT_FALSE(item("mnuTools_6")->isEnabled());
    EXPECT_FALSE(item("Hangup")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(shown.findChild<QWidget*>("picPrep")->isHidden());
    EXPECT_EQ(shown.findChild<QLabel*>("lblDXimage")->text(), "&Prepare Claims (QDIMAGE)");
}

// The session's connected state shuts the whole Tools menu; when the send
// ends with the call still up (no idle event yet) the release must open it
// again, the reprint submenu included.
TEST_F(SendWindowTest, ReleaseAfterAConnectedSessionOpensTheToolsMenuAgain)
{
    auto& shown = start();
    for (const char* name : {"SendClaims", "SendStatements", "mnuTools_0", "mnuTools_1", "mnuTools_3", "mnuTools_6"})
        shown.setCommand(item(name), [] {});
    zeltwin::TapiCommSendWindow send(shown);
    send.lockForSend();
    shown.setKeyState(zeltwin::TapiComm::KeyState::Connected);
    auto* reprint = shown.findChild<QMenu*>("mnuTools_4");
    ASSERT_NE(reprint, nullptr);
    ASSERT_FALSE(reprint->menuAction()->isEnabled());

    send.releaseAfterSend("IMAGE", {});
    EXPECT_TRUE(reprint->menuAction()->isEnabled());
    for (const char* name : {"mnuTools_0", "mnuTools_1", "mnuTools_2", "mnuTools_3", "mnuTools_5", "mnuAbout"})
        EXPECT_EQ(item(name)->isEnabled(), shown.hasCommand(item(name))) << name;
    EXPECT_TRUE(shown.findChild<QMenu*>("mnuMSetup")->menuAction()->isEnabled());
}

// A session that ended without its upload, failed or hung up, must not
// leave "Session Complete" in the status bar; a status that already tells
// why the batch did not go stays.
TEST_F(SendWindowTest, ASessionThatSentNothingSaysSoInTheStatusBar)
{
    struct Case {
        const char* mode;
        bool uploaded;
        const char* statusAtEnd;
        const char* statusAfterRelease;
    };
    const Case cases[] = {
        {"SEND", false, "Session Complete", "Claims not transmitted"},
        {"", false, "Session Complete", "Claims not transmitted"},
        {"SENDSTATE", false, "Session Complete", "Statements not transmitted"},
        {"SEND", true, "Session Complete", "Session Complete"},
        {"GET", false, "Session Complete", "Session Complete"},
        {"SEND", false, "No answer", "No answer"},
        {"SEND", false, "Unable to place call", "Unable to place call"},
    };
    auto& mainWindow = start();
    zeltwin::TapiCommSendWindow send(mainWindow);
    for (const Case& c : cases) {
        state.SessionMode = QString::fromLatin1(c.mode);
        send.lockForSend();
        send.setStatus(QString::fromLatin1(c.statusAtEnd));
        SessionOutcome outcome;
        outcome.uploadSucceeded = c.uploaded;
        send.releaseAfterSend("IMAGE", outcome);
        EXPECT_EQ(mainWindow.panelText("Status"), c.statusAfterRelease) << c.mode << " " << c.statusAtEnd;
    }
}

} // namespace
