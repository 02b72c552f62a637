// Whole sessions of the program against the host emulator over a pty pair:
// a toolbar key or menu item starts the send, which prepares the upload
// file, dials through the telephony control; the host script logs on
// through the serial wait loop with the derived password, uploads the
// prepared file, fetches the waiting reports into the download folder and
// logs off. Each case checks what the user saw (status bar, terminal), the
// shared outcome flags, and what arrived on either side of the line.

#include "../send/zip_reader.h"
#include "../startup/startup_fixture.h"
#include "host_emulator_process.h"
#include "support/pty_pair.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/shell/host_password.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <iostream>
#include <optional>

namespace {

using startup_tests::StartupFixture;

// A claim file that a text-mode transfer or a careless copy would change:
// CR LF and bare LF line ends, a Ctrl-Z, transfer control characters and
// Windows-1252 letters; long enough to take several transfer packets.
QByteArray claimFileBytes(int claims = 120)
{
    QByteArray bytes;
    for (int i = 0; i < claims; ++i)
        bytes += "CLAIM " + QByteArray::number(i).rightJustified(4, '0') + "|DOE\xC9|D0120|\x18\x1A\x11\x13|45.00\r\n";
    bytes += "LAST LINE WITHOUT CR\n\xFF";
    return bytes;
}

const QString kConnected = QStringLiteral("Connected to Zelt Dental");

// The terminal's lines without the blank ones.
QStringList terminalLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString& line) { return line.isEmpty(); });
    return lines;
}

// A progress line: the tabs after each text line its result up at column 32.
QString progress(const char* text, const char* result)
{
    return QString::fromLatin1(text).leftJustified(32, QLatin1Char(' ')) + QLatin1String(result);
}

QString indented(int blanks, const char* text) { return QString(blanks, QLatin1Char(' ')) + QLatin1String(text); }

// True when `expected` appears in `seen` in this order (others may come
// between).
bool inOrder(const QStringList& seen, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& text : expected) {
        at = seen.indexOf(text, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

std::map<QString, QByteArray> filesIn(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly)) files[name] = f.readAll();
    }
    return files;
}

QStringList namesOf(const std::map<QString, QByteArray>& files)
{
    QStringList names;
    for (const auto& [name, bytes] : files) names << name;
    return names;
}

// How the call ended, as the host's modem logged it: "host" (the host hung
// up), "close" (the host closed the line), "escape, ATH" (our hang-up: the
// modem took the "+++" as its escape, then ATH ended the call), "line
// closed" (the port closed under a call nobody hung up) or "ATH" (an ATH
// without the escape before it); "none" when no call ended.
QString howTheCallEnded(const QString& log)
{
    QString ended = QStringLiteral("none");
    bool escaped = false;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QString event = line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
        if (event == QLatin1String("ESCAPE")) escaped = true;
        if (!event.startsWith(QLatin1String("CALL END "))) continue;
        ended = event.mid(9);
        if (ended == QLatin1String("ATH") && escaped) ended = QStringLiteral("escape, ATH");
        escaped = false;
    }
    return ended;
}

const QByteArray kFirstReport = "First report\r\n";
const QByteArray kSecondReport = "Second report\r\n";

// How the program is set up and started for one session.
struct ProgramSetup {
    const char* key = "SendClaims"; // the toolbar key or menu item pressed
    const char* protocol = "ZMODEM";
    const char* compress = "0";
    const char* production = "1";
    bool modemHeldElsewhere = false; // another program holds the device's lock
    int stallSeconds = 0;            // the transfers' stall limit; 0: the program's own
    const char* zeroByte = "0";      // "1": the sent claims are cleared from the claim file
    int claims = 120;                // lines of the claim file
};

// How the host behaves.
struct HostSetup {
    QStringList options; // beyond logon, password, folders and timings
    bool reportsWaiting = true;
    // The logon prompt comes this many seconds of program time after the
    // call connected; none: at once.
    std::optional<double> logonPromptAfter;
    // Prompts the host holds back: each is shown this many seconds of
    // program time after the host reached it (never: a negative figure).
    struct Held {
        const char* step;
        double seconds;
        // The time runs from this status text instead (after the host
        // reached the prompt).
        const char* afterStatus = nullptr;
    };
    std::vector<Held> held;
};

// What one session left behind.
struct Outcome {
    QStringList statuses; // every text the status panel showed, in order
    QStringList terminal; // terminalLines() of the terminal at the end
    QString hostLog;
    std::map<QString, QByteArray> arrivedOnHost;
    std::map<QString, QByteArray> downloadFolder;
    QStringList printed;
    QStringList messages;
    QString finalStatus;
    // The send keys came back while the send procedure still ran (a press
    // then did nothing).
    bool keysBackWhileSending = false;
};

class WholeSession : public StartupFixture {
protected:
    void SetUp() override
    {
        // Fake time runs a few times faster than real time, yet the real
        // programs on the line get real time between the polls.
        clock.setRealSleepMilliseconds(2);
        clock.onPump([this](const QDateTime& now) { watch(now); });
        // The user answers that the reports did not print, so they stay in
        // the download folder for the test to see.
        prompter.onMessage = [this](const testing_support::RecordedMessage& m) {
            if (m.text == QStringLiteral("Did the reports print OK?")) prompter.answerMessages({platform::Answer::No});
        };
    }

