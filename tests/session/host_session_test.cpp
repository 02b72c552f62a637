// The host dialogue against a scripted line: which answers go out in which
// order, what the terminal and status bar show, and the flags left behind.
#include "support/temp_folder.h"
#include "zeltwin/line/host_session.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/claimfile/upload_mark.h"

#include <QStringList>
#include <QCryptographicHash>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ScriptedLine final : public zeltwin::SessionLine {
public:
    // Result codes per prompt, in order; a prompt without codes arrives.
    // A wait for the first of several prompts is keyed by them joined with
    // "|", and `matched` says which of them arrives (the first if unsaid).
    std::map<QString, std::deque<int>> codes;
    std::map<QString, int> matched;
    // What a failed wait for the prompt received.
    std::map<QString, QByteArray> missedText;
    int finalTransferStatus = 0;
    bool lastDataLeft = true;
    // What the line brought after the transfer, up to the end of the call.
    QByteArray heard;
    // Seconds each wait takes, by prompt; none: no time.
    std::map<QString, double> promptSeconds;
    double now = 0;

    QStringList sent;
    QStringList waits;     // "prompt/seconds"
    QString shown;
    QStringList events;    // status texts, transfers, hang-ups, beeps

    std::function<void(const QString&)> onWait;
    std::function<void()> onUpload;  // as the upload's transfer starts

    zeltwin::WaitOutcome waitForFirst(const QStringList& targets, int timeoutSeconds) override
    {
        const QString target = targets.join("|");
        if (onWait) onWait(target);
        waits << target + "/" + QString::number(timeoutSeconds);
        now += promptSeconds[target];
        auto& queue = codes[target];
        if (queue.empty() || queue.front() == zeltwin::kWaitFound) {
            if (!queue.empty()) queue.pop_front();
            return {zeltwin::kWaitFound, {}, matched[target]};
        }
        const int code = queue.front();
        queue.pop_front();
        return {code, missedText[target]};
    }
    void pause(double) override {}
    void waitTransferDone() override { events << "transfer done"; }
    int transferStatus() override { return finalTransferStatus; }
    void resetTransferCounters() override {}
    bool lastDataSent() override { return lastDataLeft; }
    QByteArray heardSinceTransfer() override { return heard; }
    double secondsNow() override { return now; }
    void send(const QByteArray& bytes) override { sent << QString::fromLatin1(bytes); }
    void display(const QString& text) override { shown += text; }
    void setStatus(const QString& text) override { events << "status " + text; }
    void beep() override { events << "beep"; }
    void UploadFile() override
    {
        if (onUpload) onUpload();
        events << "upload";
    }
    void DownloadFile() override { events << "download"; }
    void DoHangup() override { events << "hangup"; }
    void reportError(const QString& d) override { events << "error " + d; }
};

struct HostSessionTest : ::testing::Test {
    ScriptedLine line;
    ProgramState state;
    CService settings;
    PreparedBatch prepared;
    SessionOutcome outcome;

    HostSessionTest()
    {
        settings.setAccount("ABC");
        settings.setProduction("1");
        settings.setProtocol("ZMODEM");
        state.InSession = true;
    }

    void run(const QString& mode)
    {
        state.SessionMode = mode;
        outcome = zeltwin::HostSession(line, state, prepared, settings, [](const QString& id) { return "pw" + id; })
                      .RunHostSession();
    }

    QString password() const { return "pwABC"; }
};

const QString kSuccess = "\r\n" + QString(20, ' ') + "======= TRANSMISSION SUCCESSFUL =======\r\n";
const QString kFailure = "\r\n\r\n   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!\r\n\r\n"
                         + QString(25, ' ') + "===  PLEASE TRY AGAIN.  ===";

} // namespace

