// The hand-off of a prepared batch to the clearinghouse web site: the
// request, the browser, the question after two seconds and the check of the
// files the web site leaves.

#include "support/fake_clock.h"
#include "support/fake_launcher.h"
#include "support/fake_prompter.h"
#include "support/forwarded_address.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"
#include "zeltwin/app/web_hand_off.h"
#include "zeltwin/claimfile/upload_mark.h"
#include "zeltwin/shell/clearinghouse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <deque>
#include <optional>
#include <gtest/gtest.h>

namespace {

using namespace zeltwin::app;

class AnsweredQuestion final : public UploadQuestion {
public:
    explicit AnsweredQuestion(platform::FakeClock& clock) : clock_(clock) {}
    bool uploadSucceeded() override
    {
        askedAt.push_back(clock_.now());
        return answer;
    }
    bool answer = false;
    std::vector<QDateTime> askedAt;

private:
    platform::FakeClock& clock_;
};

class WebHandOff : public ::testing::Test {
protected:
    // Sets up an unattended run already in session: a login, an existing empty browser file,
    // auto-login on, tracking message "0" (so the question is asked), every delete and empty-file
    // setting off, and a one-line claim file as the batch.
    WebHandOff()
    {
        // The file only has to exist; chooseBrowser keeps a setting that names an existing file
        // and uses the fallback otherwise.
        browserPath = folder.write("bin/browser", "");
        settings.setLoginName("office");
        settings.setPassword("secret");
        settings.setBrowser(browserPath);
        // With "1" the address carries auto=true; the second half of the address test shows "0"
        // giving auto=false.
        settings.setAutoLogin("1");
        // An empty web site falls back to the clearinghouse host, as the address test checks.
        settings.setWebSite("web.example");
        // "0" means the question is asked after the browser starts and the files are checked; "1"
        // skips both, and the hand-off then takes no time on the fake clock.
        settings.setTrackMsg("0");
        settings.setClaimDelete("0");
        settings.setStateDelete("0");
        settings.setStateZeroByte("0");
        // A missing browser is expected to clear both flags, turning the run interactive.
        state.Unattended = true;
        state.InSession = true;
        prepared.claimUploadPath = folder.write("claims/ECSFILE.TXT", "CLAIM\r\n");
    }

    // The browser reads its page as it starts, before whatever the test
    // plays for the web site.
    HandOffEnd handOff()
    {
        // The hand-off writes the forwarding page into this folder, so the folder has to exist
        // first.
        QDir().mkpath(pageFolder());
        // The test's own onStart is kept so it still runs, for example to write the verification
        // file the web site would leave, after the wrapper has read the page.
        const auto played = launcher.onStart;
        launcher.onStart = [this, played](const testing_support::FakeLauncher::Start& started) {
            const QString page = QUrl(started.arguments.value(0)).toLocalFile();
            pagePermissions.push_back(QFileInfo(page).permissions());
            forwarded.push_back(testing_support::readForwardingPage(started.arguments.value(0)));
            if (played) played(started);
        };
        // Collaborators passed in order: settings, state, prompter, clock, launcher, question, a
        // callback that counts window shows, a fallback browser path that does not exist, and the
        // page folder.
        const HandOffEnd end = handOffToWebSite({settings, state, prompter, clock, launcher, question,
                                                 [this] { ++shows; }, folder.file("no/default-browser"),
                                                 pageFolder()},
                                                prepared);
        // Restoring the test's callback means the next handOff wraps only that callback and not
        // this wrapper, which would record each page twice.
        launcher.onStart = played;
        return end;
    }
    QString pageFolder() const { return folder.file("run"); }
    // Builds the failure text. An empty detail adds no line: "" gives "Upload unsuccessful.
    // \r\nPlease send batch again.", while "X" puts "X\r\n" before the last sentence.
    QString unsuccessful(const QString& detail) const
    {
        return "Upload unsuccessful. \r\n" + (detail.isEmpty() ? QString() : detail + "\r\n")
               + "Please send batch again.";
    }