    Outcome run(const ProgramSetup& program, const HostSetup& hostSetup)
    {
        testing_support::PtyPair line;
        testing_support::TempFolder host;
        HostEmulatorProcess emulator;
        Outcome out;
        EXPECT_TRUE(line.ok());
        if (!line.ok()) return out;
        host.write(QStringLiteral("outbox/ABCR"), kFirstReport);
        host.write(QStringLiteral("outbox/ABCR2"), kSecondReport);
        QDir().mkpath(host.file(QStringLiteral("inbox")));
        // The host's modem wants 20 ms of silence around the "+++" escape
        // (S12=1). The program keeps 1 s of its clock, which runs here at
        // most ten times faster than real time (each pump of a pause moves
        // 20 ms and sleeps at least 2 ms): at least 100 ms, so the host may
        // read the line 80 ms late before it takes the escape for text.
        QStringList options{QStringLiteral("--logon"), QStringLiteral("ABC"), QStringLiteral("--password"),
                            zeltwin::MakeHostPassword(QStringLiteral("ABC")), QStringLiteral("--upload-dir"),
                            host.file(QStringLiteral("inbox")), QStringLiteral("--guard-ms"), QStringLiteral("20"),
                            QStringLiteral("--ring-ms"), QStringLiteral("50")};
        if (hostSetup.reportsWaiting)
            options << QStringLiteral("--report") << host.file(QStringLiteral("outbox/ABCR")) << QStringLiteral("--report")
                    << host.file(QStringLiteral("outbox/ABCR2"));
        releaseFile_ = host.file(QStringLiteral("release-logon"));
        if (hostSetup.logonPromptAfter) options << QStringLiteral("--hold") << QStringLiteral("logon=") + releaseFile_;
        releaseAfter_ = hostSetup.logonPromptAfter;
        connectedAt_.reset();
        held_.clear();
        for (const HostSetup::Held& h : hostSetup.held) {
            const QString file = host.file(QStringLiteral("release-") + QLatin1String(h.step));
            options << QStringLiteral("--hold") << QLatin1String(h.step) + QLatin1Char('=') + file;
            held_.push_back({QLatin1String(h.step), h.seconds, QLatin1String(h.afterStatus), file, std::nullopt});
        }
        emulator_ = &emulator;
        statuses_.clear();
        keysBackWhileSending_ = false;
        EXPECT_TRUE(emulator.start(line, options + hostSetup.options));
        if (program.modemHeldElsewhere) {
            EXPECT_TRUE(line.holdDevice());
        }

        app_.reset();
        writeSettings([&](CService& s) {
            s.setDevice(line.devicePath());
            s.setProtocol(program.protocol);
            s.setCompress(program.compress);
            s.setProduction(program.production);
            s.setZeroByte(program.zeroByte);
        });
        folder.write(QStringLiteral("ECSFILE.TXT"), claimFileBytes(program.claims));
        // Reports of an earlier case would be kept beside the new ones.
        QDir(folder.file(QStringLiteral("Reports"))).removeRecursively();
        printer.documents.clear();
        prompter.messages.clear();
        EXPECT_TRUE(start({QStringLiteral("SHOW")}));
        QObject::connect(&window(), &zeltwin::TapiComm::panelTextChanged, [this](const QString& key, const QString& text) {
            if (key == QLatin1String("Status") && (statuses_.isEmpty() || statuses_.last() != text)) statuses_ << text;
        });
        if (program.stallSeconds > 0) window().PDQComm1().setStallSeconds(program.stallSeconds);
        item(program.key)->trigger();
        watch(clock.now());

        out.statuses = statuses_;
        out.finalStatus = window().panelText(QStringLiteral("Status"));
        out.keysBackWhileSending = keysBackWhileSending_;
        out.terminal = terminalLines(window().PDQComm1().text());
        // The host may still be reading our last answer.
        if (emulator.log().contains(QStringLiteral("CONNECT"))) emulator.waitForLog(QStringLiteral("CALL END"), 5000);
        out.hostLog = emulator.log();
        out.arrivedOnHost = filesIn(host.file(QStringLiteral("inbox")));
        out.downloadFolder = filesIn(folder.file(QStringLiteral("Reports")));
        for (const auto& document : printer.documents) out.printed += document.allLines();
        out.messages = prompter.messageTexts();
        emulator_ = nullptr;
        return out;
    }

private:
    // Called with every pump of the program's waits: lets the held logon
    // prompt go at its time.
    void watch(const QDateTime& now)
    {
        if (!app_) return;
        if (app().sendProcedure().isRunning() && item("SendClaims")->isEnabled()) keysBackWhileSending_ = true;
        const QString status = window().panelText(QStringLiteral("Status"));
        if (!connectedAt_ && status == kConnected) connectedAt_ = now;
        if (releaseAfter_ && connectedAt_ && connectedAt_->msecsTo(now) >= qint64(*releaseAfter_ * 1000)) {
            QFile release(releaseFile_);
            if (release.open(QIODevice::WriteOnly)) releaseAfter_.reset();
        }
        releaseHeldPrompts(now);
    }

    // A held prompt's time runs from when the host logged its hold.
    void releaseHeldPrompts(const QDateTime& now)
    {
        if (!emulator_) return;
        std::optional<QString> log;
        for (HeldPrompt& h : held_) {
            if (h.seconds < 0 || h.released) continue;
            if (!h.since) {
                if (!log) log = emulator_->log();
                const bool reached = log->contains(QStringLiteral("hold ") + h.step + QLatin1Char('\n'));
                if (reached && (h.afterStatus.isEmpty() || statuses_.contains(h.afterStatus))) h.since = now;
                continue;
            }
            if (h.since->msecsTo(now) < qint64(h.seconds * 1000)) continue;
            QFile release(h.releaseFile);
            h.released = release.open(QIODevice::WriteOnly);
        }
    }

    struct HeldPrompt {
        QString step;
        double seconds;
        QString afterStatus;
        QString releaseFile;
        std::optional<QDateTime> since;
        bool released = false;
    };
    std::vector<HeldPrompt> held_;
    HostEmulatorProcess* emulator_ = nullptr;

