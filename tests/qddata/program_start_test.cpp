// The qddata program as a practice starts it: a console program that needs
// no display unless it shows a box, and says what it waits for.

#include "qddata/console_prompter.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Traced from these cases: an empty request builds the list from the displays found, Wayland
// before X11, with offscreen always last; a request of xcb gets offscreen appended, while a
// request of offscreen, minimal or a list already ending in offscreen is kept as given.
TEST(QtPlatformChoice, TheDesktopFirstThenOffscreen)
{
    struct Case {
        const char* requested;
        bool x11;
        bool wayland;
        const char* expected;
    };
    const Case cases[] = {
        {"", false, false, "offscreen"},
        {"", true, false, "xcb;offscreen"},
        {"", false, true, "wayland;offscreen"},
        {"", true, true, "wayland;xcb;offscreen"},
        {"xcb", true, false, "xcb;offscreen"},
        {"offscreen", true, false, "offscreen"},
        {"minimal", false, false, "minimal"},
        {"wayland;offscreen", false, true, "wayland;offscreen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qddata::platformsToTry(c.requested, c.x11, c.wayland), c.expected)
            << c.requested << " x11=" << c.x11 << " wayland=" << c.wayland;
    // Of the platforms checked here, only xcb and wayland count as showing boxes; a list may show
    // them when any of its entries does.
    EXPECT_TRUE(qddata::showsBoxes("xcb"));
    EXPECT_TRUE(qddata::showsBoxes("wayland"));
    EXPECT_FALSE(qddata::showsBoxes("offscreen"));
    EXPECT_FALSE(qddata::showsBoxes("minimal"));
    EXPECT_TRUE(qddata::mayShowBoxes("wayland;xcb;offscreen"));
    EXPECT_TRUE(qddata::mayShowBoxes("xcb;offscreen"));
    EXPECT_FALSE(qddata::mayShowBoxes("offscreen"));
    EXPECT_FALSE(qddata::mayShowBoxes("minimal"));
}

// A display number no X server serves here.
QString missingDisplay()
{
    // The first number from 97 up without an X socket file wins; when all of 97 to 199 have one,
    // :199 is returned anyway.
    for (int n = 97; n < 200; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) return QStringLiteral(":%1").arg(n);
    return QStringLiteral(":199");
}

TEST(QddataProgram, RunsWithADisplayThatIsNotThereAndSaysWhatItWaitsFor)
{
    testing_support::TempFolder folder;
    // The program alone, without the module of its message boxes beside it.
    testing_support::TempFolder programAlone;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELT_PROGRAM_DIR "/qddata"), programAlone.path() + "/qddata"));
    struct Case {
        const char* name;
        const char* platform; // QT_QPA_PLATFORM, empty: unset
        bool withoutBoxes;
    };
    for (const Case c : {Case{"DISPLAY alone", "", false}, Case{"DISPLAY and xcb asked for", "xcb", false},
                         Case{"no module of message boxes", "", true}}) {
        // DISPLAY points at a server that is not there and WAYLAND_DISPLAY is dropped, so only X11
        // looks available and the case alone decides QT_QPA_PLATFORM.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", missingDisplay());
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // An empty platform string leaves the variable unset.
        if (*c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        QProcess process;
        process.setProcessEnvironment(env);
        // The folder is empty, so the program finds no actfile.txt and reports that on standard
        // error.
        process.setWorkingDirectory(folder.path());
        process.start(c.withoutBoxes ? programAlone.path() + "/qddata" : QStringLiteral(ZELT_PROGRAM_DIR "/qddata"), {});
        // If the program hangs waiting for a display, it does not finish within the 20 seconds and
        // the assertion fails.
        ASSERT_TRUE(process.waitForFinished(20000)) << c.name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), 0) << c.name;
        // Standard output carries the fixed line alone; the explanation goes
        // to standard error.
        EXPECT_EQ(process.readAllStandardOutput(), "QDDATA Beta Version 1.0 Build 8\n") << c.name;
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(errors.contains("No actfile.txt in " + QDir::toNativeSeparators(folder.path()) + ": "))
            << c.name << ": " << errors.toStdString();
        // Only the copy without the module beside it may say that no box can be shown; the other
        // two cases must not say it.
        EXPECT_EQ(errors.contains("No message box can be shown"), c.withoutBoxes) << c.name << ": " << errors.toStdString();
    }
}

} // namespace
