// The start-up: first run, interactive and unattended runs, the claim-
// selection programs before an unattended claim send, the send itself and
// its hand-off to the web site.

#include "startup_fixture.h"
#include "support/forwarded_address.h"
#include "zeltwin/claimfile/upload_mark.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <optional>
#include <unistd.h>

namespace startup_tests {
namespace {

using platform::Answer;
using platform::Icon;

const QString kNoBatch = QStringLiteral("No claim or statement batch found.");

class Startup : public StartupFixture {
protected:
    QString claimFile() const { return folder.file("ECSFILE.TXT"); }
    QString statementFile() const { return folder.file("STATFILE.TXT"); }
    void writeClaims() { folder.write("ECSFILE.TXT", "CLAIM ONE\r\nCLAIM TWO\r\n"); }
    // The address the browser was sent on to by the page it was given.
    QString address(size_t start) const { return forwarded.at(start).refresh; }
    Startup()
    {
        launcher.onStart = [this](const testing_support::FakeLauncher::Start& started) {
            forwarded.push_back(testing_support::readForwardingPage(started.arguments.value(0)));
        };
    }
    std::vector<testing_support::ForwardedAddress> forwarded;
};

TEST_F(Startup, FirstRunDeletesTheEmptySettingsFileAndShowsTheWindowWithDefaults)
{
    folder.write("Zelt.cfg", {});
    EXPECT_TRUE(start({"S"}));  // "S" has no effect on a first run
    EXPECT_FALSE(state().Unattended);
    EXPECT_FALSE(state().StatementsOnly);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().service().Dirty());  // closing offers to save the defaults
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(Startup, ShowOnTheCommandLineStartsInteractively)
{
    writeSettings();
    writeClaims();
    EXPECT_TRUE(start({"/show"}));
    EXPECT_FALSE(state().Unattended);
    EXPECT_TRUE(state().PrintReportsAllowed);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(folder.exists("Backup/Claims.BAK"));  // nothing was sent
    EXPECT_TRUE(launcher.starts.empty());
}

TEST_F(Startup, UnattendedClaimSendPreparesListsAndHandsTheBatchToTheBrowser)
{
    writeSettings();
    writeClaims();
    EXPECT_FALSE(start({}));  // the program ends
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(state().SessionMode, "SEND");
    EXPECT_TRUE(app().sendProcedure().lastBatch().found);
    EXPECT_TRUE(folder.exists("Backup/Claims.BAK"));
    EXPECT_FALSE(printer.sentDocuments().empty());  // the listing of the batch
    EXPECT_TRUE(folder.exists("ECSFILE.TXT"));      // never emptied or deleted unattended
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, browser());
    ASSERT_EQ(launcher.starts[0].arguments.size(), 1);  // the address is one argument
    EXPECT_EQ(address(0), "https://web.example/servlet/servlet.DoctorService?action=login&username=office"
                          "&password=secret&auto=true&cpath="
                              + claimFile() + "&cret=GoodClaimZLT.dat&spath=");
    EXPECT_EQ(prompter.messageTexts(), QStringList());
    // The window was unloaded: its position is stored.
    EXPECT_TRUE(positions->contains("MainForm/Top"));
}

// The settings file keeps whatever spelling it has: a ZELT.CFG is read,
// not passed over for a new, empty Zelt.cfg that would make a first run.
TEST_F(Startup, SettingsFileIsFoundWhateverTheCaseOfItsName)
{
    writeSettings();
    ASSERT_TRUE(QFile::rename(folder.file("Zelt.cfg"), folder.file("ZELT.CFG")));
    writeClaims();
    EXPECT_FALSE(start({}));
    EXPECT_TRUE(app().sendProcedure().lastBatch().found);
    EXPECT_FALSE(folder.exists("Zelt.cfg"));
    EXPECT_TRUE(folder.exists("ZELT.CFG"));
}

TEST_F(Startup, UnattendedSendWithoutBatchSaysSoAndEnds)
{
    writeSettings();
    EXPECT_FALSE(start({}));
    ASSERT_EQ(prompter.messages.size(), 1u);  // the send's own "no file" message is not shown
    EXPECT_EQ(prompter.messages[0].text, kNoBatch);
    EXPECT_EQ(prompter.messages[0].icon, Icon::Information);
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_FALSE(app().sendProcedure().lastBatch().found);
}

// The last hand-off was never settled (the program was ended while it
// asked): the practice software's next start asks before the batch goes
// again, and a "No" is the end of it, with nothing else said.
TEST_F(Startup, UnattendedSendAsksBeforeABatchThatMayBeOnTheHostGoesAgain)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        writeSettings();
        writeClaims();
        const QString note = zeltwin::uploadMarkPath(folder.file("Backup"), false);
        ASSERT_FALSE(zeltwin::writeUploadMark(note, {folder.file("ECSFILE.TXT"), 22, {}}));
        prompter.messages.clear();
        prompter.answerMessages({answer});
        launcher.starts.clear();
        EXPECT_FALSE(start({}));
        ASSERT_GE(prompter.messages.size(), 1u);
        EXPECT_TRUE(prompter.messages[0].text.contains("may have reached the host"));
        EXPECT_EQ(launcher.starts.size(), answer == Answer::Yes ? 1u : 0u);
        if (answer == Answer::No) {
            EXPECT_EQ(prompter.messages.size(), 1u) << "no \"no batch\" after the user kept it back";
        }
        EXPECT_EQ(QFile::exists(note), answer == Answer::No);
        app_.reset();
        QFile::remove(note);
    }
}