    testing_support::TempFolder folder;
    QString browserPath;
    CService settings;
    ProgramState state;
    PreparedBatch prepared;
    testing_support::FakePrompter prompter;
    platform::FakeClock clock;
    testing_support::FakeLauncher launcher;
    // Must be declared after clock. Members are built in declaration order, so the clock exists
    // before the question takes its reference.
    AnsweredQuestion question{clock};
    // Counts calls of the show callback; only a missing browser is expected to call it.
    int shows = 0;
    // Gets one entry per browser start, read from the page the browser was given.
    std::vector<testing_support::ForwardedAddress> forwarded;
    std::vector<QFileDevice::Permissions> pagePermissions;
};

// Where the program clears the batch's part after a "Yes", the site takes the
// batch's backup: claims the practice software adds meanwhile stay in the
// file and must not have gone with it.
TEST_F(WebHandOff, TheSiteTakesTheBackupOfABatchTheProgramClearsAfterAYes)
{
    // Each live file holds the sent line plus one added since, while each backup holds only the
    // sent line. A request naming the backup therefore hands the site just the sent batch.
    const QString claims = folder.write("c/ECSFILE.TXT", "CLAIM 1\r\nADDED SINCE\r\n");
    const QString statements = folder.write("s/STATFILE.TXT", "STATEMENT 1\r\nADDED SINCE\r\n");
    state.BackupFolder = folder.file("Backup");
    const QString claimBackup = folder.write("Backup/Claims.BAK", "CLAIM 1\r\n");
    const QString statementBackup = folder.write("Backup/Statement.BAK", "STATEMENT 1\r\n");
    // A delete setting of "1" should make the request name the backup; "0" should make it name the
    // live file.
    const struct {
        bool statementsOnly;
        const char* deleteSetting; // ClaimDelete, or StateDelete
        QString expected;
    } cases[] = {
        {false, "1", "&cpath=" + claimBackup},
        {false, "0", "&cpath=" + claims}, // the site writes a verification file; nothing is cleared
        {true, "1", "&spath=" + statementBackup},
        {true, "0", "&spath=" + statements},
    };
    // The fixture's settings carry over between cases, so each case sets every setting the request
    // depends on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        settings.setClaimDelete(c.deleteSetting);
        settings.setStateDelete(c.deleteSetting);
        settings.setStateZeroByte("0");
        state.StatementsOnly = c.statementsOnly;
        prepared.claimUploadPath = claims;
        prepared.statementUploadPath = statements;
        // buildWebRequest only builds the request fields from settings, state and batch; nothing
        // is launched.
        const WebRequest r = buildWebRequest(settings, state, prepared);
        // Only the side being sent is compared. The other side is covered by the next test.
        EXPECT_EQ(c.statementsOnly ? r.spath : r.cpath, c.expected);
    }
}

