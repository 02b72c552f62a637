#include "host_session.h"

#include "platform/ansi_text.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/claimfile/upload_mark.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace zeltwin {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDone = QStringLiteral("[DONE]");
const QString kMenuPrompt = QStringLiteral("Download or Upload");
const QString kProtocolPrompt = QStringLiteral("Select a file transfer protocol");
const QString kUploadConfirmation = QStringLiteral("Upload Successful");

QString blanks(int count) { return QString(count, QLatin1Char(' ')); }

// Bytes that line noise may change in a host's answer that still counts as
// that answer, damaged.
constexpr int kNoiseBytes = 3;
// The most text of failed waits kept to look for a damaged answer in.
constexpr qsizetype kMissedTextLimit = 2 * 16384;

// Whether `text` holds `answer` with at most kNoiseBytes of its bytes
// changed (and at least one left intact in every case).
bool holdsDamaged(const QByteArray& text, const QByteArray& answer)
{
    if (answer.size() <= kNoiseBytes) return false;
    for (qsizetype at = 0; at + answer.size() <= text.size(); ++at) {
        int changed = 0;
        for (qsizetype i = 0; i < answer.size() && changed <= kNoiseBytes; ++i)
            if (text[at + i] != answer[i]) ++changed;
        if (changed <= kNoiseBytes) return true;
    }
    return false;
}

// Whether the host refused an upload, in any letter case and in the words
// hosts use for it.
bool holdsRefusal(const QByteArray& text)
{
    static const char* const refusals[] = {"upload failed",          "upload unsuccessful",
                                           "upload not successful",  "upload was not successful",
                                           "upload was unsuccessful", "upload rejected",
                                           "upload aborted"};
    const QByteArray lower = text.toLower();
    return std::any_of(std::begin(refusals), std::end(refusals),
                       [&](const char* refusal) { return lower.contains(refusal); });
}

} // namespace

HostSession::HostSession(SessionLine& line, ProgramState& state, const PreparedBatch& batch,
                         const CService& settings, PasswordMaker makePassword)
    : line_(line), state_(state), batch_(batch), settings_(settings), makePassword_(std::move(makePassword))
{
}

bool HostSession::WaitForPrompt(const QString& prompt, int timeoutSeconds)
{
    return awaitFirst({prompt}, timeoutSeconds) == 0;
}

int HostSession::awaitFirst(const QStringList& prompts, int timeoutSeconds)
{
    bool retry = true;
    missedText_.clear();
    for (;;) {
        const WaitOutcome outcome = line_.waitForFirst(prompts, timeoutSeconds);
        const int code = outcome.code;
        if (code == kWaitFound) return outcome.matched;
        if (missedText_.size() < kMissedTextLimit) missedText_ += outcome.text.left(kMissedTextLimit);
        if (code == kWaitTimedOut && retry) {
            // The text of the failed wait is not kept for the retry.
            retry = false;
            continue;
        }
        if (code == kWaitTimedOut) {
            if (state_.DebugMode)
                line_.display(QStringLiteral("Timeout waiting for \"") + prompts.join(QStringLiteral("\" or \""))
                              + QStringLiteral("\".") + kCrLf);
            return -1;
        }
        if (code == kWaitCarrierLost && state_.DebugMode) line_.display(QStringLiteral("Carrier lost.") + kCrLf);
        hangUp();
        return -1;
    }
}

// The answers to the transfers are left out: they come when the transfer
// ends, however long it ran, not at the pace of the host's menus.
bool HostSession::awaitHostPrompt(const QString& prompt, int timeoutSeconds)
{
    const double start = line_.secondsNow();
    if (!WaitForPrompt(prompt, timeoutSeconds)) return false;
    slowestPrompt_ = std::max(slowestPrompt_, line_.secondsNow() - start);
    return true;
}

void HostSession::show(const QString& text)
{
    if (!state_.DebugMode) line_.display(text);
}

void HostSession::sendLine(const QString& text) { line_.send(platform::toAnsi(text + kCrLf)); }

void HostSession::sendChoice(const QString& letter) { line_.send(platform::toAnsi(letter + QLatin1Char('\r'))); }

QString HostSession::protocolLetter() const
{
    return settings_.Protocol() == QLatin1String("KERMIT") ? QStringLiteral("K") : QStringLiteral("Z");
}