    QStringList statuses_;
    bool keysBackWhileSending_ = false;
    QString releaseFile_;
    std::optional<double> releaseAfter_;
    std::optional<QDateTime> connectedAt_;
};

const QStringList kFullSessionTerminal{
    QStringLiteral(" ================ ZELT EDI ELECTRONIC DATA SYSTEM =================="),
    progress("Logging on... ", "[DONE]"),
    progress("Preparing for file upload... ", "[DONE]"),
    progress("Transmitting file... ", "[DONE]"),
    progress("Preparing for file download... ", "[DONE]"),
    progress("Receiving reports... ", "[DONE]"),
    progress("Logging off... ", "[DONE]"),
    indented(20, "======= TRANSMISSION SUCCESSFUL ======="),
};

const QStringList kFullSessionStatuses{
    QStringLiteral("Preparing file..."),
    QStringLiteral("Configuring modem..."),
    QStringLiteral("Dialing..."),
    kConnected,
    QStringLiteral("Sending files to Zelt Dental"),
    QStringLiteral("Sent 1 file to Zelt Dental"),
    QStringLiteral("Receiving files from Zelt Dental"),
    QStringLiteral("Received 2 file(s) from Zelt Dental"),
    QStringLiteral("Session Complete"),
};

// The claim file travels from the main window's own key to the host, by
// each protocol, plain or compressed, under the production or test name,
// and the waiting reports come down whether the host's sender starts at
// once after its prompt (before the program asks to receive) or late.
struct UploadCase {
    const char* protocol;
    const char* compress;
    const char* production;
    const char* hostMode;     // the host's log of the production/test answer
    const char* arrivedName;  // the file the host received
    const char* plainName;    // the upload name; the archive's one entry
    const char* senderDelay;  // seconds from the download prompt to the host's sender
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << c.protocol << (QByteArray(c.compress) == "0" ? " plain " : " compressed ") << c.arrivedName
        << ", host sender after " << c.senderDelay << " s";
}

class ClaimUpload : public WholeSession, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(ClaimUpload, ClaimsGoUpAndReportsComeDown)
{
    const UploadCase& c = GetParam();
    const QByteArray claims = claimFileBytes();
    const Outcome out = run({"SendClaims", c.protocol, c.compress, c.production},
                            {.options = {QStringLiteral("--sender-delay"), QLatin1String(c.senderDelay)}});
    const std::string log = out.hostLog.toStdString();

    EXPECT_TRUE(app().sendProcedure().lastOutcome().uploadSucceeded) << log;
    EXPECT_TRUE(app().sendProcedure().lastOutcome().downloadSucceeded) << log;
    EXPECT_FALSE(state().InSession);
    EXPECT_TRUE(out.hostLog.contains(QStringLiteral("LOGON OK ABC")));
    EXPECT_TRUE(out.hostLog.contains(QLatin1String(c.hostMode))) << log;
    EXPECT_TRUE(out.hostLog.contains(QStringLiteral("LOGOFF")));
    EXPECT_EQ(howTheCallEnded(out.hostLog), QStringLiteral("host")) << log;
    // One download, and nothing of ours went on talking on the line after
    // a transfer (a receiver left running or started twice).
    EXPECT_EQ(out.hostLog.count(QStringLiteral("DOWNLOAD OK")), 1) << log;
    EXPECT_FALSE(out.hostLog.contains(QStringLiteral("RESIDUE"))) << log;
    EXPECT_EQ(window().PDQComm1().transferProcessId(), 0);

    // What arrived on the host is the claim file, byte for byte.
    ASSERT_EQ(namesOf(out.arrivedOnHost), QStringList{QLatin1String(c.arrivedName)}) << log;
    const QByteArray& arrived = out.arrivedOnHost.begin()->second;
    if (QByteArray(c.compress) == "0") {
        EXPECT_EQ(arrived, claims);
    } else {
        testing_support::TempFolder unpack;
        const auto entries = send_test::readZip(unpack.write(QStringLiteral("upload.zip"), arrived));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.begin()->first, QLatin1String(c.plainName));
        EXPECT_EQ(entries.begin()->second, claims);
        EXPECT_LT(arrived.size(), claims.size());
    }
    EXPECT_EQ(folder.read(QStringLiteral("Backup/Claims.BAK")), claims);

    // Both reports came down into the download folder and went to the printer.
    const std::map<QString, QByteArray> reports{{QStringLiteral("ABCR"), kFirstReport},
                                                {QStringLiteral("ABCR2"), kSecondReport}};
    EXPECT_EQ(out.downloadFolder, reports);
    EXPECT_TRUE(out.printed.join(u'\n').contains(QStringLiteral("First report")));
    EXPECT_TRUE(out.printed.join(u'\n').contains(QStringLiteral("Second report")));
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("Did the reports print OK?")});

    // The terminal keeps where the listing and each report went; the status
    // bar ends on the end of the session.
    const QString sent = QStringLiteral("Printout sent to Office Laser");
    const QStringList terminal = kFullSessionTerminal + QStringList{sent, sent, sent};
    EXPECT_EQ(out.terminal, terminal)
        << window().PDQComm1().text().toStdString();
    EXPECT_TRUE(inOrder(out.statuses, kFullSessionStatuses)) << out.statuses.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(out.statuses.last(), QStringLiteral("Session Complete"));
}

INSTANTIATE_TEST_SUITE_P(
    ProtocolsAndCompression, ClaimUpload,
    ::testing::Values(UploadCase{"ZMODEM", "0", "0", "MODE T", "TESTING0.ABC", "TESTING0.ABC", "0.2"},
                      UploadCase{"ZMODEM", "1", "1", "MODE P", "Z3021000.ABC", "03021000.ABC", "3"},
                      UploadCase{"KERMIT", "0", "1", "MODE P", "03021000.ABC", "03021000.ABC", "0.2"},
                      UploadCase{"KERMIT", "1", "0", "MODE T", "Z3STING0.ABC", "TESTING0.ABC", "3"}));