// Claim side: cret=GoodClaimZLT.dat is asked for only when ClaimDelete is "0". Statement side:
// sret appears only when StateDelete and StateZeroByte are both "0". A missing or folder statement
// path leaves "&spath=" bare.
TEST_F(WebHandOff, RequestPartsFollowTheDeleteAndEmptyFileSettings)
{
    const QString claims = folder.write("c/ECSFILE.TXT", "C");
    const QString statements = folder.write("s/STATFILE.TXT", "S");
    const struct {
        bool statementsOnly;
        const char* claimDelete;
        const char* stateDelete;
        const char* stateZeroByte;
        QString statementPath;
        QString cpath, cret, spath, sret;
    } cases[] = {
        {false, "0", "0", "0", statements, "&cpath=" + claims, "&cret=GoodClaimZLT.dat", "&spath=", ""},
        {false, "1", "0", "0", statements, "&cpath=" + claims, "", "&spath=", ""},
        {true, "0", "0", "0", statements, "&cpath=", "", "&spath=" + statements, "&sret=GoodStateZLT.dat"},
        // The statement side needs both settings off; the claim side only ClaimDelete.
        {true, "0", "0", "1", statements, "&cpath=", "", "&spath=" + statements, ""},
        {true, "0", "1", "0", statements, "&cpath=", "", "&spath=" + statements, ""},
        // A statement setting that names a folder sends no path.
        {true, "0", "0", "0", folder.file("s"), "&cpath=", "", "&spath=", ""},
        {true, "0", "0", "0", "", "&cpath=", "", "&spath=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.cpath + c.cret + c.spath + c.sret).toStdString());
        settings.setClaimDelete(c.claimDelete);
        settings.setStateDelete(c.stateDelete);
        settings.setStateZeroByte(c.stateZeroByte);
        state.StatementsOnly = c.statementsOnly;
        prepared.claimUploadPath = claims;
        // Varies per case: a file, a folder, or empty. Only a file gets its path into spath.
        prepared.statementUploadPath = c.statementPath;
        const WebRequest r = buildWebRequest(settings, state, prepared);
        EXPECT_EQ(r.cpath, c.cpath);
        EXPECT_EQ(r.cret, c.cret);
        EXPECT_EQ(r.spath, c.spath);
        EXPECT_EQ(r.sret, c.sret);
    }
    // With no claim file at all, the claim field still appears as the bare name, and no
    // verification file is requested.
    state.StatementsOnly = false;
    prepared.claimUploadPath.clear();
    EXPECT_EQ(buildWebRequest(settings, state, prepared).cpath, "&cpath=");
    EXPECT_EQ(buildWebRequest(settings, state, prepared).cret, "");
}

// The fields follow a fixed login part in a fixed order: username, password, auto, then cpath,
// cret, spath. Here sret keeps its empty default and adds nothing.
TEST_F(WebHandOff, AddressCarriesTheLoginAndKeepsEachValueInItsOwnField)
{
    WebRequest r;
    r.cpath = "&cpath=/home/office/ECSFILE.TXT";
    r.cret = "&cret=GoodClaimZLT.dat";
    r.spath = "&spath=";
    EXPECT_EQ(webAddress(settings, r), "https://web.example/servlet/servlet.DoctorService?action=login"
                                       "&username=office&password=secret&auto=true"
                                       "&cpath=/home/office/ECSFILE.TXT&cret=GoodClaimZLT.dat&spath=");

    // Values are percent-encoded so none leaks into another field. For example, "p&ss=1#" becomes
    // "p%26ss%3D1%23", a space becomes %20 and "+" becomes %2B, while the path's slashes stay as
    // they are.
    settings.setWebSite("");
    settings.setAutoLogin("0");
    settings.setLoginName("front desk");
    settings.setPassword("p&ss=1#");
    prepared.claimUploadPath = "/home/office/My Claims/ECS+1.TXT";
    const QString address = webAddress(settings, buildWebRequest(settings, state, prepared));
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://") + zeltwin::clearinghouse::kWebHost + "/servlet/"));
    EXPECT_TRUE(address.contains("&username=front%20desk&password=p%26ss%3D1%23&auto=false"));
    EXPECT_TRUE(address.contains("&cpath=/home/office/My%20Claims/ECS%2B1.TXT&cret="));
}

TEST_F(WebHandOff, AsksAfterTwoSecondsAndChecksTheVerificationFile)
{
    // An old verification file sits there before the hand-off. It must be removed before the
    // browser starts, or it would confirm the new batch falsely.
    const QString verification = folder.file("claims/GoodClaimZLT.dat");
    folder.write("claims/GoodClaimZLT.dat", "old");
    // The web site leaves a fresh verification file once it has the batch;
    // an old one is gone before the browser starts.
    bool oldGone = false;
    // Runs as the browser starts: it records whether the old file is gone, then leaves a fresh
    // empty one, as the web site would.
    launcher.onStart = [&](const testing_support::FakeLauncher::Start&) {
        oldGone = !QFile::exists(verification);
        folder.write("claims/GoodClaimZLT.dat", "");
    };
    question.answer = true;
    // The clock is fake, so the two-second wait shows up as the clock moving between this reading
    // and the question.
    const QDateTime before = clock.now();
    EXPECT_EQ(handOff(), HandOffEnd::Done);
    EXPECT_TRUE(oldGone);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, browserPath);
    // The browser gets a single argument, the page, and nothing else.
    EXPECT_EQ(launcher.starts[0].arguments.size(), 1);
    ASSERT_EQ(question.askedAt.size(), 1u);
    EXPECT_GE(before.msecsTo(question.askedAt[0]), 2000);
    EXPECT_TRUE(prompter.messages.empty());
}

// Cases: "Yes" without a verification file gives that detail on either side. "No" gives no detail.
// "No" with ClaimDelete "1", where no verification is requested, says the claim file was kept.
TEST_F(WebHandOff, UnconfirmedOrUncheckedUploadsAreReported)
{
    const QString statements = folder.file("s/STATFILE.TXT");
    const struct {
        bool statementsOnly;
        const char* claimDelete;
        const char* stateZeroByte;
        bool answer;
        const char* detail;
    } cases[] = {
        {false, "0", "0", true, "Zelt verification file was not created."},
        {true, "0", "0", true, "Zelt verification file was not created."},
        {false, "0", "0", false, ""},  // "No": no detail
        {false, "1", "0", false, "The claim file was kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        prompter.messages.clear();
        // The statement file is written again for every case so each starts from the same batch.
        folder.write("s/STATFILE.TXT", "S");
        state.StatementsOnly = c.statementsOnly;
        prepared.statementUploadPath = statements;
        settings.setClaimDelete(c.claimDelete);
        settings.setStateZeroByte(c.stateZeroByte);
        question.answer = c.answer;
        // A failed upload still ends Done: it is reported in a box and the run does not turn
        // interactive.
        EXPECT_EQ(handOff(), HandOffEnd::Done);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, unsuccessful(c.detail));
        EXPECT_EQ(prompter.messages[0].title, "Batch File Upload Unsuccessful");
        EXPECT_EQ(prompter.messages[0].buttons, platform::Buttons::Ok);
    }
}