SessionOutcome HostSession::RunHostSession()
{
    outcome_ = {};
    try {
        logoffDone_ = false;
        uploadUnsettled_ = false;
        uploadDisputed_ = false;
        hungUp_ = false;
        failureReason_.clear();
        slowestPrompt_ = 0;
        if (state_.SessionMode.isEmpty()) state_.SessionMode = QStringLiteral("SEND");
        Next next = logOn();
        if (next == Next::Download && state_.SessionMode != QLatin1String("GET")) next = upload();
        if (next == Next::Download) next = download();
        if (next == Next::LogOff || next == Next::LogOffAsked) logOff(next == Next::LogOffAsked);
        closingSteps();
    } catch (const std::exception& e) {
        // As the old session did: report and leave without the closing
        // steps; the call wait's own time limit ends the send.
        line_.reportError(QString::fromLocal8Bit(e.what()));
    }
    return outcome_;
}

HostSession::Next HostSession::logOn()
{
    show(kCrLf + QStringLiteral(" ================ ZELT EDI ELECTRONIC DATA SYSTEM ==================") + kCrLf + kCrLf);
    show(QStringLiteral("Logging on... "));
    const QString account = settings_.Account();
    if (!awaitHostPrompt(QStringLiteral("Logon ID"), 12)) {
        // Timed out (a lost carrier hangs up and says so itself).
        if (!hungUp_) failureReason_ = QStringLiteral("The host did not show its logon prompt after the call connected.");
        return Next::Closing;
    }
    sendLine(account);
    if (!awaitHostPrompt(QStringLiteral("What is your password"), 8)) return Next::Closing;
    sendLine(makePassword_(account));
    show(QStringLiteral("\t\t\t") + kDone + kCrLf + kCrLf);
    if (!awaitHostPrompt(QStringLiteral("Production or Test"), 8)) return Next::Closing;
    sendLine(settings_.Production() == QLatin1String("0") ? QStringLiteral("T") : QStringLiteral("P"));
    if (!awaitHostPrompt(QStringLiteral("Submitter/Provider or Payer"), 8)) return Next::Closing;
    sendChoice(QStringLiteral("S"));
    return Next::Download;
}

HostSession::Next HostSession::upload()
{
    show(QStringLiteral("Preparing for file upload... "));
    if (!awaitHostPrompt(kMenuPrompt, 8)) return Next::Closing;
    sendChoice(QStringLiteral("U"));
    if (!awaitHostPrompt(kProtocolPrompt, 8)) return Next::Closing;
    sendChoice(protocolLetter());
    if (!awaitHostPrompt(QStringLiteral("upload now..."), 8)) return Next::Closing;
    show(QStringLiteral("\t") + kDone + kCrLf + kCrLf);
    show(QStringLiteral("Transmitting file... "));
    outcome_.uploadSucceeded = false;
    outcome_.uploadUnconfirmed = false;
    if (!markUploadUnderWay()) return Next::Closing;
    // Our sending program's result, or the transfer's own bytes where the
    // program ended badly after the last of them (a lost closing frame).
    wholeFileLeft_ = runTransfer(true) == 0 || line_.lastDataSent();
    if (!WaitForPrompt(kUploadConfirmation, 8)) {
        uploadUnsettled_ = true;
        return Next::Closing;
    }
    // The host's word counts only where ours agrees. A host that confirms
    // what never wholly left us is not believed: the file is kept, and the
    // line, where the broken transfer may still be draining, is left.
    if (!wholeFileLeft_) {
        endUpload(TransferEnd::Disputed);
        return Next::Closing;
    }
    endUpload(TransferEnd::Confirmed);
    if (!awaitHostPrompt(QStringLiteral("to continue"), 8)) return Next::Closing;
    line_.send(platform::toAnsi(kCrLf));
    return Next::Download;
}

// Before anything else: the batch is on the host and must never go again.
void HostSession::confirmUpload()
{
    outcome_.uploadSucceeded = true;
    if (const auto unrecorded = recordConfirmedBatch(state_, batch_, settings_)) {
        // The mark stays: the batch is on the host, and nothing else says so.
        show(kCrLf + QStringLiteral("The sent batch could not be recorded: ") + platform::describe(*unrecorded) + kCrLf);
        return;
    }
    settleUploadMark();
}

QString HostSession::uploadMarkFile() const
{
    if (state_.BackupFolder.isEmpty()) return {};
    return uploadMarkPath(state_.BackupFolder, state_.effectiveSessionMode() == QLatin1String("SENDSTATE"));
}