// What the host or the line does, and where the session ends.
TEST_F(WholeSession, HostScenarios)
{
    struct Case {
        const char* name;
        ProgramSetup program;
        HostSetup host;
        bool uploaded = false;
        bool downloaded = false;
        // How many files the host received; none: not checked.
        std::optional<size_t> filesOnHost;
        QStringList reportsArrived;
        QStringList statuses;     // in this order, others may come between
        QStringList neverShown;   // status texts
        QStringList terminal;     // in this order, others may come between
        QStringList terminalLacks;
        // The status panel once the send is over; none: not checked.
        std::optional<QString> finalStatus;
        QStringList hostLogHas;
        QStringList hostLogLacks;
        // howTheCallEnded() by the host's log: after a log-off or a lost
        // carrier the host ends the call, else the program hangs up.
        const char* callEnd = "host";
    };
    const QStringList both{QStringLiteral("ABCR"), QStringLiteral("ABCR2")};
    const QString complete = QStringLiteral("Session Complete");
    const QStringList claimsFailed{
        progress("Transmitting file... ", "** FAILED **"),
        QStringLiteral("   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!"),
        indented(25, "===  PLEASE TRY AGAIN.  ===")};
    const QStringList claimsSent{progress("Transmitting file... ", "[DONE]"),
                                 indented(20, "======= TRANSMISSION SUCCESSFUL =======")};
    // The file went through, but the host's word on it never came.
    const QStringList notConfirmed{
        progress("Transmitting file... ", "** NOT CONFIRMED **"),
        QStringLiteral("   !!!!! The file reached the host, but its confirmation did not arrive. !!!!!"),
        QStringLiteral("   Check the clearinghouse's report or web site before sending it again.")};
    const QString notConfirmedStatus = QStringLiteral(
        "File sent to Zelt Dental but not confirmed: check the clearinghouse's report or web site before sending again");
    const QStringList noClaimsFailed{claimsFailed[0], claimsFailed[1]};
    const Case cases[] = {
        {.name = "busy, then answered on the redial",
         .host = {.options = {"--dial", "busy,connect"}},
         .uploaded = true,
         .downloaded = true,
         .filesOnHost = 1,
         .reportsArrived = both,
         .statuses = {"Dialing...", "Zelt Dental is busy", "Busy. Re-dial pending...", "Configuring modem...",
                      "Dialing...", kConnected, "Received 2 file(s) from Zelt Dental", complete},
         .terminal = kFullSessionTerminal,
         .hostLogHas = {"-> busy", "-> connect", "LOGOFF"}},
        {.name = "the logon prompt 13 seconds after connecting: found on the retry",
         .host = {.logonPromptAfter = 13.0},
         .uploaded = true,
         .downloaded = true,
         .filesOnHost = 1,
         .reportsArrived = both,
         .statuses = kFullSessionStatuses,
         .terminal = kFullSessionTerminal,
         .hostLogHas = {"hold logon", "released logon", "LOGON OK ABC", "UPLOAD OK", "DOWNLOAD OK", "LOGOFF"}},
        {.name = "reports only: two fetched",
         .program = {.key = "mnuTools_3"},
         .downloaded = true,
         .filesOnHost = 0,
         .reportsArrived = both,
         .statuses = {"Configuring modem...", "Dialing...", kConnected, "Receiving files from Zelt Dental",
                      "Received 2 file(s) from Zelt Dental", complete},
         .neverShown = {"Preparing file...", "Sending files to Zelt Dental"},
         .terminal = {QStringLiteral(" ================ ZELT EDI ELECTRONIC DATA SYSTEM =================="),
                      progress("Logging on... ", "[DONE]"), progress("Preparing for file download... ", "[DONE]"),
                      progress("Receiving reports... ", "[DONE]"), progress("Logging off... ", "[DONE]"),
                      indented(23, "======= SESSION SUCCESSFUL =======")},
         .hostLogHas = {"LOGON OK ABC", "PROTOCOL Z", "DOWNLOAD OK", "LOGOFF"},
         .hostLogLacks = {"UPLOAD"}},
        {.name = "reports only: none waiting",
         .program = {.key = "mnuTools_3"},
         .host = {.options = {"--calls", "1"}, .reportsWaiting = false},
         .filesOnHost = 0,
         .statuses = {"Dialing...", kConnected, complete},
         .neverShown = {"Receiving files from Zelt Dental"},
         .terminal = {progress("Logging on... ", "[DONE]"),
                      progress("Preparing for file download... ", "[There are no files to download at this time]"),
                      progress("Logging off... ", "[DONE]"), indented(23, "======= SESSION COMPLETE =======")},
         .hostLogHas = {"NO REPORTS", "LOGOFF"},
         .hostLogLacks = {"UPLOAD", "DOWNLOAD"}},
        {.name = "upload refused by the host: no download, no log-off",
         .host = {.options = {"--fail-upload", "report"}},
         .statuses = {kConnected, "Sending files to Zelt Dental", "Sent 1 file to Zelt Dental", complete},
         .neverShown = {"Receiving files from Zelt Dental"},
         .terminal = claimsFailed,
         .finalStatus = QStringLiteral("Claims not transmitted"),
         .hostLogHas = {"UPLOAD OK", "Upload Failed"},
         .hostLogLacks = {"DOWNLOAD", "LOGOFF"},
         .callEnd = "escape, ATH"},
        {.name = "upload cut off by the host: no download, no log-off",
         .host = {.options = {"--fail-upload", "abort"}},
         .statuses = {kConnected, "Sending files to Zelt Dental", "File transfer failed", complete},
         .neverShown = {"Receiving files from Zelt Dental"},
         .terminal = claimsFailed,
         .finalStatus = QStringLiteral("Claims not transmitted"),
         .hostLogHas = {"UPLOAD FAILED aborted"},
         .hostLogLacks = {"DOWNLOAD", "LOGOFF"},
         .callEnd = "escape, ATH"},
        {.name = "carrier lost after the logon",
         .host = {.options = {"--drop-at", "production"}},
         .filesOnHost = 0,
         .statuses = {kConnected, complete},
         .neverShown = {"Sending files to Zelt Dental"},
         .terminal = {progress("Logging on... ", "[DONE]"), claimsFailed[1], claimsFailed[2]},
         .finalStatus = QStringLiteral("Claims not transmitted"),
         .hostLogHas = {"DROP at production"},
         .hostLogLacks = {"UPLOAD", "DOWNLOAD", "LOGOFF"}},
        // The host confirms and hangs up at once: its last words arrived
        // before the line went, and count.
        {.name = "confirmed, then NO CARRIER at once",
         .host = {.options = {"--drop-after", "continue"}},
         .uploaded = true,
         .filesOnHost = 1,
         .statuses = {kConnected, "Sent 1 file to Zelt Dental", complete},
         .terminal = claimsSent,
         .terminalLacks = noClaimsFailed,
         .hostLogHas = {"UPLOAD OK", "Upload Successful", "DROP after continue"},
         .hostLogLacks = {"DOWNLOAD"}},
        {.name = "confirmed, then NO CARRIER at once (Kermit)",
         .program = {.protocol = "KERMIT"},
         .host = {.options = {"--drop-after", "continue"}},
         .uploaded = true,
         .filesOnHost = 1,
         .statuses = {kConnected, "Sent 1 file to Zelt Dental", complete},
         .terminal = claimsSent,
         .terminalLacks = noClaimsFailed,
         .hostLogHas = {"UPLOAD OK", "Upload Successful", "DROP after continue"},
         .hostLogLacks = {"DOWNLOAD"}},
        // The transfer ended well but the confirmation never came: the
        // claims stay (not uploaded), yet nobody is told to send them again.
        {.name = "carrier lost between the transfer and its confirmation (ZModem)",
         .host = {.options = {"--drop-at", "upload-result"}},
         .filesOnHost = 1,
         .statuses = {kConnected, "Sent 1 file to Zelt Dental"},
         .terminal = notConfirmed,
         .terminalLacks = noClaimsFailed,
         .finalStatus = notConfirmedStatus,
         .hostLogHas = {"UPLOAD OK", "DROP at upload-result"},
         .hostLogLacks = {"DOWNLOAD"}},
        {.name = "line closed between the transfer and its confirmation (Kermit)",
         .program = {.protocol = "KERMIT"},
         .host = {.options = {"--drop-at", "upload-result", "--drop-mode", "close"}},
         .filesOnHost = 1,
         .statuses = {kConnected, "Sent 1 file to Zelt Dental"},
         .terminal = notConfirmed,
         .terminalLacks = noClaimsFailed,
         .finalStatus = notConfirmedStatus,
         .hostLogHas = {"UPLOAD OK", "DROP at upload-result"},
         .hostLogLacks = {"DOWNLOAD"},
         .callEnd = "close"},
        {.name = "confirmation garbled by line noise",
         .host = {.options = {"--garble", "upload-result"}},
         .filesOnHost = 1,
         .statuses = {kConnected, "Sent 1 file to Zelt Dental"},
         .terminal = notConfirmed,
         .terminalLacks = noClaimsFailed,
         .finalStatus = notConfirmedStatus,
         .hostLogHas = {"UPLOAD OK", "GARBLED upload-result"},
         .hostLogLacks = {"DOWNLOAD", "LOGOFF"},
         .callEnd = "escape, ATH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = run(c.program, c.host);
        const std::string log = out.hostLog.toStdString();
        EXPECT_EQ(app().sendProcedure().lastOutcome().uploadSucceeded, c.uploaded) << log;
        EXPECT_EQ(app().sendProcedure().lastOutcome().downloadSucceeded, c.downloaded) << log;
        EXPECT_FALSE(state().InSession);
        // Nothing was cleared of a batch the host did not confirm.
        if (!c.uploaded) {
            EXPECT_EQ(folder.read(QStringLiteral("ECSFILE.TXT")), claimFileBytes());
        }
        if (c.filesOnHost) {
            EXPECT_EQ(out.arrivedOnHost.size(), *c.filesOnHost) << log;
        }
        EXPECT_EQ(namesOf(out.downloadFolder), c.reportsArrived);
        if (!c.reportsArrived.isEmpty()) {
            EXPECT_EQ(out.downloadFolder.at(QStringLiteral("ABCR")), kFirstReport);
            EXPECT_EQ(out.downloadFolder.at(QStringLiteral("ABCR2")), kSecondReport);
        }
        const std::string shown = out.statuses.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(inOrder(out.statuses, c.statuses)) << shown;
        for (const QString& text : c.neverShown) EXPECT_FALSE(out.statuses.contains(text)) << shown;
        const std::string terminal = out.terminal.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(inOrder(out.terminal, c.terminal)) << terminal;
        for (const QString& text : c.terminalLacks) EXPECT_FALSE(out.terminal.contains(text)) << terminal;
        // The keys come back once the send is over, with its outcome last;
        // only where each printout went may follow it.
        EXPECT_FALSE(out.keysBackWhileSending) << shown;
        if (!c.terminalLacks.isEmpty()) {
            QStringList said = out.terminal;
            while (!said.isEmpty() && said.last().startsWith(QLatin1String("Printout "))) said.removeLast();
            ASSERT_FALSE(said.isEmpty()) << terminal;
            EXPECT_EQ(said.last(), c.terminal.last()) << terminal;
        }
        if (c.finalStatus) {
            EXPECT_EQ(out.finalStatus, *c.finalStatus) << shown;
        }
        for (const QString& text : c.hostLogHas) EXPECT_TRUE(out.hostLog.contains(text)) << text.toStdString() << "\n" << log;
        for (const QString& text : c.hostLogLacks) EXPECT_FALSE(out.hostLog.contains(text)) << text.toStdString() << "\n" << log;
        EXPECT_EQ(howTheCallEnded(out.hostLog), QString::fromLatin1(c.callEnd)) << log;
    }
}

// The telephony control refuses a modem that another program holds, and
// the send ends in its error handling; no call is placed and no placement
// reply comes after it.
TEST_F(WholeSession, AModemHeldByAnotherProgramIsReportedWithoutDialling)
{
    const QString inUse = QStringLiteral("Unable to access modem");
    Outcome out = run({.modemHeldElsewhere = true}, {});
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("ERROR: Your modem may be in use by another program")});
    EXPECT_TRUE(inOrder(out.statuses, {QStringLiteral("Configuring modem..."), inUse}))
        << out.statuses.join(QStringLiteral(" | ")).toStdString();
    platform::pauseFor(clock, 0.5); // anything queued behind the refusal
    EXPECT_EQ(window().panelText(QStringLiteral("Status")), inUse);
    EXPECT_FALSE(window().PDQComm1().portOpen());
    EXPECT_TRUE(item("SendClaims")->isEnabled());
    EXPECT_FALSE(app().sendProcedure().lastOutcome().uploadSucceeded);
    EXPECT_FALSE(out.hostLog.contains(QStringLiteral("DIAL")));
    EXPECT_TRUE(out.arrivedOnHost.empty());
}