// A "Yes" the files cannot back: a verification file that stays from an
// earlier batch proves nothing. The upload is not said to have failed (a
// second upload would send the batch twice): the user is sent to the
// TRACKING page.
TEST_F(WebHandOff, AYesTheFilesCannotBackIsLeftUnconfirmed)
{
    const QString statements = folder.file("s/STATFILE.TXT");
    const struct {
        const char* what;
        bool statementsOnly;
        const char* claimDelete;
        const char* stateZeroByte;
        bool oldVerificationStays;
        QString detail;
    } cases[] = {
        {"old verification stays", false, "0", "0", true,
         "The verification file of an earlier upload could not be removed: " + folder.file("claims/GoodClaimZLT.dat")
             + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        folder.write("s/STATFILE.TXT", "S");
        // Removes any verification file the earlier case left, so only the case's own setup
        // decides what is there.
        QFile::remove(folder.file("claims/GoodClaimZLT.dat"));
        if (c.oldVerificationStays) folder.write("claims/GoodClaimZLT.dat", "from yesterday");
        state.StatementsOnly = c.statementsOnly;
        prepared.statementUploadPath = statements;
        settings.setClaimDelete(c.claimDelete);
        settings.setStateZeroByte(c.stateZeroByte);
        question.answer = true;
        {
            std::optional<testing_support::ReadOnlyFolder> readOnly;
            // Making the folder read-only keeps the old file from being removed. The scope ends
            // before the checks so the folder can be written, and cleaned up, again.
            if (c.oldVerificationStays) readOnly.emplace(folder.file("claims"));
            EXPECT_EQ(handOff(), HandOffEnd::Done);
        }
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "The upload could not be confirmed.\r\n" + c.detail
                                                 + "\r\nPlease check the TRACKING page for a new batch with today's "
                                                   "date before sending the batch again.");
        EXPECT_EQ(prompter.messages[0].title, "Batch File Upload Not Confirmed");
        EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Information);
    }
}