bool HostSession::markUploadUnderWay()
{
    const QString path = uploadMarkFile();
    if (path.isEmpty()) return true;
    const bool statements = state_.effectiveSessionMode() == QLatin1String("SENDSTATE");
    const auto failed = writeUploadMark(path, {batch_.uploadPath(statements), batch_.sent.size, {}});
    if (!failed) return true;
    line_.display(kCrLf + QStringLiteral("The upload was not begun: it could not first be noted on the disk (")
                  + platform::describe(*failed) + QStringLiteral(").") + kCrLf);
    return false;
}

// The host's word is known: the record holds a confirmed batch from here
// on, and a failed or unconfirmed one is told in the window now.
void HostSession::settleUploadMark() const
{
    const QString path = uploadMarkFile();
    if (path.isEmpty()) return;
    if (const auto failed = removeUploadMark(path))
        line_.display(kCrLf + QStringLiteral("The note of the upload under way could not be removed (")
                      + platform::describe(*failed) + QStringLiteral("); the next send asks before it sends.") + kCrLf);
}

int HostSession::runTransfer(bool upload)
{
    line_.pause(1.0);
    line_.resetTransferCounters();
    if (upload)
        line_.UploadFile();
    else
        line_.DownloadFile();
    line_.waitTransferDone();
    return line_.transferStatus();
}

void HostSession::settleUpload()
{
    uploadUnsettled_ = false;
    hangUp();
    endUpload(uploadEnd(line_.heardSinceTransfer()));
}

void HostSession::endUpload(TransferEnd end)
{
    if (end == TransferEnd::Confirmed) confirmUpload();
    else settleUploadMark();
    // A file that may be on the host is kept, but nobody is told to send
    // it again.
    outcome_.uploadUnconfirmed = end == TransferEnd::Unconfirmed || end == TransferEnd::Disputed;
    uploadDisputed_ = end == TransferEnd::Disputed;
    const QString result = end == TransferEnd::Confirmed ? kDone
                           : end == TransferEnd::Failed  ? QStringLiteral("** FAILED **")
                                                         : QStringLiteral("** NOT CONFIRMED **");
    show(QStringLiteral("\t\t") + result + kCrLf + kCrLf);
}

HostSession::TransferEnd HostSession::uploadEnd(const QByteArray& heard)
{
    const QByteArray confirmation = platform::toAnsi(kUploadConfirmation);
    if (heard.contains(confirmation)) return wholeFileLeft_ ? TransferEnd::Confirmed : TransferEnd::Disputed;
    if (holdsRefusal(heard)) return TransferEnd::Failed;
    // A damaged confirmation is one all the same, only not a sure one.
    if (wholeFileLeft_ || holdsDamaged(heard, confirmation)) return TransferEnd::Unconfirmed;
    return TransferEnd::Failed;
}

// The host's reports are announced by its protocol prompt, which a slow
// host shows as late as its other prompts.
int HostSession::downloadPromptSeconds() const
{
    return std::max(2, static_cast<int>(std::ceil(slowestPrompt_)));
}

HostSession::Next HostSession::download()
{
    show(QStringLiteral("Preparing for file download... "));
    if (!awaitHostPrompt(kMenuPrompt, 8)) return Next::Closing;
    sendChoice(QStringLiteral("D"));
    if (!WaitForPrompt(kProtocolPrompt, downloadPromptSeconds())) {
        if (hungUp_) return Next::Closing;
        const Next next = afterMissedProtocolPrompt();
        if (next != Next::Download) return next;
    }
    return fetchReports();
}

// No protocol prompt: a host with nothing for us waits for ENTER (asking in
// words or not) and then asks its menu question again; a slow one shows the
// prompt late, and asks again for it after the ENTER. Whichever of the two
// comes says which host this is; one that shows neither may still hold
// reports.
HostSession::Next HostSession::afterMissedProtocolPrompt()
{
    line_.resetTransferCounters();
    line_.send(platform::toAnsi(kCrLf));
    line_.pause(1.0);
    const int next = awaitFirst({kProtocolPrompt, kMenuPrompt}, 8);
    if (next == 0) return Next::Download;
    if (next < 0) {
        show(QStringLiteral("\t[Reports may still be waiting at the host]") + kCrLf + kCrLf);
        return Next::Closing;
    }
    const bool fetchOnly = state_.SessionMode == QLatin1String("GET");
    show(QStringLiteral("\t") + (fetchOnly ? QStringLiteral("[There are no files to download at this time]") : kDone)
         + kCrLf + kCrLf);
    return Next::LogOffAsked;
}

