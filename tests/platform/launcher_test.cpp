/*
 * Starts real programs through ProcessLauncher. It checks that each argument reaches the program
 * as given with no shell expansion, that stop ends a running program, that a missing program gets
 * no process id, and that isExecutableFile accepts only a regular file that may be run.
 */
#include "platform/launcher.h"

#include "support/temp_folder.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using platform::ProcessLauncher;

TEST(Launcher, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    testing_support::TempFolder dir;
    ProcessLauncher launcher;
    // A shell would expand these; as one argument each they arrive as they are.
    const QString out = dir.file("out.txt");
    // Under sh -c, the first argument after the script becomes $0, here the output file, and the
    // remaining three become "$@". Each is printed followed by "|".
    const auto pid = launcher.start("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME", "*;x"},
                                    dir.path());
    ASSERT_TRUE(pid);
    // Waits at most about two seconds (100 polls of 20 ms) for the script to finish before reading
    // its output.
    for (int i = 0; i < 100 && launcher.isRunning(*pid); ++i) QThread::msleep(20);
    EXPECT_EQ(dir.read("out.txt"), QByteArray("a b|$HOME|*;x|"));
}

TEST(Launcher, StopEndsARunningProgramAndMissingOnesDoNotStart)
{
    ProcessLauncher launcher;
    const auto pid = launcher.start("sleep", {"30"});
    ASSERT_TRUE(pid);
    EXPECT_TRUE(launcher.isRunning(*pid));
    launcher.stop(*pid);
    EXPECT_FALSE(launcher.isRunning(*pid));
    EXPECT_FALSE(launcher.start("/no/such/program", {}));
    EXPECT_TRUE(platform::isExecutableFile("/bin/sh"));
    testing_support::TempFolder dir;
    const QString plain = dir.write("plain.txt", "not a program");
    QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(platform::isExecutableFile(plain));
    EXPECT_FALSE(platform::isExecutableFile(dir.path()));
}