TEST_F(HostSessionTest, AClaimSessionUploadsDownloadsAndLogsOff)
{
    run("SEND");
    EXPECT_EQ(line.sent, (QStringList{"ABC\r\n", password() + "\r\n", "P\r\n", "S\r", "U\r", "Z\r", "\r\n", "D\r",
                                      "Z\r", "\r\n", "G\r"}));
    EXPECT_EQ(line.waits, (QStringList{"Logon ID/12", "What is your password/8", "Production or Test/8",
                                       "Submitter/Provider or Payer/8", "Download or Upload/8",
                                       "Select a file transfer protocol/8", "upload now.../8", "Upload Successful/8",
                                       "to continue/8", "Download or Upload/8", "Select a file transfer protocol/2",
                                       "download now.../8", "Download Successful/8", "to continue/8",
                                       "Download or Upload/8"}));
    EXPECT_TRUE(outcome.uploadSucceeded);
    EXPECT_TRUE(outcome.downloadSucceeded);
    EXPECT_FALSE(state.InSession);
    EXPECT_EQ(line.events, (QStringList{"upload", "transfer done", "download", "transfer done", "status Session Complete"}));
    EXPECT_EQ(line.shown,
              "\r\n ================ ZELT EDI ELECTRONIC DATA SYSTEM ==================\r\n\r\n"
              "Logging on... \t\t\t[DONE]\r\n\r\n"
              "Preparing for file upload... \t[DONE]\r\n\r\nTransmitting file... \t\t[DONE]\r\n\r\n"
              "Preparing for file download... \t[DONE]\r\n\r\nReceiving reports... \t\t[DONE]\r\n\r\n"
              "Logging off... \t\t\t[DONE]\r\n\r\n"
                  + kSuccess);
}

TEST_F(HostSessionTest, AnswersFollowTheSettings)
{
    settings.setProduction("0");
    settings.setProtocol("KERMIT");
    run("");
    EXPECT_EQ(state.SessionMode, "SEND");
    EXPECT_EQ(line.sent.mid(2, 4), (QStringList{"T\r\n", "S\r", "U\r", "K\r"}));
    EXPECT_EQ(line.sent.at(8), "K\r");
}

TEST_F(HostSessionTest, FetchingReportsOnlySkipsTheUpload)
{
    run("GET");
    EXPECT_EQ(line.sent, (QStringList{"ABC\r\n", password() + "\r\n", "P\r\n", "S\r", "D\r", "Z\r", "\r\n", "G\r"}));
    EXPECT_FALSE(outcome.uploadSucceeded);
    EXPECT_TRUE(line.shown.endsWith("\r\n" + QString(23, ' ') + "======= SESSION SUCCESSFUL =======\r\n"));
}

