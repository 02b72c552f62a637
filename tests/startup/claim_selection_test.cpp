// "Prepare Claims" while the claim picker already runs from the program
// folder brings that window to the front instead of starting a second one.
#include "support/fake_launcher.h"
#include "support/installed_picker.h"
#include "support/temp_folder.h"
#include "zeltwin/app/claim_selection.h"

#include "platform/single_instance.h"

#include <gtest/gtest.h>

namespace {

// The picker is launched only when no instance of it answers: once at the start, not while a real
// picker process runs, and again after that process is killed.
TEST(ClaimSelection, RunningPickerIsBroughtToTheFrontNotStartedAgain)
{
    testing_support::TempFolder folder;
    testing_support::InstalledPicker picker(folder.path());
    const platform::ProgramFolder programFolder(folder.path());
    testing_support::FakeLauncher launcher;

    ASSERT_TRUE(zeltwin::app::startClaimSelection(launcher, programFolder, QStringLiteral("QDIMAGE")));
    EXPECT_EQ(launcher.starts.size(), 1u) << "nothing ran yet: the picker is started";

    QProcess& running = picker.start();
    // This waits up to 15 seconds until the running picker answers, so the next call finds it
    // instead of racing its start-up.
    ASSERT_TRUE(platform::raiseRunningInstance(picker.instanceName(), 15000));
    ASSERT_TRUE(zeltwin::app::startClaimSelection(launcher, programFolder, QStringLiteral("QDIMAGE")));
    EXPECT_EQ(launcher.starts.size(), 1u) << "a second picker was started";

    running.kill();
    // Only after the killed process has finished can the next call find no instance and launch
    // again.
    ASSERT_TRUE(running.waitForFinished(15000));
    ASSERT_TRUE(zeltwin::app::startClaimSelection(launcher, programFolder, QStringLiteral("QDIMAGE")));
    EXPECT_EQ(launcher.starts.size(), 2u) << "the picker that ended is started again";
}

} // namespace
