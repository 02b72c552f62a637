#include "host_session.h"

#include "platform/ansi_text.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/sent_record.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <exception>

namespace zeltwin {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDone = QStringLiteral("[DONE]");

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

} // namespace

HostSession::HostSession(SessionLine& line, ProgramState& state, const CService& settings,
                         PasswordMaker makePassword)
    : line_(line), state_(state), settings_(settings), makePassword_(std::move(makePassword))
{
}

bool HostSession::WaitForPrompt(const QString& prompt, int timeoutSeconds)
{
    bool retry = true;
    missedText_.clear();
    for (;;) {
        const WaitOutcome outcome = line_.waitForString(prompt, timeoutSeconds);
        const int code = outcome.code;
        lastWaitCode_ = code;
        if (code == kWaitFound) return true;
        if (missedText_.size() < kMissedTextLimit) missedText_ += outcome.text.left(kMissedTextLimit);
        if (code == kWaitTimedOut && retry) {
            // The text of the failed wait is not kept for the retry.
            retry = false;
            continue;
        }
        if (code == kWaitTimedOut) {
            if (state_.DebugMode)
                line_.display(QStringLiteral("Timeout waiting for \"") + prompt + QStringLiteral("\".") + kCrLf);
            return false;
        }
        if (code == kWaitCarrierLost && state_.DebugMode) line_.display(QStringLiteral("Carrier lost.") + kCrLf);
        line_.DoHangup();
        return false;
    }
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

void HostSession::RunHostSession()
{
    try {
        logoffDone_ = false;
        if (state_.SessionMode.isEmpty()) state_.SessionMode = QStringLiteral("SEND");
        Next next = logOn();
        if (next == Next::Download && state_.SessionMode != QLatin1String("GET")) next = upload();
        if (next == Next::Download) next = download();
        if (next == Next::LogOff) logOff();
        closingSteps();
    } catch (const std::exception& e) {
        // As the old session did: report and leave without the closing
        // steps; the call wait's own time limit ends the send.
        line_.reportError(QString::fromLocal8Bit(e.what()));
    }
}

HostSession::Next HostSession::logOn()
{
    show(kCrLf + QStringLiteral(" ================ ZELT EDI ELECTRONIC DATA SYSTEM ==================") + kCrLf + kCrLf);
    show(QStringLiteral("Logging on... "));
    const QString account = settings_.Account();
    if (!WaitForPrompt(QStringLiteral("Logon ID"), 12)) return Next::Closing;
    sendLine(account);
    if (!WaitForPrompt(QStringLiteral("What is your password"), 8)) return Next::Closing;
    sendLine(makePassword_(account));
    show(QStringLiteral("\t\t\t") + kDone + kCrLf + kCrLf);
    if (!WaitForPrompt(QStringLiteral("Production or Test"), 8)) return Next::Closing;
    sendLine(settings_.Production() == QLatin1String("0") ? QStringLiteral("T") : QStringLiteral("P"));
    if (!WaitForPrompt(QStringLiteral("Submitter/Provider or Payer"), 8)) return Next::Closing;
    sendChoice(QStringLiteral("S"));
    return Next::Download;
}

HostSession::Next HostSession::upload()
{
    show(QStringLiteral("Preparing for file upload... "));
    if (!WaitForPrompt(QStringLiteral("Download or Upload"), 8)) return Next::Closing;
    sendChoice(QStringLiteral("U"));
    if (!WaitForPrompt(QStringLiteral("Select a file transfer protocol"), 8)) return Next::Closing;
    sendChoice(protocolLetter());
    if (!WaitForPrompt(QStringLiteral("upload now..."), 8)) return Next::Closing;
    show(QStringLiteral("\t") + kDone + kCrLf + kCrLf);
    show(QStringLiteral("Transmitting file... "));
    state_.UploadSucceeded = false;
    state_.UploadUnconfirmed = false;
    const TransferEnd end = transfer(true, QStringLiteral("Upload Successful"));
    if (end != TransferEnd::Confirmed) {
        // A file that went through without the host's word may be on the
        // host: it is kept, but nobody is told to send it again.
        state_.UploadUnconfirmed = end == TransferEnd::Unconfirmed;
        show(QStringLiteral("\t\t") + (state_.UploadUnconfirmed ? QStringLiteral("** NOT CONFIRMED **")
                                                                   : QStringLiteral("** FAILED **"))
             + kCrLf + kCrLf);
        state_.UploadSucceeded = false;
        return Next::Closing;
    }
    state_.UploadSucceeded = true;
    // Before anything else: the batch is on the host and must never go again.
    if (const auto unrecorded = recordConfirmedBatch(state_, settings_))
        show(kCrLf + QStringLiteral("The sent batch could not be recorded: ") + platform::describe(*unrecorded) + kCrLf);
    show(QStringLiteral("\t\t") + kDone + kCrLf + kCrLf);
    if (!WaitForPrompt(QStringLiteral("to continue"), 8)) return Next::Closing;
    line_.send(platform::toAnsi(kCrLf));
    return Next::Download;
}

// Runs one transfer; it is confirmed when its status ended 0 and the host
// then said `successPrompt`.
HostSession::TransferEnd HostSession::transfer(bool upload, const QString& successPrompt)
{
    line_.pause(1.0);
    line_.resetTransferCounters();
    if (upload)
        line_.UploadFile();
    else
        line_.DownloadFile();
    line_.waitTransferDone();
    const int status = line_.transferStatus();
    if (WaitForPrompt(successPrompt, 8)) return status == 0 ? TransferEnd::Confirmed : TransferEnd::Failed;
    if (status != 0) return TransferEnd::Failed;
    // The transfer ended well. The host's answer is missing when the line
    // went before it came, or when it came damaged; a host that answered
    // something else refused the file.
    const bool lineGone = lastWaitCode_ == kWaitCarrierLost || lastWaitCode_ == kWaitPortClosed;
    return lineGone || holdsDamaged(missedText_, platform::toAnsi(successPrompt)) ? TransferEnd::Unconfirmed
                                                                                : TransferEnd::Failed;
}

HostSession::Next HostSession::download()
{
    const bool fetchOnly = state_.SessionMode == QLatin1String("GET");
    show(QStringLiteral("Preparing for file download... "));
    if (!WaitForPrompt(QStringLiteral("Download or Upload"), 8)) return Next::Closing;
    sendChoice(QStringLiteral("D"));
    if (!WaitForPrompt(QStringLiteral("Select a file transfer protocol"), 2)) {
        // No reports waiting.
        show(QStringLiteral("\t")
             + (fetchOnly ? QStringLiteral("[There are no files to download at this time]") : kDone) + kCrLf + kCrLf);
        line_.resetTransferCounters();
        line_.send(platform::toAnsi(kCrLf));
        line_.pause(1.0);
        return Next::LogOff;
    }
    sendChoice(protocolLetter());
    if (!WaitForPrompt(QStringLiteral("download now..."), 8)) return Next::Closing;
    show(QStringLiteral("\t") + kDone + kCrLf + kCrLf);
    show(QStringLiteral("Receiving reports... "));
    if (transfer(false, QStringLiteral("Download Successful")) == TransferEnd::Confirmed) {
        show(QStringLiteral("\t\t") + kDone + kCrLf + kCrLf);
        state_.DownloadSucceeded = true;
    } else {
        state_.DownloadSucceeded = false;
        show(QStringLiteral("\t\t** FAILED ** (they will download next time)") + kCrLf + kCrLf);
        line_.pause(2.0);
    }
    if (!WaitForPrompt(QStringLiteral("to continue"), 8)) return Next::Closing;
    line_.send(platform::toAnsi(kCrLf));
    return Next::LogOff;
}

void HostSession::logOff()
{
    show(QStringLiteral("Logging off... "));
    if (!WaitForPrompt(QStringLiteral("Download or Upload"), 8)) return;
    sendChoice(QStringLiteral("G"));
    show(QStringLiteral("\t\t\t") + kDone + kCrLf + kCrLf);
    logoffDone_ = true;
}

void HostSession::closingSteps()
{
    line_.setStatus(QStringLiteral("Session Complete"));
    state_.InSession = false;
    showBanner();
    // A session that ends without logging off must not leave the line
    // off-hook, whatever went wrong.
    if (!logoffDone_) line_.DoHangup();
}

void HostSession::showBanner()
{
    if (state_.SessionMode == QLatin1String("GET")) {
        line_.display(kCrLf + blanks(23)
                      + (state_.DownloadSucceeded ? QStringLiteral("======= SESSION SUCCESSFUL =======")
                                                  : QStringLiteral("======= SESSION COMPLETE ======="))
                      + kCrLf);
        return;
    }
    if (state_.UploadSucceeded) {
        line_.display(kCrLf + blanks(20) + QStringLiteral("======= TRANSMISSION SUCCESSFUL =======") + kCrLf);
        return;
    }
    for (int i = 0; i < 5; ++i) line_.beep();
    if (state_.UploadUnconfirmed) {
        showUnconfirmedUpload();
        return;
    }
    show(kCrLf + kCrLf
         + QStringLiteral("   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!") + kCrLf + kCrLf
         + blanks(25) + QStringLiteral("===  PLEASE TRY AGAIN.  ==="));
}

// Shown whatever the debug switch says: the user must not take it for a
// failure and send the batch twice.
void HostSession::showUnconfirmedUpload()
{
    line_.display(kCrLf + kCrLf
                  + QStringLiteral("   !!!!! The file reached the host, but its confirmation did not arrive. !!!!!")
                  + kCrLf + kCrLf
                  + QStringLiteral("   Check the clearinghouse's report or web site before sending it again."));
    line_.setStatus(unconfirmedUploadStatus(settings_.Name()));
}

} // namespace zeltwin