// When the emulator logged `text`, in milliseconds from its start; -1 when
// it did not.
qint64 loggedAtMs(const QString& log, const QString& text)
{
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (!line.contains(text)) continue;
        const QStringList stamp = line.trimmed().section(QLatin1Char(' '), 0, 0).split(QLatin1Char('.'));
        if (stamp.size() == 2) return stamp[0].toLongLong() * 1000 + stamp[1].toLongLong();
    }
    return -1;
}

// A modem call at 9600 bit/s carries about 960 bytes a second: the claim
// file takes several times the (scaled-down) stall limit to go up, by
// either protocol, and the session goes through.
TEST_F(WholeSession, AtNineThousandSixHundredBitsASecondAnUploadOutlastsTheStallLimit)
{
    const QByteArray claims = claimFileBytes();
    for (const char* protocol : {"ZMODEM", "KERMIT"}) {
        SCOPED_TRACE(protocol);
        QElapsedTimer took;
        took.start();
        const Outcome out = run({.protocol = protocol, .stallSeconds = 1}, {.options = {"--line-rate", "960"}});
        const std::string log = out.hostLog.toStdString();
        EXPECT_GT(took.elapsed(), claims.size() * 1000 / 960) << "the line carried the claims at its speed";
        EXPECT_TRUE(app().sendProcedure().lastOutcome().uploadSucceeded) << log;
        EXPECT_TRUE(app().sendProcedure().lastOutcome().downloadSucceeded) << log;
        ASSERT_EQ(out.arrivedOnHost.size(), 1u) << log;
        EXPECT_EQ(out.arrivedOnHost.begin()->second, claims);
        EXPECT_TRUE(inOrder(out.terminal, kFullSessionTerminal)) << window().PDQComm1().text().toStdString();
        EXPECT_EQ(howTheCallEnded(out.hostLog), QStringLiteral("host")) << log;
    }
}