// Where the web site was to delete or empty the file, which a browser
// cannot: after a "Yes" the program clears the batch's part of it as after
// a confirmed send by modem, keeps the backup and says what it did.
TEST_F(WebHandOff, AYesClearsTheBatchWhereTheSiteWasToRemoveIt)
{
    // Seven bytes (C, L, A, I, M, CR, LF), which is where "(7 bytes)" in the expected texts comes
    // from.
    const QByteArray batch = "CLAIM\r\n";
    // Delete "1" with empty-file "0" deletes the file, and empty-file "1" empties it instead. The
    // statements-emptied case shows StateZeroByte alone is enough. Lines added after the backup
    // stay in the file.
    const struct {
        const char* what;
        bool statementsOnly;
        const char* deleteFile;  // ClaimDelete / StateDelete
        const char* zeroByte;    // ZeroByte / StateZeroByte
        QByteArray addedSince;
        const char* said;
    } cases[] = {
        {"claims deleted", false, "1", "0", "", "held only the sent claims (7 bytes) and was deleted."},
        {"claims emptied", false, "1", "1", "", "The sent claims (7 bytes) were removed from "},
        {"claims added since are kept", false, "1", "0", "LATER\r\n",
         "The claims added to " /* ... */},
        {"statements deleted", true, "1", "0", "", "held only the sent statements (7 bytes) and was deleted."},
        {"statements emptied", true, "0", "1", "", "The sent statements (7 bytes) were removed from "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        state.BackupFolder = folder.file("Backup");
        state.StatementsOnly = c.statementsOnly;
        const QString file = folder.write(c.statementsOnly ? "s/STATFILE.TXT" : "claims/ECSFILE.TXT", batch + c.addedSince);
        (c.statementsOnly ? prepared.statementUploadPath : prepared.claimUploadPath) = file;
        const QString backup = folder.write(c.statementsOnly ? "Backup/Statement.BAK" : "Backup/Claims.BAK", batch);
        if (c.statementsOnly) {
            settings.setStateDelete(c.deleteFile);
            settings.setStateZeroByte(c.zeroByte);
        } else {
            settings.setClaimDelete(c.deleteFile);
            settings.setZeroByte(c.zeroByte);
        }
        question.answer = true;
        EXPECT_EQ(handOff(), HandOffEnd::Done);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].title, "Batch File Uploaded");
        EXPECT_TRUE(prompter.messages[0].text.startsWith("The upload was confirmed.\r\n"));
        EXPECT_TRUE(prompter.messages[0].text.contains(c.said)) << qPrintable(prompter.messages[0].text);
        EXPECT_FALSE(prompter.messages[0].text.contains("unsuccessful"));
        // A case's name ending in "deleted" means the file should be gone. Otherwise it should
        // hold only the lines added since, which is nothing when none were added.
        if (QByteArray(c.what).endsWith("deleted")) {
            EXPECT_FALSE(QFile::exists(file));
        } else {
            // folder.read takes a path relative to the temporary folder, so the path is rebuilt
            // from the parent folder's name and the file's name.
            EXPECT_EQ(folder.read(QFileInfo(file).dir().dirName() + "/" + QFileInfo(file).fileName()), c.addedSince);
        }
        EXPECT_EQ(folder.read(QFileInfo(backup).dir().dirName() + "/" + QFileInfo(backup).fileName()), batch);

        // "No" keeps the file and says so.
        folder.write(c.statementsOnly ? "s/STATFILE.TXT" : "claims/ECSFILE.TXT", batch);
        prompter.messages.clear();
        question.answer = false;
        handOff();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text,
                  unsuccessful(c.statementsOnly ? "The statement file was kept." : "The claim file was kept."));
        EXPECT_EQ(folder.read(c.statementsOnly ? "s/STATFILE.TXT" : "claims/ECSFILE.TXT"), batch);
    }
}