// Without the reports' protocol prompt ENTER is sent, and what the host
// shows next decides: its menu question (nothing to fetch: log off), the
// protocol prompt after all (a slow host: the reports are fetched), or
// neither (reports may still wait: the call is dropped).
TEST_F(HostSessionTest, AMissedReportsPromptIsFollowedByWhatTheHostShowsNext)
{
    const QString protocol = "Select a file transfer protocol";
    const QString either = protocol + "|Download or Upload";
    enum Next { MenuQuestion, ProtocolPrompt, Neither };
    struct Case {
        const char* mode;
        Next next;
        QStringList lastSent;
        const char* note; // after "Preparing for file download... \t"
        bool fetched;
    } cases[] = {
        {"SEND", MenuQuestion, {"D\r", "\r\n", "G\r"}, "[DONE]\r\n\r\nLogging off... \t\t\t[DONE]", false},
        {"GET", MenuQuestion, {"D\r", "\r\n", "G\r"},
         "[There are no files to download at this time]\r\n\r\nLogging off... \t\t\t[DONE]", false},
        {"GET", ProtocolPrompt, {"D\r", "\r\n", "Z\r", "\r\n", "G\r"}, "[DONE]\r\n\r\nReceiving reports... ", true},
        {"SEND", ProtocolPrompt, {"D\r", "\r\n", "Z\r", "\r\n", "G\r"}, "[DONE]\r\n\r\nReceiving reports... ", true},
        {"GET", Neither, {"S\r", "D\r", "\r\n"}, "[Reports may still be waiting at the host]\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.next));
        line = ScriptedLine();
        state = ProgramState();
        // In a claim session the upload's protocol prompt comes first.
        line.codes[protocol] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
        if (QString(c.mode) == "SEND") line.codes[protocol].push_front(zeltwin::kWaitFound);
        line.missedText[protocol] = "\r\nThere are no files waiting.\r\n";
        if (c.next == Neither) line.codes[either] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
        line.matched[either] = c.next == ProtocolPrompt ? 0 : 1;
        run(c.mode);
        EXPECT_EQ(line.waits.count(protocol + "/2"), 2);
        EXPECT_EQ(line.waits.count(either + "/8"), c.next == Neither ? 2 : 1);
        // Once before the upload, once before the download, and once for the
        // log-off unless it came instead of the protocol prompt.
        const int menuWaits = (QString(c.mode) == "SEND" ? 1 : 0) + 1 + (c.next == ProtocolPrompt ? 1 : 0);
        EXPECT_EQ(line.waits.count("Download or Upload/8"), menuWaits) << line.waits.join(" ").toStdString();
        EXPECT_EQ(line.sent.mid(line.sent.size() - c.lastSent.size()), c.lastSent);
        EXPECT_TRUE(line.shown.contains("Preparing for file download... \t" + QString::fromLatin1(c.note)))
            << line.shown.toStdString();
        EXPECT_EQ(outcome.downloadSucceeded, c.fetched);
        EXPECT_EQ(line.events.contains("download"), c.fetched);
        EXPECT_EQ(line.events.contains("hangup"), c.next == Neither);
    }
}

// An upload ends sent, failed or not confirmed. It is sent when the host
// confirmed it (whenever the word comes before the line ends: a late one
// arrives while the call is dropped) and our side agrees the whole file left
// (the sending program's result, or the transfer's own bytes); a host that
// confirms what did not wholly leave us is disputed: not confirmed, the file
// kept. Without the host's word, the transfer decides whether the host may
// hold the file: then it is not confirmed, never a failure to send again.
// Only a host that refuses it (in any wording), or a transfer whose last
// data never left us, is a failure.
TEST_F(HostSessionTest, AnUploadEndsSentFailedOrNotConfirmed)
{
    enum Outcome { Sent, Failed, NotConfirmed, Disputed };
    const std::deque<int> timedOut{zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    struct Case {
        const char* name;
        int status;
        bool lastDataLeft;
        std::deque<int> confirmation; // codes of the waits for it; empty: it arrives
        QByteArray heard;             // what the line brought up to its end
        Outcome outcome;
    } cases[] = {
        {"confirmed although our sender failed at the end", -1, true, {}, "\r\nUpload Successful\r\n", Sent},
        {"confirmed late, while the call was being dropped", 0, true, timedOut, "\r\nUpload Successful\r\n", Sent},
        {"confirmed, then the line closed under the wait", -1, true, {zeltwin::kWaitPortClosed},
         "\r\nUpload Successful\r\n", Sent},
        {"carrier lost after the last data", 0, true, {zeltwin::kWaitCarrierLost}, "", NotConfirmed},
        {"carrier lost after the last data, sender killed", -1, true, {zeltwin::kWaitCarrierLost}, "", NotConfirmed},
        {"host silent", 0, true, timedOut, "", NotConfirmed},
        {"three bytes changed", 0, true, timedOut, "\r\nUxloal Suckessful\r\nPress ENTER to continue", NotConfirmed},
        {"twenty bytes changed", 0, true, timedOut, "\r\nU#*#@ ~u&&!@#ssf$l\r\nPr#ss EN#ER to continue", NotConfirmed},
        {"the host refused it", 0, true, timedOut, "\r\nUpload Failed\r\nPress ENTER to continue", Failed},
        {"refused in capitals", 0, true, timedOut, "\r\nUpload FAILED\r\nPress ENTER to continue", Failed},
        {"refused in small letters", 0, true, timedOut, "\r\nupload failed\r\n", Failed},
        {"refused as unsuccessful", 0, true, timedOut, "\r\nUpload Unsuccessful\r\nPress ENTER", Failed},
        {"refused as not successful", 0, true, timedOut, "\r\nUPLOAD NOT SUCCESSFUL\r\n", Failed},
        {"confirmed, our program ended well, the bytes not seen", 0, false, {}, "\r\nUpload Successful\r\n", Sent},
        {"confirmed what never wholly left us", -1, false, {}, "\r\nUpload Successful\r\n", Disputed},
        {"confirmed late what never wholly left us", -1, false, timedOut, "\r\nUpload Successful\r\n", Disputed},
        {"carrier lost before the last data left", -1, false, {zeltwin::kWaitCarrierLost}, "", Failed},
        {"cut off by the host before the last data", -1, false, timedOut, "\x18\x18\x18\x18\x18", Failed},
    };
    const QString failed = "Transmitting file... \t\t** FAILED **\r\n\r\n";
    const QString notConfirmed = "Transmitting file... \t\t** NOT CONFIRMED **\r\n\r\n";
    const QString checkFirst = "\r\n\r\n   Check the clearinghouse's report or web site before sending it again.";
    const QString warning = "\r\n\r\n   !!!!! The file reached the host, but its confirmation did not arrive. !!!!!"
                            + checkFirst;
    const QString dispute = "\r\n\r\n   !!!!! The host confirmed the file, but not all of it was sent. !!!!!"
                            + checkFirst;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line = ScriptedLine();
        state = ProgramState();
        settings.setName("Zelt Dental");
        line.finalTransferStatus = c.status;
        line.lastDataLeft = c.lastDataLeft;
        line.codes["Upload Successful"] = c.confirmation;
        line.heard = c.heard;
        run("SEND");
        EXPECT_EQ(outcome.uploadSucceeded, c.outcome == Sent);
        EXPECT_EQ(outcome.uploadUnconfirmed, c.outcome == NotConfirmed || c.outcome == Disputed);
        // A confirmation that came in its wait and holds goes on to the
        // reports and the log-off; else the call is dropped once.
        const bool goesOn = c.outcome == Sent && c.confirmation.empty();
        EXPECT_EQ(line.sent.contains("D\r"), goesOn);
        EXPECT_EQ(line.sent.contains("G\r"), goesOn);
        EXPECT_EQ(line.events.count("hangup"), line.sent.contains("G\r") ? 0 : 1);
        const std::string shown = line.shown.toStdString();
        if (c.outcome == Sent) {
            EXPECT_TRUE(line.shown.contains("Transmitting file... \t\t[DONE]\r\n\r\n")) << shown;
            EXPECT_TRUE(line.shown.endsWith(kSuccess)) << shown;
            continue;
        }
        EXPECT_EQ(line.events.count("beep"), 5);
        if (c.outcome != Failed) {
            EXPECT_TRUE(line.shown.contains(notConfirmed)) << shown;
            EXPECT_TRUE(line.shown.endsWith(c.outcome == Disputed ? dispute : warning)) << shown;
            EXPECT_FALSE(line.shown.contains("TRY AGAIN")) << shown;
            EXPECT_TRUE(line.events.contains("status File sent to Zelt Dental but not confirmed: check the "
                                             "clearinghouse's report or web site before sending again"));
        } else {
            EXPECT_TRUE(line.shown.contains(failed)) << shown;
            EXPECT_TRUE(line.shown.endsWith(kFailure)) << shown;
        }
    }
}

// A confirmation that came only while the call was being dropped is read
// after the hang-up, and the outcome is told after it too.
TEST_F(HostSessionTest, ALateConfirmationIsReadAfterTheHangUp)
{
    line.codes["Upload Successful"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    line.heard = "\r\nUpload Successful\r\n";
    run("SEND");
    EXPECT_TRUE(outcome.uploadSucceeded);
    EXPECT_EQ(line.events, (QStringList{"upload", "transfer done", "hangup", "status Session Complete"}));
    EXPECT_TRUE(line.shown.endsWith("Transmitting file... \t\t[DONE]\r\n\r\n" + kSuccess));
}

// Reports that came down whole are kept and printed whether or not the
// host's confirmation was seen; reports the host confirmed are never said to
// come again; a transfer that failed without it leaves them for next time.
TEST_F(HostSessionTest, ADownloadCountsWhenItsReportsArrivedWhole)
{
    const std::deque<int> timedOut{zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    struct Case {
        const char* name;
        int status;
        std::deque<int> confirmation;
        QByteArray heardInstead; // what the failed waits for it received
        bool succeeded;
        const char* result;
    } cases[] = {
        {"confirmed", 0, {}, "", true, "[DONE]"},
        {"arrived whole, confirmation missing", 0, timedOut, "", true, "[DONE] (the host's confirmation was not seen)"},
        {"arrived whole, confirmation garbled", 0, timedOut, "\r\nDgwnlgad S}cce{sfud\r\nPress ENTER to continue", true,
         "[DONE] (the host's confirmation was not seen)"},
        {"our receiver failed, but the host confirmed", -1, {}, "", true, "[DONE]"},
        {"failed and not confirmed", -1, timedOut, "", false, "** FAILED ** (they will download next time)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line = ScriptedLine();
        state = ProgramState();
        line.finalTransferStatus = c.status;
        line.codes["Upload Successful"] = {zeltwin::kWaitFound};
        line.codes["Download Successful"] = c.confirmation;
        line.missedText["Download Successful"] = c.heardInstead;
        run("GET");
        // A request for ENTER that came with the damaged confirmation is
        // answered at once.
        EXPECT_EQ(line.waits.count("to continue/8"), c.heardInstead.isEmpty() ? 1 : 0);
        EXPECT_EQ(line.sent.mid(line.sent.size() - 2), (QStringList{"\r\n", "G\r"}));
        EXPECT_TRUE(line.shown.contains("Receiving reports... \t\t" + QString::fromLatin1(c.result) + "\r\n\r\n"))
            << line.shown.toStdString();
        EXPECT_EQ(outcome.downloadSucceeded, c.succeeded);
    }
}

// The reports' protocol prompt is awaited as long as the host's slowest
// prompt took (at least 2 s); the answers to the transfers come when a
// transfer ends and do not count, however late they were.
TEST_F(HostSessionTest, TheReportsPromptIsAwaitedAsLongAsTheHostsPromptsTake)
{
    struct Case {
        const char* slowPrompt;
        double seconds;
        const char* mode;
        int awaited;
    } cases[] = {
        {"What is your password", 13.4, "GET", 14},
        {"Download or Upload", 5.5, "GET", 6},
        {"Logon ID", 1.0, "GET", 2},
        {"Upload Successful", 15.2, "SEND", 2},
        {"Download Successful", 15.2, "GET", 2},
    };
    const QString protocol = "Select a file transfer protocol";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slowPrompt);
        line = ScriptedLine();
        state = ProgramState();
        line.promptSeconds[c.slowPrompt] = c.seconds;
        line.codes[protocol] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
        if (QString(c.mode) == "SEND") line.codes[protocol].push_front(zeltwin::kWaitFound);
        run(c.mode);
        EXPECT_EQ(line.waits.count(protocol + "/" + QString::number(c.awaited)), 2) << line.waits.join(" ").toStdString();
    }
}

TEST_F(HostSessionTest, APromptMissedTwiceEndsTheDialogueAndHangsUp)
{
    state.DebugMode = true;
    line.codes["Logon ID"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    run("SEND");
    EXPECT_EQ(line.waits, (QStringList{"Logon ID/12", "Logon ID/12"}));
    EXPECT_TRUE(line.sent.isEmpty());
    // Debug mode: no progress lines and no failure banner, but the time-out.
    EXPECT_EQ(line.shown, "Timeout waiting for \"Logon ID\".\r\n");
    EXPECT_EQ(line.events, (QStringList{"status Session Complete", "beep", "beep", "beep", "beep", "beep", "hangup"}));
}

// A host that stays silent after the modems connected: the failure says why.
TEST_F(HostSessionTest, AHostSilentAfterConnectingIsNamedInTheFailure)
{
    line.codes["Logon ID"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    run("SEND");
    EXPECT_TRUE(line.sent.isEmpty());
    EXPECT_TRUE(line.shown.endsWith(
        "\r\n\r\n   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!\r\n\r\n"
        "   The host did not show its logon prompt after the call connected.\r\n\r\n"
        + QString(25, ' ') + "===  PLEASE TRY AGAIN.  ==="))
        << line.shown.toStdString();
}

TEST_F(HostSessionTest, APromptArrivingOnTheRetryIsAnswered)
{
    line.codes["Logon ID"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitFound};
    run("SEND");
    EXPECT_EQ(line.sent.first(), "ABC\r\n");
    EXPECT_TRUE(outcome.uploadSucceeded);
}

TEST_F(HostSessionTest, CarrierLossDropsTheCallAtOnce)
{
    state.DebugMode = true;
    line.codes["upload now..."] = {zeltwin::kWaitCarrierLost};
    run("SEND");
    EXPECT_EQ(line.waits.last(), "upload now.../8");
    EXPECT_TRUE(line.shown.startsWith("Carrier lost.\r\n"));
    EXPECT_EQ(line.events.first(), "hangup");
    EXPECT_FALSE(state.InSession);
}

TEST_F(HostSessionTest, DebugModeStillShowsTheSuccessBanner)
{
    state.DebugMode = true;
    run("SEND");
    EXPECT_EQ(line.shown, kSuccess);
}

// The host's word that it has the batch is written down before the session
// goes on: a kill from there on must not let the same claims go again.
TEST_F(HostSessionTest, TheConfirmedBatchIsRecordedBeforeTheSessionGoesOn)
{
    const std::deque<int> timedOut{zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    struct Case {
        const char* name;
        bool confirmed;
        bool late; // the confirmation is read only from what the line brought by the hang-up
        bool wholeLeft = true; // our side says the whole file left
    } cases[] = {{"confirmed", true, false},
                 {"confirmed during the hang-up", true, true},
                 {"never confirmed", false, false},
                 {"confirmed, but not all of it left us", true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool confirmed = c.confirmed && c.wholeLeft;
        testing_support::TempFolder folder;
        const QByteArray batch = "CLAIM 1\r\n";
        line = ScriptedLine();
        state = ProgramState();
        settings.setZeroByte("1");
        state.BackupFolder = folder.file("Backup");
        prepared.claimUploadPath = folder.write("claims.txt", batch + "ADDED\r\n");
        prepared.sent = {batch.size(), QCryptographicHash::hash(batch, QCryptographicHash::Sha256)};
        const QString record = zeltwin::sentRecordPath(state.BackupFolder, false);
        bool recordedBeforeGoingOn = false;
        line.onWait = [&](const QString& prompt) {
            if (prompt == "to continue" && !line.waits.contains("to continue/8"))
                recordedBeforeGoingOn = zeltwin::unsentOffset(prepared.claimUploadPath, record) == batch.size();
        };
        line.finalTransferStatus = c.wholeLeft ? 0 : -1;
        line.lastDataLeft = c.wholeLeft;
        if (!c.confirmed || c.late) line.codes["Upload Successful"] = timedOut;
        if (c.late) line.heard = "\r\nUpload Successful\r\n";
        run("SEND");
        EXPECT_EQ(recordedBeforeGoingOn, confirmed && !c.late);
        EXPECT_EQ(outcome.uploadSucceeded, confirmed);
        EXPECT_EQ(QFile::exists(record), confirmed) << "only a confirmed batch is recorded";
    }
}

namespace {

constexpr int kKilled = 77;

// A batch ready to go, with the backup folder its notes are kept in.
struct MarkedBatch {
    testing_support::TempFolder folder;
    QByteArray batch = "CLAIM 1\r\n";
    QString markPath;
    QString recordPath;

    void prepare(ProgramState& state, CService& settings, PreparedBatch& prepared)
    {
        settings.setZeroByte("1");
        state.BackupFolder = folder.file("Backup");
        prepared.claimUploadPath = folder.write("claims.txt", batch);
        prepared.sent = {batch.size(), QCryptographicHash::hash(batch, QCryptographicHash::Sha256)};
        markPath = zeltwin::uploadMarkPath(state.BackupFolder, false);
        recordPath = zeltwin::sentRecordPath(state.BackupFolder, false);
    }
};

} // namespace

// Before the transfer begins, what goes is noted on the disk; the note is
// settled with the host's word: a confirmed batch is in the record, a failed
// or unconfirmed one is told now. Only an upload nobody settled leaves it.
TEST_F(HostSessionTest, TheUploadIsNotedBeforeItBeginsAndSettledWithTheHostsWord)
{
    const std::deque<int> timedOut{zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    struct Case {
        const char* name;
        bool confirmed;
        QByteArray heard;     // what the line brought by the hang-up, when the confirmation was not seen in time
        bool lastDataSent;
        bool recordFails;     // the record cannot be written
        bool markStays;
    } cases[] = {
        {"confirmed", true, "", true, false, false},
        {"confirmed during the hang-up", false, "\r\nUpload Successful\r\n", true, false, false},
        {"refused", false, "\r\nUpload Failed\r\n", true, false, false},
        {"not confirmed", false, "", true, false, false},
        {"failed before the last data left", false, "", false, false, false},
        {"confirmed, but the record cannot be written", true, "", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkedBatch m;
        line = ScriptedLine();
        state = ProgramState();
        m.prepare(state, settings, prepared);
        if (c.recordFails) m.folder.write("Backup/ClaimsSent.rec/blocker", "");  // a folder where the record goes
        bool notedAtTransfer = false;
        line.onUpload = [&] {
            const auto mark = zeltwin::readUploadMark(m.markPath);
            notedAtTransfer = mark && mark->file == prepared.claimUploadPath && mark->bytes == m.batch.size();
        };
        if (!c.confirmed) line.codes["Upload Successful"] = timedOut;
        line.heard = c.heard;
        line.lastDataLeft = c.lastDataSent;
        run("SEND");
        EXPECT_TRUE(notedAtTransfer);
        EXPECT_EQ(QFile::exists(m.markPath), c.markStays);
    }
}

// The note cannot be written (its folder is a file): the transfer is not
// begun, and the terminal says why.
TEST_F(HostSessionTest, NoUploadWithoutItsNoteOnTheDisk)
{
    MarkedBatch m;
    m.prepare(state, settings, prepared);
    state.BackupFolder = m.folder.write("not-a-folder", "");
    run("SEND");
    EXPECT_FALSE(line.events.contains("upload"));
    EXPECT_FALSE(outcome.uploadSucceeded);
    EXPECT_TRUE(line.shown.contains("The upload was not begun: it could not first be noted on the disk")) << qPrintable(line.shown);
}

// Killed once the host has said it has the batch, before the record is
// written: the note on the disk is what the next start and the next send
// find, so the batch does not go again unasked.
TEST_F(HostSessionTest, AKillBetweenTheHostsConfirmationAndTheRecordLeavesTheNote)
{
    MarkedBatch m;
    m.prepare(state, settings, prepared);
    const pid_t child = ::fork();
    if (child == 0) {
        line.onWait = [](const QString& prompt) {
            if (prompt == "Upload Successful") ::_exit(kKilled);  // the confirmation arrives now
        };
        run("SEND");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilled);
    EXPECT_FALSE(QFile::exists(m.recordPath));
    const auto mark = zeltwin::readUploadMark(m.markPath);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->file, prepared.claimUploadPath);
    EXPECT_EQ(mark->bytes, m.batch.size());
    EXPECT_TRUE(zeltwin::unsettledUploadText(*mark, false).contains("may have reached the host"));
}