// The carrier goes while a transfer's data flows: the modem says NO
// CARRIER, or the line itself hangs up. The transfer and the session end at
// once, whichever protocol runs, and the window is usable again.
TEST_F(WholeSession, ACarrierLostDuringATransferEndsTheSessionAtOnce)
{
    testing_support::TempFolder extra;
    const QString bigReport = extra.write(QStringLiteral("ABCR3"), QByteArray("a long report line\r\n").repeated(400));
    struct Case {
        const char* protocol;
        const char* step;
        const char* dropMode;
    };
    // Downloads are tried from "reports only", which uploads nothing first.
    const Case cases[] = {{"KERMIT", "upload-data", "nocarrier"},
                          {"KERMIT", "download-data", "nocarrier"},
                          {"KERMIT", "upload-data", "close"},
                          {"ZMODEM", "upload-data", "nocarrier"},
                          {"ZMODEM", "download-data", "nocarrier"}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.protocol) + " " + c.step + " " + c.dropMode;
        SCOPED_TRACE(name);
        QElapsedTimer took;
        took.start();
        const bool upload = QByteArray(c.step) == "upload-data";
        const Outcome out = run({.key = upload ? "SendClaims" : "mnuTools_3", .protocol = c.protocol},
                                {.options = {"--line-rate", "960", "--drop-at", c.step, "--drop-mode", c.dropMode,
                                             "--report", bigReport}});
        const qint64 endedMs = took.elapsed();
        const std::string log = out.hostLog.toStdString();
        const qint64 dropMs = loggedAtMs(out.hostLog, QStringLiteral("DROP at ") + QLatin1String(c.step));
        ASSERT_GE(dropMs, 0) << log;
        // The emulator starts a little after the clock above: the figure
        // errs on the long side.
        const qint64 dropToUsableMs = endedMs - dropMs;
        std::cout << name << ": " << dropToUsableMs << " ms from the drop to a usable window\n";
        EXPECT_LT(dropToUsableMs, 5000);
        EXPECT_TRUE(item("SendClaims")->isEnabled());
        EXPECT_FALSE(state().InSession);
        EXPECT_FALSE(app().sendProcedure().lastOutcome().uploadSucceeded) << log;
        EXPECT_FALSE(app().sendProcedure().lastOutcome().downloadSucceeded) << log;
        EXPECT_EQ(window().PDQComm1().transferProcessId(), 0);
        EXPECT_FALSE(out.hostLog.contains(QStringLiteral("LOGOFF"))) << log;
        EXPECT_EQ(howTheCallEnded(out.hostLog), QString::fromLatin1(QByteArray(c.dropMode) == "close" ? "close" : "host")) << log;
    }
}

