#pragma once
// A main window in a temporary program folder, with a fake prompter, a fake
// clock and its own per-user settings file.

#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/temp_folder.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/window/tapi_comm.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

class QAction;

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    // Writes Zelt.cfg as a saved session with a site ID and a web login.
    void writeSettings(const std::function<void(CService&)>& change = {});
    QString settingsPath() const { return folder.file("Zelt.cfg"); }

    // Creates the window and runs its Display.
    zeltwin::TapiComm& start();
    QAction* item(const char* name) const;
    // Asks the window to close; true when it closed.
    bool closeWindow();

    testing_support::TempFolder folder;
    testing_support::FakePrompter prompter;
    platform::FakeClock clock;
    ProgramState state;
    std::unique_ptr<QSettings> positions;
    std::unique_ptr<zeltwin::TapiComm> window;
};