TEST_F(Startup, UnattendedStatementSendNamesTheStatementFileAndSkipsTheClaimSelection)
{
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    folder.write("STATFILE.TXT", "STATEMENT\r\n");
    EXPECT_FALSE(start({"/s", "1"}));
    EXPECT_TRUE(state().StatementsOnly);
    EXPECT_EQ(state().SessionMode, "SENDSTATE");
    EXPECT_EQ(launcher.programNames(), QStringList{"browser"});
    EXPECT_TRUE(address(0).endsWith("&auto=true&cpath=&spath=" + statementFile() + "&sret=GoodStateZLT.dat"));
}

TEST_F(Startup, UnattendedRunWithoutWebLoginShowsTheWindowAndSendsNothing)
{
    writeSettings([](CService& s) { s.setPassword(""); });
    writeClaims();
    EXPECT_TRUE(start({}));
    EXPECT_FALSE(state().Unattended);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(folder.exists("Backup/Claims.BAK"));
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(Startup, ClaimPickerRunsFirstAndHoldsTheRunUntilTheUserIsDone)
{
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    installProgram("qdecp");
    // The user finishes a batch in the picker while the hold is on screen;
    // the picker leaves the claim file and its report, named as it names them.
    prompter.onMessage = [&](const testing_support::RecordedMessage& m) {
        if (!m.text.startsWith("Please click on")) return;
        folder.write("ecsfile.txt", "CLAIM ONE\r\n");
        folder.write("report.zlt", "SMITH JOHN|ACME DENTAL|03/01/2026|12500\r\n");
    };
    EXPECT_FALSE(start({}));
    EXPECT_EQ(launcher.programNames(), (QStringList{"qdecp", "browser"}));
    EXPECT_TRUE(launcher.starts[0].arguments.isEmpty());
    EXPECT_EQ(launcher.starts[0].workingFolder, folder.path());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Please click on \"OK\" only AFTER you have completed the processing.\r\n"
                                         "A listing of the claims in the batch will then print.");
    EXPECT_TRUE(app().sendProcedure().lastBatch().found);
    // The listing is read from the picker's report.
    ASSERT_EQ(printer.sentDocuments().size(), 1u);
    EXPECT_TRUE(printer.sentDocuments()[0].allLines().join('\n').contains("SMITH"));
}

TEST_F(Startup, HoldTextPromisesTheBrowserWhenNoListingFollows)
{
    writeSettings([](CService& s) {
        s.setRepFormat("DXIMAGE");
        s.setRepMethod("BOTH");
    });
    installProgram("ecp.exe");
    folder.write("data.exe", "data");
    EXPECT_FALSE(start({}));
    EXPECT_EQ(launcher.programNames(), QStringList{"ecp.exe"});
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[0].text.endsWith("\r\nYour Web browser will then open so you can upload your claims."));
    EXPECT_EQ(prompter.messages[1].text, kNoBatch);
}

struct SelectionFiles {
    const char* format;
    std::vector<const char*> present;
    bool programsRun = true;  // the present files may be run
};

class MissingSelectionFiles : public Startup, public ::testing::WithParamInterface<SelectionFiles> {};

TEST_P(MissingSelectionFiles, EndTheProgramWithoutStartingOrSending)
{
    writeSettings([&](CService& s) { s.setRepFormat(GetParam().format); });
    for (const char* name : GetParam().present) {
        if (GetParam().programsRun) installProgram(name);
        else folder.write(name, "#!/bin/sh\n");
    }
    writeClaims();
    EXPECT_FALSE(start({}));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "One or more required files are missing from your system.\r\n"
                                         "Please contact Zelt for assistance.");
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_FALSE(folder.exists("Backup/Claims.BAK"));
}

INSTANTIATE_TEST_SUITE_P(Formats, MissingSelectionFiles,
                         ::testing::Values(SelectionFiles{"QDIMAGE", {}},
                                           SelectionFiles{"QDIMAGE", {"qdecp"}, false},
                                           SelectionFiles{"DXIMAGE", {"ecp.exe"}},    // data.exe missing
                                           SelectionFiles{"DXIMAGE", {"data.exe"}}));  // ecp.exe missing

TEST_F(Startup, BrowserThatCannotBeStartedTurnsTheRunInteractive)
{
    writeSettings();
    writeClaims();
    launcher.failToStart = true;
    EXPECT_TRUE(start({}));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "Unable to locate your Web browser.\r\n"
              "Please click on the \"Setup - Office\" menu and enter the correct location of your browser.");
    EXPECT_FALSE(state().Unattended);
    EXPECT_FALSE(state().InSession);
    EXPECT_TRUE(window().isVisible());
}

