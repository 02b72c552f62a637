// Settings the program fills in from the folders it runs in, when those
// folders' names hold characters the settings file cannot store: the user
// is told at start-up which settings and what to do, and no save writes
// them corrupted.

#include "startup_fixture.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace startup_tests {
namespace {

using platform::Answer;
using platform::Icon;

const QString kUnstorable = QStringLiteral(
    "These settings hold characters that the settings file cannot store (it takes Western European characters "
    "only), so the settings cannot be saved:");
const QString kEnterInSetup =
    QStringLiteral("Please enter these settings with Western European characters only in the Setup menu.");

class UnstorableSettings : public StartupFixture {
protected:
    // A first run in `programFolder`, which is made first.
    void firstRun()
    {
        ASSERT_TRUE(QDir().mkpath(programFolder));
        ASSERT_TRUE(start({}));
        ASSERT_TRUE(window().isVisible());
    }
    QString settingsFile() const { return programFolder + "/Zelt.cfg"; }
    QString moveAdvice(const QString& character) const
    {
        return "The program folder " + programFolder + " has the character \"" + character
               + "\" in its name. Please move the program folder to a folder whose path has Western European "
                 "characters only, and start ZeltWin from there.";
    }
};

TEST_F(UnstorableSettings, ProgramFolderNameIsNamedOnceAtStartUpAndNothingIsSavedCorrupted)
{
    programFolder = folder.file(QString::fromUtf8("Praxis \u65e5\u672c"));
    firstRun();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, kUnstorable + "\rClaim Filename: " + programFolder + "/ECSFILE.TXT"
                                             + "\rReports Path: " + programFolder + "/Reports/"
                                             + "\rSpool Folder (claims): " + programFolder + "/Spool"
                                             + "\rStatement Filename: " + programFolder + "/STATFILE.TXT"
                                             + "\rSpool Folder (statements): " + programFolder + "/Spool"
                                             + "\r" + moveAdvice(QString::fromUtf8("\u65e5")));
    EXPECT_EQ(prompter.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(prompter.messages[0].title, "ZeltWin");

    // The site ID entered, the user saves from the File menu and again on
    // closing: each save is refused with the reason, the changes stay
    // marked, the window stays open and no settings file holds "?".
    window().service().setAccount("ABC");
    prompter.messages.clear();
    prompter.answerMessages({Answer::Yes, Answer::Ok, Answer::Yes});
    window().findChild<QAction*>("mnuSave")->trigger();
    window().close();
    const QString refused = "The setup changes could not be saved to " + settingsFile() + ".\r" + kUnstorable;
    ASSERT_EQ(prompter.messages.size(), 4u);
    EXPECT_TRUE(prompter.messages[1].text.startsWith(refused)) << prompter.messages[1].text.toStdString();
    EXPECT_TRUE(prompter.messages[3].text.startsWith(refused)) << prompter.messages[3].text.toStdString();
    EXPECT_TRUE(prompter.messages[3].text.endsWith(moveAdvice(QString::fromUtf8("\u65e5"))));
    EXPECT_TRUE(window().service().Dirty());
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(QFileInfo(settingsFile()).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(programFolder + "/Zelt.zlt"));
}

// Where the characters come from elsewhere than the program folder, the
// user is sent to the Setup menu; Western European letters need nothing.
TEST_F(UnstorableSettings, OtherSourcesAreNamedWithTheSetupMenuAsTheRemedy)
{
    const struct {
        const char* name;
        QString programFolder;  // under the test's folder
        QString appDataFolder;  // likewise; none when empty
        QString printerName;
        QStringList lines;      // the settings named, after the first line
    } cases[] = {
        {"application-data folder", "zelt", QString::fromUtf8("data/\u0141\u00f3d\u017a"), "Office Laser",
         {"Claim Filename: %A/ZeltWin/ECSFILE.TXT", "Statement Filename: %A/ZeltWin/STATFILE.TXT", kEnterInSetup}},
        {"printer", "zelt", "", QString::fromUtf8("\u041f\u0440\u0438\u043d\u0442\u0435\u0440"),
         {QString::fromUtf8("Printer: \u041f\u0440\u0438\u043d\u0442\u0435\u0440"), kEnterInSetup}},
        {"Western European names", QString::fromUtf8("Praxis M\u00fcller \u20ac"), QString::fromUtf8("d\u00e9j\u00e0"),
         QString::fromUtf8("B\u00fcro"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        programFolder = folder.file(c.programFolder);
        appDataFolder = c.appDataFolder.isEmpty() ? QString() : folder.file(c.appDataFolder);
        printerName = c.printerName;
        firstRun();
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(prompter.messages.empty());
            continue;
        }
        ASSERT_EQ(prompter.messages.size(), 1u);
        QString expected = kUnstorable;
        for (const QString& line : c.lines) expected += "\r" + QString(line).replace("%A", appDataFolder);
        EXPECT_EQ(prompter.messages[0].text, expected);
    }
}

} // namespace
} // namespace startup_tests