// A host that answers late, garbled or not at all, over a line at
// 9600 bit/s: an upload ends sent (the host confirmed it before the line
// ended), failed (the host said so, or the last of the data never left us)
// or not confirmed (everything else once the host may hold the file), and a
// batch the host may hold is never offered for a second send. Reports that
// came down whole are kept and printed whatever became of the host's word.
// Each row: what the user is told, the claim file's fate and how many whole
// copies of the batch the host holds. The rows run in shards of their own
// (see CMakeLists.txt).
enum class Told { Sent, Failed, NotConfirmed };

struct LineFault {
    const char* name;
    const char* protocol;
    QStringList hostOptions;
    std::vector<HostSetup::Held> held;
    std::optional<Told> told; // none: a reports-only session
    int copiesOnHost = 0;
    QStringList terminal;      // in this order, others may come between
    bool reportsPrinted = false;
    int claims = 120; // lines of the claim file
    bool reportsWaiting = true;
};

void PrintTo(const LineFault& c, std::ostream* os) { *os << c.name << " (" << c.protocol << ")"; }

class LineFaults : public WholeSession, public ::testing::WithParamInterface<LineFault> {};

const QString kNotConfirmedStatus = QStringLiteral(
    "File sent to Zelt Dental but not confirmed: check the clearinghouse's report or web site before sending again");

TEST_P(LineFaults, EachOutcomeIsToldTrulyAndNoBatchIsSentTwice)
{
    const LineFault& c = GetParam();
    const QByteArray claims = claimFileBytes(c.claims);
    const bool upload = c.told.has_value();
    const Outcome out = run({.key = upload ? "SendClaims" : "mnuTools_3", .protocol = c.protocol, .zeroByte = "1",
                             .claims = c.claims},
                            {.options = QStringList{"--line-rate", "960"} + c.hostOptions,
                             .reportsWaiting = c.reportsWaiting,
                             .held = c.held});
    const std::string log = out.hostLog.toStdString();
    const std::string terminal = out.terminal.join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(state().InSession);
    EXPECT_FALSE(out.keysBackWhileSending);
    EXPECT_TRUE(inOrder(out.terminal, c.terminal)) << terminal << "\n" << log;

    const auto copies = std::count_if(out.arrivedOnHost.begin(), out.arrivedOnHost.end(),
                                      [&](const auto& file) { return file.second == claims; });
    EXPECT_EQ(copies, c.copiesOnHost) << log;
    if (upload) {
        EXPECT_EQ(app().sendProcedure().lastOutcome().uploadSucceeded, *c.told == Told::Sent) << terminal << "\n" << log;
        EXPECT_EQ(app().sendProcedure().lastOutcome().uploadUnconfirmed, *c.told == Told::NotConfirmed) << terminal << "\n" << log;
        const QByteArray left = folder.read(QStringLiteral("ECSFILE.TXT"));
        if (*c.told == Told::Sent) {
            EXPECT_TRUE(left.isEmpty()) << "the sent claims are cleared";
        } else {
            EXPECT_EQ(left, claims) << "the claim file is kept whole";
        }
    }
    const bool invitesASecondSend = out.terminal.contains(indented(25, "===  PLEASE TRY AGAIN.  ==="));
    EXPECT_EQ(invitesASecondSend, upload && *c.told == Told::Failed) << terminal;
    if (upload && *c.told == Told::NotConfirmed) {
        EXPECT_EQ(out.finalStatus, kNotConfirmedStatus);
    }

    const QString printed = out.printed.join(u'\n');
    EXPECT_EQ(printed.contains(QStringLiteral("First report")), c.reportsPrinted) << terminal;
    EXPECT_EQ(printed.contains(QStringLiteral("Second report")), c.reportsPrinted) << terminal;
    if (c.reportsPrinted) {
        EXPECT_EQ(out.downloadFolder.size(), 2u);
    }
}

const QStringList kToldSent{progress("Transmitting file... ", "[DONE]"),
                            indented(20, "======= TRANSMISSION SUCCESSFUL =======")};
const QStringList kToldFailed{progress("Transmitting file... ", "** FAILED **"),
                              QStringLiteral("   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!")};
const QStringList kToldNotConfirmed{
    progress("Transmitting file... ", "** NOT CONFIRMED **"),
    QStringLiteral("   !!!!! The file reached the host, but its confirmation did not arrive. !!!!!")};
// The host confirmed what never wholly left us: the file is kept.
const QStringList kToldDisputed{
    progress("Transmitting file... ", "** NOT CONFIRMED **"),
    QStringLiteral("   !!!!! The host confirmed the file, but not all of it was sent. !!!!!")};
const QString kStoredWhole = QString::number(claimFileBytes().size());
// The program waits 2 x 8 s for the confirmation, then drops the call:
// a pause of 1 s, then the "+++" with 1.2 s of silence on either side, and
// ATH. The late confirmation comes inside the first silence.
constexpr double kWhileHangingUp = 0.5;
const char* const kHangingUp = "Hanging up...";
// A claim file larger than the line's buffers hold: the carrier lost early
// in its transfer leaves its end with us.
constexpr int kManyClaims = 1600;
constexpr double kNever = -1;