HostSession::Next HostSession::fetchReports()
{
    sendChoice(protocolLetter());
    if (!awaitHostPrompt(QStringLiteral("download now..."), 8)) return Next::Closing;
    show(QStringLiteral("\t") + kDone + kCrLf + kCrLf);
    show(QStringLiteral("Receiving reports... "));
    const bool arrivedWhole = runTransfer(false) == 0;
    const bool confirmed = WaitForPrompt(QStringLiteral("Download Successful"), 8);
    // Reports that arrived whole are kept and printed, and so are those the
    // host will not send again.
    outcome_.downloadSucceeded = arrivedWhole || confirmed;
    if (confirmed) {
        show(QStringLiteral("\t\t") + kDone + kCrLf + kCrLf);
    } else if (arrivedWhole) {
        show(QStringLiteral("\t\t") + kDone + QStringLiteral(" (the host's confirmation was not seen)") + kCrLf + kCrLf);
    } else {
        show(QStringLiteral("\t\t** FAILED ** (they will download next time)") + kCrLf + kCrLf);
        line_.pause(2.0);
    }
    // A host whose confirmation we missed may have asked for ENTER already.
    const bool askedToContinue = !confirmed && missedText_.contains(platform::toAnsi(QStringLiteral("to continue")));
    if (!askedToContinue && !awaitHostPrompt(QStringLiteral("to continue"), 8)) return Next::Closing;
    line_.send(platform::toAnsi(kCrLf));
    return Next::LogOff;
}

void HostSession::logOff(bool asked)
{
    show(QStringLiteral("Logging off... "));
    if (!asked && !awaitHostPrompt(kMenuPrompt, 8)) return;
    sendChoice(QStringLiteral("G"));
    show(QStringLiteral("\t\t\t") + kDone + kCrLf + kCrLf);
    logoffDone_ = true;
}

void HostSession::closingSteps()
{
    if (uploadUnsettled_) settleUpload();
    line_.setStatus(QStringLiteral("Session Complete"));
    state_.InSession = false;
    showBanner();
    // A session that ends without logging off must not leave the line
    // off-hook, whatever went wrong.
    if (!logoffDone_) hangUp();
}

void HostSession::hangUp()
{
    if (hungUp_) return;
    hungUp_ = true;
    line_.DoHangup();
}

void HostSession::showBanner()
{
    if (state_.SessionMode == QLatin1String("GET")) {
        line_.display(kCrLf + blanks(23)
                      + (outcome_.downloadSucceeded ? QStringLiteral("======= SESSION SUCCESSFUL =======")
                                                    : QStringLiteral("======= SESSION COMPLETE ======="))
                      + kCrLf);
        return;
    }
    if (outcome_.uploadSucceeded) {
        line_.display(kCrLf + blanks(20) + QStringLiteral("======= TRANSMISSION SUCCESSFUL =======") + kCrLf);
        return;
    }
    for (int i = 0; i < 5; ++i) line_.beep();
    if (outcome_.uploadUnconfirmed) {
        showUnconfirmedUpload();
        return;
    }
    const QString reason = failureReason_.isEmpty() ? QString() : blanks(3) + failureReason_ + kCrLf + kCrLf;
    show(kCrLf + kCrLf
         + QStringLiteral("   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!") + kCrLf + kCrLf
         + reason + blanks(25) + QStringLiteral("===  PLEASE TRY AGAIN.  ==="));
}

// Shown whatever the debug switch says: the user must not take it for a
// failure and send the batch twice.
void HostSession::showUnconfirmedUpload()
{
    const QString why =
        uploadDisputed_ ? QStringLiteral("   !!!!! The host confirmed the file, but not all of it was sent. !!!!!")
                        : QStringLiteral("   !!!!! The file reached the host, but its confirmation did not arrive. !!!!!");
    line_.display(kCrLf + kCrLf + why + kCrLf + kCrLf
                  + QStringLiteral("   Check the clearinghouse's report or web site before sending it again."));
    line_.setStatus(unconfirmedUploadStatus(settings_.Name()));
}

} // namespace zeltwin
