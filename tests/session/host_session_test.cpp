// The host dialogue against a scripted line: which answers go out in which
// order, what the terminal and status bar show, and the flags left behind.
#include "support/temp_folder.h"
#include "zeltwin/line/host_session.h"
#include "zeltwin/shell/sent_record.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"

#include <QStringList>
#include <QCryptographicHash>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

class ScriptedLine final : public zeltwin::SessionLine {
public:
    // Result codes per prompt, in order; a prompt without codes arrives.
    std::map<QString, std::deque<int>> codes;
    // What a failed wait for the prompt received.
    std::map<QString, QByteArray> missedText;
    int finalTransferStatus = 0;

    QStringList sent;
    QStringList waits;     // "prompt/seconds"
    QString shown;
    QStringList events;    // status texts, transfers, hang-ups, beeps

    std::function<void(const QString&)> onWait;

    zeltwin::WaitOutcome waitForString(const QString& target, int timeoutSeconds) override
    {
        if (onWait) onWait(target);
        waits << target + "/" + QString::number(timeoutSeconds);
        auto& queue = codes[target];
        if (queue.empty()) return {zeltwin::kWaitFound, {}};
        const int code = queue.front();
        queue.pop_front();
        return {code, missedText[target]};
    }
    void pause(double) override {}
    void waitTransferDone() override { events << "transfer done"; }
    int transferStatus() override { return finalTransferStatus; }
    void resetTransferCounters() override {}
    void send(const QByteArray& bytes) override { sent << QString::fromLatin1(bytes); }
    void display(const QString& text) override { shown += text; }
    void setStatus(const QString& text) override { events << "status " + text; }
    void beep() override { events << "beep"; }
    void UploadFile() override { events << "upload"; }
    void DownloadFile() override { events << "download"; }
    void DoHangup() override { events << "hangup"; }
    void reportError(const QString& d) override { events << "error " + d; }
};

struct HostSessionTest : ::testing::Test {
    ScriptedLine line;
    ProgramState state;
    CService settings;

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
        zeltwin::HostSession(line, state, settings, [](const QString& id) { return "pw" + id; }).RunHostSession();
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
    EXPECT_TRUE(state.UploadSucceeded);
    EXPECT_TRUE(state.DownloadSucceeded);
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
    EXPECT_FALSE(state.UploadSucceeded);
    EXPECT_TRUE(line.shown.endsWith("\r\n" + QString(23, ' ') + "======= SESSION SUCCESSFUL =======\r\n"));
}

