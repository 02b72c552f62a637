/*
 * Drives the host's logon menu over the session line. It runs logOn, then upload unless
 * SessionMode is "GET", then download and logOff. Each step answers which step comes next, so a
 * failed prompt jumps straight to closingSteps. Every prompt goes through WaitForPrompt, which
 * retries a timed-out wait once and hangs up on any other failure. UploadSucceeded and
 * DownloadSucceeded in the shared ProgramState record the transfers. closingSteps reads them for
 * the closing banner and hangs up when logoff was not reached.
 */
#include "host_session.h"

#include "platform/ansi_text.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"

#include <exception>

namespace zeltwin {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDone = QStringLiteral("[DONE]");

QString blanks(int count) { return QString(count, QLatin1Char(' ')); }

} // namespace

HostSession::HostSession(SessionLine& line, ProgramState& state, const CService& settings,
                         PasswordMaker makePassword)
    : line_(line), state_(state), settings_(settings), makePassword_(std::move(makePassword))
{
}

// Each prompt gets two chances when the wait times out. A second timeout returns false without
// hanging up, and closingSteps hangs up later because logoff was not done.
bool HostSession::WaitForPrompt(const QString& prompt, int timeoutSeconds)
{
    bool retry = true;
    for (;;) {
        const int code = line_.waitForString(prompt, timeoutSeconds);
        if (code == kWaitFound) return true;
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
        // Carrier loss and any code other than found or timed out end the call here at once.
        if (code == kWaitCarrierLost && state_.DebugMode) line_.display(QStringLiteral("Carrier lost.") + kCrLf);
        line_.DoHangup();
        return false;
    }
}

void HostSession::show(const QString& text)
{
    // Progress text is left out in debug mode.
    if (!state_.DebugMode) line_.display(text);
}

void HostSession::sendLine(const QString& text) { line_.send(platform::toAnsi(text + kCrLf)); }

// A menu choice ends with a lone CR, not the CR LF that sendLine adds.
void HostSession::sendChoice(const QString& letter) { line_.send(platform::toAnsi(letter + QLatin1Char('\r'))); }

QString HostSession::protocolLetter() const
{
    return settings_.Protocol() == QLatin1String("KERMIT") ? QStringLiteral("K") : QStringLiteral("Z");
}

void HostSession::RunHostSession()
{
    try {
        // This is reset on each run, so a logoff from an earlier session cannot stop the hang-up
        // in closingSteps.
        logoffDone_ = false;
        if (state_.SessionMode.isEmpty()) state_.SessionMode = QStringLiteral("SEND");
        Next next = logOn();
        // Here Next::Download only means the logon got through; a "GET" session skips the upload
        // and goes straight to the download menu.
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
    // The password is made from the account name by the makePassword function the session was
    // given.
    sendLine(makePassword_(account));
    show(QStringLiteral("\t\t\t") + kDone + kCrLf + kCrLf);
    if (!WaitForPrompt(QStringLiteral("Production or Test"), 8)) return Next::Closing;
    // A Production setting of "0" answers Test; any other value, empty included, answers
    // Production.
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
    // Clearing this before the transfer means a true value left from an earlier upload cannot
    // survive a failed one.
    state_.UploadSucceeded = false;
    if (!transfer(true, QStringLiteral("Upload Successful"))) {
        show(QStringLiteral("\t\t** FAILED **") + kCrLf + kCrLf);
        state_.UploadSucceeded = false;
        return Next::Closing;
    }
    state_.UploadSucceeded = true;
    show(QStringLiteral("\t\t") + kDone + kCrLf + kCrLf);
    if (!WaitForPrompt(QStringLiteral("to continue"), 8)) return Next::Closing;
    line_.send(platform::toAnsi(kCrLf));
    return Next::Download;
}

// Runs one transfer: true when its status ended 0 and the host then
// confirmed it with `successPrompt`.
bool HostSession::transfer(bool upload, const QString& successPrompt)
{
    line_.pause(1.0);
    line_.resetTransferCounters();
    if (upload)
        line_.UploadFile();
    else
        line_.DownloadFile();
    line_.waitTransferDone();
    const int status = line_.transferStatus();
    const bool confirmed = WaitForPrompt(successPrompt, 8);
    // Both the status and the prompt must pass, and the prompt is awaited even after a non-zero
    // status.
    return status == 0 && confirmed;
}

HostSession::Next HostSession::download()
{
    const bool fetchOnly = state_.SessionMode == QLatin1String("GET");
    show(QStringLiteral("Preparing for file download... "));
    if (!WaitForPrompt(QStringLiteral("Download or Upload"), 8)) return Next::Closing;
    sendChoice(QStringLiteral("D"));
    // With only two seconds per try, and one retry, a host with no reports is recognised within
    // about four seconds by the missing protocol menu.
    if (!WaitForPrompt(QStringLiteral("Select a file transfer protocol"), 2)) {
        // No reports waiting.
        show(QStringLiteral("\t")
             + (fetchOnly ? QStringLiteral("[There are no files to download at this time]") : kDone) + kCrLf + kCrLf);
        line_.resetTransferCounters();
        line_.send(platform::toAnsi(kCrLf));
        line_.pause(1.0);
        // This path logs off straight away and leaves DownloadSucceeded at its earlier value.
        return Next::LogOff;
    }
    sendChoice(protocolLetter());
    if (!WaitForPrompt(QStringLiteral("download now..."), 8)) return Next::Closing;
    show(QStringLiteral("\t") + kDone + kCrLf + kCrLf);
    show(QStringLiteral("Receiving reports... "));
    if (transfer(false, QStringLiteral("Download Successful"))) {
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
    // "G" leaves the menu, and nothing confirms it before logoff counts as done.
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
    // "GET" sessions report on the download. Other sessions report on the upload, and beep five
    // times and show the error only when the upload failed.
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
    // This goes through show(), so in debug mode only the beeps mark the failure.
    show(kCrLf + kCrLf
         + QStringLiteral("   !!!!!!!!!!!!!!!!!!! ERROR: Claims not transmitted. !!!!!!!!!!!!!!!!!!!!!!") + kCrLf + kCrLf
         + blanks(25) + QStringLiteral("===  PLEASE TRY AGAIN.  ==="));
}

} // namespace zeltwin