TEST_F(Startup, WindowShownByTheSendKeepsTheProgramOpenAsAnInteractiveRun)
{
    writeSettings([](CService& s) { s.setAccount(""); });
    writeClaims();
    EXPECT_TRUE(start({}));
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{"System needs to be configured.\r\n"
                           "Please run \"Setup / Office\" to enter your Zelt Site ID, then try again.",
                           kNoBatch}));
    EXPECT_TRUE(window().isVisible());
    // From here the window behaves as in any interactive run.
    EXPECT_FALSE(state().Unattended);
}

// The outside preparer's wait looks at the print spool only when the
// program's own command line is the word spool and nothing else; the
// letters-only reduction that chooses the run must not turn "/spool" or
// "spool " into that word.
TEST_F(Startup, OnlyTheBareWordSpoolMakesThePreparerWaitOnTheSpool)
{
    const struct {
        QStringList arguments;
        bool waitsOnSpool;
    } cases[] = {
        {{"spool"}, true},
        {{"Spool"}, true},
        {{"/spool"}, false},
        {{"spool "}, false},
        {{"-SPOOL"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        QFile::remove(folder.file("Done.zlt"));
        prompter.messages.clear();
        launcher.starts.clear();
        writeSettings([&](CService& s) {
            s.setRepFormat("KWPRINT");
            s.setSpoolFolder(folder.file("Spool") + "/|");
        });
        installProgram("DClient.exe");
        folder.write("Spool/STUCK.SPL", "a job the printer never takes");
        launcher.onStart = [&](const auto& started) {
            if (!started.program.endsWith("DClient.exe")) return;
            writeClaims();
            folder.write("Done.zlt", "");
        };
        start(c.arguments);
        const bool timedOut = prompter.messageTexts().contains("Timeout waiting for claims to prepare.");
        EXPECT_EQ(timedOut, c.waitsOnSpool);
        EXPECT_EQ(app().sendProcedure().lastBatch().found, !c.waitsOnSpool);
    }
}

// A ZeltWin killed during a receive left its receive folder; the next
// start removes it, but not the folder of a ZeltWin that still runs.
TEST_F(Startup, StartRemovesTheReceiveFolderOfAKilledProgramOnly)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(5000));
    const qint64 endedPid = ended.processId();
    ended.waitForFinished(5000);
    testing_support::TempFolder temp;
    const QString stale = QStringLiteral("zelt-receive-%1-a1B2c3").arg(endedPid);
    const QString running = QStringLiteral("zelt-receive-%1-d4E5f6").arg(::getpid());
    temp.write(stale + QStringLiteral("/abcr"), "half a report");
    temp.write(running + QStringLiteral("/abcr"), "arriving");
    const std::optional<QByteArray> savedTemp =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    writeSettings();
    const bool started = start({"/show"});
    if (savedTemp) qputenv("TMPDIR", *savedTemp);
    else qunsetenv("TMPDIR");
    EXPECT_TRUE(started);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{running});
    EXPECT_EQ(temp.read(running + QStringLiteral("/abcr")), "arriving");
}

// An upload that the last run did not live to settle (killed, or the power
// gone after the transfer began) is told at the start, as an upload the host
// never confirmed: the batch may be on the host.
TEST_F(Startup, AnUploadLeftUnsettledIsToldAtTheStart)
{
    const struct {
        const char* what;
        const char* mark;  // nullptr: none
    } cases[] = {
        {"nothing left unsettled", nullptr},
        {"claims", "Backup/ClaimsSending.rec"},
        {"statements", "Backup/StatementSending.rec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings();
        if (c.mark) {
            const bool statements = QString::fromLatin1(c.mark).contains("Statement");
            ASSERT_EQ(zeltwin::uploadMarkPath(folder.file("Backup"), statements), folder.file(c.mark));
            ASSERT_FALSE(zeltwin::writeUploadMark(folder.file(c.mark), {folder.file("ECSFILE.TXT"), 1234, {}}));
        }
        EXPECT_TRUE(start({"/show"}));
        const QString status = window().panelText("Status");
        EXPECT_EQ(status.contains("not confirmed: check the clearinghouse's report or web site"), c.mark != nullptr)
            << qPrintable(status);
        const QString screen = window().PDQComm1().text().simplified();
        EXPECT_EQ(screen.contains(c.mark && QString::fromLatin1(c.mark).contains("Statement") ? "The statements"
                                                                                               : "The claims"),
                  c.mark != nullptr)
            << qPrintable(screen);
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_EQ(c.mark && folder.exists(c.mark), c.mark != nullptr) << "the next send still asks";
        app_.reset();
        if (c.mark) QFile::remove(folder.file(c.mark));
    }
}

} // namespace
} // namespace startup_tests