INSTANTIATE_TEST_SUITE_P(
    Table, LineFaults,
    ::testing::Values(
        LineFault{"carrier lost once the host stored the whole file", "KERMIT", {"--drop-stored", kStoredWhole}, {},
                  Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"carrier lost inside the end-of-file handshake", "ZMODEM", {"--drop-stored", kStoredWhole}, {},
                  Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"confirmation with 5 bytes garbled", "ZMODEM", {"--garble", "upload-result", "--garble-bytes", "5"},
                  {}, Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"confirmation with 5 bytes garbled", "KERMIT", {"--garble", "upload-result", "--garble-bytes", "5"},
                  {}, Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"confirmation with 20 bytes garbled", "ZMODEM",
                  {"--garble", "upload-result", "--garble-bytes", "20"}, {}, Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"confirmation with 20 bytes garbled", "KERMIT",
                  {"--garble", "upload-result", "--garble-bytes", "20"}, {}, Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"the host never confirms", "ZMODEM", {}, {{"upload-result", kNever}}, Told::NotConfirmed, 1,
                  kToldNotConfirmed},
        LineFault{"the host never confirms", "KERMIT", {}, {{"upload-result", kNever}}, Told::NotConfirmed, 1,
                  kToldNotConfirmed},
        LineFault{"the host is silent for 30 s, then hangs up", "ZMODEM", {"--drop-at", "upload-result"},
                  {{"upload-result", 30}}, Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"the host is silent for 30 s, then hangs up", "KERMIT", {"--drop-at", "upload-result"},
                  {{"upload-result", 30}}, Told::NotConfirmed, 1, kToldNotConfirmed},
        LineFault{"the confirmation comes while the call is being dropped", "ZMODEM", {},
                  {{"upload-result", kWhileHangingUp, kHangingUp}}, Told::Sent, 1, kToldSent},
        LineFault{"the confirmation comes while the call is being dropped", "KERMIT", {},
                  {{"upload-result", kWhileHangingUp, kHangingUp}}, Told::Sent, 1, kToldSent},
        LineFault{"confirmed, then the far side closes the line at once", "ZMODEM",
                  {"--drop-after", "upload-result", "--drop-mode", "close"}, {}, Told::Sent, 1, kToldSent},
        LineFault{"the host says the upload failed", "ZMODEM", {"--fail-upload", "report"}, {}, Told::Failed, 1,
                  kToldFailed},
        LineFault{"the host says the upload failed", "KERMIT", {"--fail-upload", "report"}, {}, Told::Failed, 1,
                  kToldFailed},
        LineFault{"the host cuts the upload off", "ZMODEM", {"--fail-upload", "abort"}, {}, Told::Failed, 0,
                  kToldFailed},
        LineFault{"the host refuses the upload in capitals", "ZMODEM",
                  {"--fail-upload", "report", "--refusal", "Upload FAILED"}, {}, Told::Failed, 1, kToldFailed},
        LineFault{"the host confirms an upload it cut off", "ZMODEM", {"--fail-upload", "abort", "--confirm-anyway"},
                  {}, Told::NotConfirmed, 0, kToldDisputed},
        LineFault{"nothing to fetch: the host says so and waits for ENTER", "ZMODEM",
                  {"--no-reports", "There are no files waiting."}, {}, Told::Sent, 1,
                  {progress("Preparing for file download... ", "[DONE]"), progress("Logging off... ", "[DONE]"),
                   indented(20, "======= TRANSMISSION SUCCESSFUL =======")},
                  false, 120, false},
        LineFault{"carrier lost while the data flows", "ZMODEM", {"--drop-at", "upload-data"}, {}, Told::Failed, 0,
                  kToldFailed, false, kManyClaims},
        LineFault{"carrier lost while the data flows", "KERMIT", {"--drop-at", "upload-data"}, {}, Told::Failed, 0,
                  kToldFailed, false, kManyClaims},
        // Each host prompt 5 to 12 s late: the reports' protocol prompt too.
        LineFault{"slow host prompts", "ZMODEM", {},
                  {{"password", 6}, {"production", 5}, {"submitter", 5}, {"menu", 7}, {"protocol", 12}},
                  std::nullopt, 0,
                  {progress("Receiving reports... ", "[DONE]"), progress("Logging off... ", "[DONE]")}, true},
        LineFault{"the reports' protocol prompt 5 s late", "ZMODEM", {}, {{"protocol", 5}}, std::nullopt, 0,
                  {progress("Receiving reports... ", "[DONE]"), progress("Logging off... ", "[DONE]")}, true},
        LineFault{"the reports' protocol prompt never comes", "ZMODEM", {}, {{"protocol", kNever}}, std::nullopt, 0,
                  {progress("Preparing for file download... ", "[Reports may still be waiting at the host]")}},
        LineFault{"\"Download Successful\" garbled", "ZMODEM",
                  {"--garble", "download-result", "--garble-bytes", "5"}, {}, std::nullopt, 0,
                  {progress("Receiving reports... ", "[DONE] (the host's confirmation was not seen)"),
                   progress("Logging off... ", "[DONE]")},
                  true},
        LineFault{"\"Download Successful\" garbled", "KERMIT",
                  {"--garble", "download-result", "--garble-bytes", "5"}, {}, std::nullopt, 0,
                  {progress("Receiving reports... ", "[DONE] (the host's confirmation was not seen)"),
                   progress("Logging off... ", "[DONE]")},
                  true},
        LineFault{"\"Download Successful\" never comes", "ZMODEM", {"--drop-at", "download-result"}, {},
                  std::nullopt, 0, {progress("Receiving reports... ", "[DONE] (the host's confirmation was not seen)")},
                  true},
        LineFault{"\"Download Successful\" never comes", "KERMIT", {"--drop-at", "download-result"}, {},
                  std::nullopt, 0, {progress("Receiving reports... ", "[DONE] (the host's confirmation was not seen)")},
                  true}));

} // namespace