// The password is not on the browser's command line, where anyone on the
// computer can read it: the browser gets a page of the user's own that
// Once the browser has the batch, the web site may have it: until the
// user's answer settles that, a note on the disk says so to the next start
// and the next send. Without the question nothing would ever settle it, so
// none is written then.
TEST_F(WebHandOff, TheHandOffIsNotedUntilTheUserAnswers)
{
    struct Case {
        const char* what;
        const char* trackMsg;
        bool answer;
        bool recordFails;
        bool notedAtStart;
        bool noteStays;
    } cases[] = {
        {"yes", "0", true, false, true, false},
        {"no", "0", false, false, true, false},
        {"yes, but the batch cannot be recorded", "0", true, true, true, true},
        {"no question asked", "1", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder backup;
        // A fresh state for each case, so no flags from the previous hand-off carry over.
        state = ProgramState();
        state.Unattended = true;
        state.BackupFolder = backup.path();
        settings.setTrackMsg(c.trackMsg);
        settings.setZeroByte("1");
        settings.setClaimDelete("1");  // the program clears the batch after a "Yes"
        backup.write("Claims.BAK", "CLAIM\r\n");
        // The sent batch carries the backup file's stamp, taken after the backup is written.
        prepared.sent = {7, {}, 0, platform::stampOf(backup.file("Claims.BAK"))};
        // Creating a file inside ClaimsSent.rec puts a folder at that name. The case then expects
        // the note to outlive the hand-off.
        if (c.recordFails) backup.write("ClaimsSent.rec/blocker", "");
        const QString note = zeltwin::uploadMarkPath(backup.path(), false);
        bool notedAtStart = false;
        // Checks whether the note already exists at the moment the browser starts.
        launcher.onStart = [&](const testing_support::FakeLauncher::Start&) { notedAtStart = QFile::exists(note); };
        question.answer = c.answer;
        EXPECT_EQ(handOff(), HandOffEnd::Done);
        EXPECT_EQ(notedAtStart, c.notedAtStart);
        EXPECT_EQ(QFile::exists(note), c.noteStays);
        // Cleared because the callback refers to this iteration's local variables, which end with
        // the iteration.
        launcher.onStart = {};
    }
}

// forwards it to the address, and the page is gone after the hand-off.
TEST_F(WebHandOff, TheBrowserGetsAPrivatePageThatForwardsToTheAddress)
{
    // A default run: the claim file only, with the fixture's login.
    handOff();
    ASSERT_EQ(launcher.starts.size(), 1u);
    const QStringList arguments = launcher.starts[0].arguments;
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_FALSE(arguments[0].contains("secret"));
    EXPECT_FALSE(arguments[0].contains("password"));
    EXPECT_TRUE(arguments[0].startsWith("file://" + pageFolder() + "/")) << qPrintable(arguments[0]);
    const QString address = "https://web.example/servlet/servlet.DoctorService?action=login&username=office"
                            "&password=secret&auto=true&cpath="
                            + folder.file("claims/ECSFILE.TXT") + "&cret=GoodClaimZLT.dat&spath=";
    ASSERT_EQ(forwarded.size(), 1u);
    // The page forwards twice, by refresh and by script, and both must carry the complete address.
    EXPECT_EQ(forwarded[0].refresh, address);
    EXPECT_EQ(forwarded[0].script, address);
    // Only the owner may read or write the page, since it holds the password.
    EXPECT_EQ(pagePermissions[0], QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                      | QFileDevice::WriteUser);
    // The page is removed once the hand-off ends.
    EXPECT_TRUE(QDir(pageFolder()).isEmpty());

    // Values that could end the page's markup or script stay inside them.
    settings.setWebSite("web.example/\"</script><b x=\"");
    handOff();
    ASSERT_EQ(forwarded.size(), 2u);
    EXPECT_TRUE(forwarded[1].refresh.startsWith("https://web.example/\"</script><b x=\"/servlet/"))
        << qPrintable(forwarded[1].refresh);
    EXPECT_EQ(forwarded[1].script, forwarded[1].refresh);
    EXPECT_TRUE(QDir(pageFolder()).isEmpty());
}

TEST_F(WebHandOff, DeletedBatchCountsAsTakenWhenNoVerificationIsAskedFor)
{
    // With ClaimDelete "1" no verification file is requested, so the batch file disappearing, as
    // the site would make it, is what counts as taken.
    settings.setClaimDelete("1");
    launcher.onStart = [&](const auto&) { QFile::remove(prepared.claimUploadPath); };
    question.answer = true;
    handOff();
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WebHandOff, WithTrackingMessageOffNothingIsAskedOrChecked)
{
    // "1" turns the question off. The browser still starts, but nothing is asked or reported, and
    // the unchanged clock shows there was no two-second wait.
    settings.setTrackMsg("1");
    const QDateTime before = clock.now();
    EXPECT_EQ(handOff(), HandOffEnd::Done);
    EXPECT_EQ(launcher.starts.size(), 1u);
    EXPECT_TRUE(question.askedAt.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(clock.now(), before);
}

TEST_F(WebHandOff, IncompleteLoginStartsNoBrowserButStillAsks)
{
    // A password of only spaces counts as missing, so no browser is started. The question is still
    // asked, and its default "No" gives the plain failure text.
    settings.setPassword("   ");
    handOff();
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_EQ(question.askedAt.size(), 1u);
    EXPECT_EQ(prompter.messageTexts(), QStringList{unsuccessful("")});
}

TEST_F(WebHandOff, MissingBrowserTurnsTheRunInteractive)
{
    // Both the setting and the fallback point at missing files. The box names the fallback, the
    // run leaves unattended mode and its session, and the window is shown once.
    settings.setBrowser(folder.file("bin/nothing"));
    EXPECT_EQ(handOff(), HandOffEnd::Interactive);
    EXPECT_EQ(prompter.messageTexts(),
              QStringList{"Unable to locate your Web browser at " + folder.file("no/default-browser")
                          + "\r\nPlease click on the \"Setup - Office\" menu and enter the correct location of "
                            "your browser."});
    EXPECT_FALSE(state.Unattended);
    EXPECT_FALSE(state.InSession);
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_TRUE(question.askedAt.empty());
}

// An existing file is kept, while a missing file or an empty setting gives the fallback. A bare
// name like "sh" is looked up on the search path and returned as a path ending in that name.
TEST_F(WebHandOff, BrowserSettingMayNameAFileOrAProgramOnTheSearchPath)
{
    const QString fallback = folder.file("default");
    EXPECT_EQ(chooseBrowser(browserPath, fallback), browserPath);
    EXPECT_EQ(chooseBrowser(folder.file("bin/none"), fallback), fallback);
    EXPECT_EQ(chooseBrowser("", fallback), fallback);
    EXPECT_EQ(QFileInfo(chooseBrowser("sh", fallback)).fileName(), "sh");
}

} // namespace