TEST_F(HostSessionTest, NoReportsWaitingMovesOnToTheLogOff)
{
    for (const QString mode : {"SEND", "GET"}) {
        SCOPED_TRACE(mode.toStdString());
        line = ScriptedLine();
        state = ProgramState();
        // In a claim session the upload's protocol prompt comes first.
        line.codes["Select a file transfer protocol"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
        if (mode == "SEND") line.codes["Select a file transfer protocol"].push_front(zeltwin::kWaitFound);
        run(mode);
        EXPECT_EQ(line.waits.count("Select a file transfer protocol/2"), 2);
        EXPECT_EQ(line.sent.mid(line.sent.size() - 3), (QStringList{"D\r", "\r\n", "G\r"}));
        const QString note = mode == "GET" ? "[There are no files to download at this time]" : "[DONE]";
        EXPECT_TRUE(line.shown.contains("Preparing for file download... \t" + note + "\r\n\r\nLogging off... "));
        EXPECT_FALSE(state.DownloadSucceeded);
        EXPECT_FALSE(line.events.contains("hangup"));
    }
    EXPECT_TRUE(line.shown.endsWith("\r\n" + QString(23, ' ') + "======= SESSION COMPLETE =======\r\n"));
}

TEST_F(HostSessionTest, AFailedUploadEndsWithoutDownloadOrLogOffAndDropsTheCall)
{
    struct Case {
        int status;
        std::deque<int> confirmation;
    } cases[] = {
        {-1, {}},                                            // transfer failed, host says success
        {0, {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut}},       // no confirmation from the host
    };
    for (const auto& c : cases) {
        line = ScriptedLine();
        state = ProgramState();
        line.finalTransferStatus = c.status;
        line.codes["Upload Successful"] = c.confirmation;
        run("SEND");
        EXPECT_FALSE(state.UploadSucceeded);
        EXPECT_FALSE(line.sent.contains("D\r"));
        EXPECT_FALSE(line.sent.contains("G\r"));
        EXPECT_TRUE(line.shown.contains("Transmitting file... \t\t** FAILED **\r\n\r\n"));
        EXPECT_TRUE(line.shown.endsWith(kFailure));
        EXPECT_EQ(line.events.count("beep"), 5);
        EXPECT_EQ(line.events.last(), "hangup");
    }
}

// The transfer ended well but the host's confirmation is missing: the line
// went first, or noise changed it. The upload still does not count, but the
// user is not told to send the file again. A host that answered something
// else, or a transfer that failed, is a failure as before.
TEST_F(HostSessionTest, AnUploadTheHostNeverConfirmedIsNotCalledAFailure)
{
    const QString notConfirmed = "Transmitting file... \t\t** NOT CONFIRMED **\r\n\r\n";
    const QString failed = "Transmitting file... \t\t** FAILED **\r\n\r\n";
    const QString warning = "\r\n\r\n   !!!!! The file reached the host, but its confirmation did not arrive. !!!!!\r\n\r\n"
                            "   Check the clearinghouse's report or web site before sending it again.";
    const std::deque<int> timedOut{zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    struct Case {
        const char* name;
        int status;
        std::deque<int> confirmation;
        QByteArray received;
        bool unconfirmed;
    } cases[] = {
        {"carrier lost", 0, {zeltwin::kWaitCarrierLost}, "", true},
        {"port closed under the wait", 0, {zeltwin::kWaitPortClosed}, "", true},
        {"three bytes changed", 0, timedOut, "\r\nUxloal Suckessful\r\nPress ENTER to continue", true},
        {"four bytes changed", 0, timedOut, "\r\nUxloal Suckessfu1\r\nPress ENTER to continue", false},
        {"the host refused it", 0, timedOut, "\r\nUpload Failed\r\nPress ENTER to continue", false},
        {"the transfer failed, then the carrier", -1, {zeltwin::kWaitCarrierLost}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line = ScriptedLine();
        state = ProgramState();
        settings.setName("Zelt Dental");
        line.finalTransferStatus = c.status;
        line.codes["Upload Successful"] = c.confirmation;
        line.missedText["Upload Successful"] = c.received;
        run("SEND");
        EXPECT_FALSE(state.UploadSucceeded);
        EXPECT_EQ(state.UploadUnconfirmed, c.unconfirmed);
        EXPECT_FALSE(line.sent.contains("D\r"));
        EXPECT_EQ(line.events.count("beep"), 5);
        if (c.unconfirmed) {
            EXPECT_TRUE(line.shown.contains(notConfirmed)) << line.shown.toStdString();
            EXPECT_TRUE(line.shown.endsWith(warning)) << line.shown.toStdString();
            EXPECT_TRUE(line.events.contains("status File sent to Zelt Dental but not confirmed: check the "
                                             "clearinghouse's report or web site before sending again"));
        } else {
            EXPECT_TRUE(line.shown.contains(failed)) << line.shown.toStdString();
            EXPECT_TRUE(line.shown.endsWith(kFailure)) << line.shown.toStdString();
        }
    }
}

TEST_F(HostSessionTest, AFailedDownloadStillLogsOff)
{
    line.finalTransferStatus = 0;
    line.codes["Download Successful"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitTimedOut};
    line.codes["to continue"] = {zeltwin::kWaitFound};
    run("SEND");
    EXPECT_TRUE(line.shown.contains("Receiving reports... \t\t** FAILED ** (they will download next time)\r\n\r\n"));
    EXPECT_FALSE(state.DownloadSucceeded);
    EXPECT_TRUE(state.UploadSucceeded);
    EXPECT_EQ(line.sent.last(), "G\r");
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

TEST_F(HostSessionTest, APromptArrivingOnTheRetryIsAnswered)
{
    line.codes["Logon ID"] = {zeltwin::kWaitTimedOut, zeltwin::kWaitFound};
    run("SEND");
    EXPECT_EQ(line.sent.first(), "ABC\r\n");
    EXPECT_TRUE(state.UploadSucceeded);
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
    for (const int transferStatus : {0, -1}) {
        SCOPED_TRACE(transferStatus);
        testing_support::TempFolder folder;
        const QByteArray batch = "CLAIM 1\r\n";
        line = ScriptedLine();
        state = ProgramState();
        settings.setZeroByte("1");
        state.BackupFolder = folder.file("Backup");
        state.ClaimUploadPath = folder.write("claims.txt", batch + "ADDED\r\n");
        state.SentBatch = {batch.size(), QCryptographicHash::hash(batch, QCryptographicHash::Sha256)};
        const QString record = zeltwin::sentRecordPath(state.BackupFolder, false);
        bool recordedBeforeGoingOn = false;
        line.onWait = [&](const QString& prompt) {
            if (prompt == "to continue" && !line.waits.contains("to continue/8"))
                recordedBeforeGoingOn = zeltwin::unsentOffset(state.ClaimUploadPath, record) == batch.size();
        };
        line.finalTransferStatus = transferStatus;
        run("SEND");
        EXPECT_EQ(recordedBeforeGoingOn, transferStatus == 0);
        EXPECT_EQ(QFile::exists(record), transferStatus == 0) << "only a confirmed batch is recorded";
    }
}
