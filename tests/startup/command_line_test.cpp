// The command line and the settings file decide between an interactive run
// and an unattended claim or statement send.

#include "support/temp_folder.h"
#include "zeltwin/app/command_line.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using zeltwin::app::chooseRun;
using zeltwin::app::reduceCommandLine;

TEST(CommandLine, IsReducedToUpperCaseLettersTrimmed)
{
    const struct {
        QStringList arguments;
        const char* reduced;
    } cases[] = {
        {{}, ""},
        {{"-show"}, "SHOW"},
        {{"/SHOW"}, "SHOW"},
        {{"/s"}, "S"},
        {{"/S", "1"}, "S"},
        {{"x", "show", "x"}, "XSHOWX"},
        {{"Spool"}, "SPOOL"},
        {{"--", "12", "/"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reduceCommandLine(c.arguments), QString::fromLatin1(c.reduced)) << c.arguments.join(' ').toStdString();
}

enum class SettingsFile { Missing, Empty, Filled };

TEST(CommandLine, ChoosesTheRunBySettingsFileAndCommandLine)
{
    const struct {
        SettingsFile file;
        const char* commandLine;
        bool unattended;
        bool statementsOnly;
        bool firstRun;
    } cases[] = {
        // An empty or new settings file: first run, interactive, whatever was asked.
        {SettingsFile::Missing, "", false, false, true},
        {SettingsFile::Empty, "S", false, false, true},
        {SettingsFile::Empty, "SHOW", false, false, true},
        // A settings file with content: the command line decides.
        {SettingsFile::Filled, "", true, false, false},
        {SettingsFile::Filled, "SHOW", false, false, false},
        {SettingsFile::Filled, "XSHOWX", false, false, false},
        {SettingsFile::Filled, "S", true, true, false},
        {SettingsFile::Filled, "SS", true, false, false},
        {SettingsFile::Filled, "SPOOL", true, false, false},
    };
    for (const auto& c : cases) {
        testing_support::TempFolder folder;
        const QString path = folder.file("Zelt.cfg");
        if (c.file == SettingsFile::Empty) folder.write("Zelt.cfg", {});
        if (c.file == SettingsFile::Filled) folder.write("Zelt.cfg", QByteArray("\x01\x00", 2));
        const auto choice = chooseRun(QString::fromLatin1(c.commandLine), path);
        SCOPED_TRACE(std::string("command line '") + c.commandLine + "', file " + std::to_string(int(c.file)));
        EXPECT_EQ(choice.unattended, c.unattended);
        EXPECT_EQ(choice.statementsOnly, c.statementsOnly);
        EXPECT_EQ(choice.firstRun, c.firstRun);
        // The first run deletes the file; a filled one is kept as it was.
        EXPECT_EQ(QFile::exists(path), c.file == SettingsFile::Filled);
        if (c.file == SettingsFile::Filled) {
            EXPECT_EQ(folder.read("Zelt.cfg"), QByteArray("\x01\x00", 2));
        }
    }
}

TEST(CommandLine, UnreadableSettingsFileLeavesTheCommandLineToDecide)
{
    testing_support::TempFolder folder;
    // A folder where the file should be cannot be opened for appending.
    folder.write("Zelt.cfg/inside", "x");
    const auto choice = chooseRun(QStringLiteral("S"), folder.file("Zelt.cfg"));
    EXPECT_TRUE(choice.settingsUnreadable);
    EXPECT_FALSE(choice.firstRun);
    EXPECT_TRUE(choice.unattended);
    EXPECT_TRUE(choice.statementsOnly);
    EXPECT_TRUE(folder.exists("Zelt.cfg/inside"));
}

} // namespace
