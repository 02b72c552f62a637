/*
 * Drives a dial-up call for the window. Telephony call-state events update the status line, the
 * window's keys and state_.InSession, and the connected event runs a HostSession. That session
 * then talks to the host through this class's methods at the end of the file (send, waitForFirst,
 * transfer status, pause). callOutcome_ ties the events together: it becomes 1 on connecting and 2
 * after a busy line or other disconnect, and the idle event after a 2 leaves the status as it is.
 * File transfers go through the serial terminal, with transferDirection_ (1 receiving, 2 sending)
 * and filesTransferred_ kept across its events and cleared when a transfer ends or fails.
 */
#include "call_session.h"

#include "platform/program_folder.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/shell/form_layout.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <QApplication>
#include <QFileInfo>

namespace zeltwin {
namespace {

// Override cursors stack, so each one is restored until none remains.
void restoreDefaultPointer()
{
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

} // namespace

CallSession::CallSession(CallWindow& window, SerialTerminal& terminal, ProgramState& state,
                         const CService& settings, platform::Prompter& prompter, platform::Clock& clock)
    : window_(window), terminal_(terminal), state_(state), settings_(settings), prompter_(prompter), clock_(clock)
{
}

// ---------------------------------------------------------------- hang-up

void CallSession::DoHangup()
{
    pause(1.0);
    bool droppedBeforeConnecting = false;
    if (telephony_ && telephony_->hasCall()) {
        setStatus(QStringLiteral("Hanging up..."));
        // Any outcome other than 1 (connected) means the call was dropped before connecting.
        droppedBeforeConnecting = callOutcome_ != 1;
        if (telephony_->hasCall()) telephony_->dropCall();
    }
    // A call dropped while it was still being placed had no session.
    setStatus(droppedBeforeConnecting ? unableToConnectText() : QStringLiteral("Session Complete"));
    // No call event may follow (there may have been no call): rest state.
    window_.setKeys(CallKeys::Idle);
    // Cleared here as well, because no idle event may follow to clear it.
    state_.InSession = false;
    if (settings_.RepFormat() == QLatin1String("DXIMAGE")) window_.showPreparePicture();
}

// ------------------------------------------------------ telephony events

QString CallSession::unableToConnectText() const
{
    return QStringLiteral("Unable to connect to ") + settings_.Name();
}

void CallSession::callState(int callState, int disconnectMode)
{
    const QString name = settings_.Name();
    switch (callState) {
    case tapi::kIdle:
        restoreDefaultPointer();
        // A disconnect or busy event already set the status and keys. This idle event only resets
        // the outcome, so that status stays.
        if (callOutcome_ == 2) {
            callOutcome_ = 0;
            return;
        }
        // Reached when no disconnect event came first: outcome 1 reports completion, and anything
        // else reports a failure to connect.
        setStatus(callOutcome_ == 1 ? QStringLiteral("Session Complete") : unableToConnectText());
        callOutcome_ = 0;
        window_.setKeys(CallKeys::Idle);
        state_.InSession = false;
        return;
    // These states only clear InSession; the status and keys stay as they were.
    case tapi::kOffering: case tapi::kAccepted: case tapi::kRingback: case tapi::kSpecialInfo:
    case tapi::kOnHold: case tapi::kConferenced: case tapi::kOnHoldPendConf: case tapi::kOnHoldPendTransfer:
    case tapi::kUnknown:
        state_.InSession = false;
        return;
    case tapi::kDialtone:
        setStatus(QStringLiteral("Dialtone detected"));
        window_.setKeys(CallKeys::Calling);
        return;
    case tapi::kDialing:
        setStatus(QStringLiteral("Dialing..."));
        window_.setKeys(CallKeys::Calling);
        return;
    case tapi::kConnected:
        restoreDefaultPointer();
        setStatus(QStringLiteral("Connected to ") + name);
        callOutcome_ = 1;
        window_.setKeys(CallKeys::Connected);
        // The host session runs to its end inside this event, and its result replaces outcome_.
        outcome_ = HostSession(*this, state_, batch_, settings_, makePassword_).RunHostSession();
        return;
    case tapi::kDisconnected:
        if (disconnectMode == tapi::kDisconnectBusy) {
            setStatus(name + QStringLiteral(" is busy"));
            outcome_.lineBusy = true;
            window_.setBusyKeys();
            // Set to 2 so the idle event that follows keeps the busy status and busy keys.
            callOutcome_ = 2;
            state_.InSession = false;
            return;
        }
        if (disconnectMode == tapi::kDisconnectNoDialtone)
            setStatus(QStringLiteral("No dialtone"));
        else if (disconnectMode == tapi::kDisconnectNoAnswer)
            setStatus(QStringLiteral("No answer"));
        else if (callOutcome_ == 1)
            setStatus(QStringLiteral("Session Complete"));
        else // refused, or the line lost, before the call connected
            setStatus(unableToConnectText());
        // Set to 2 so the following idle event does not overwrite this status.
        callOutcome_ = 2;
        window_.setKeys(CallKeys::Idle);
        state_.InSession = false;
        return;
    default:
        return;
    }
}

void CallSession::callFailed(qint32, qint32 result)
{
    // Acts only while the high bit of callRequest_ is set. Clearing that bit makes any repeated
    // report return here.
    if (!(callRequest_ & 0x80000000u)) return;
    callRequest_ &= 0x7fffffffu;
    // A zero result leaves everything as it is.
    if (result == 0) return;
    setStatus(QStringLiteral("Unable to place call"));
    restoreDefaultPointer();
    state_.InSession = false;
    window_.setKeysAfterFailedCall();
    // callFailHandled_ limits this hang-up to once, and only while the port is open.
    if (terminal_.portOpen() && !callFailHandled_) {
        DoHangup();
        callFailHandled_ = true;
    }
}

// With no telephony object, the window gets an empty location.
void CallSession::locationChange() { window_.setLocation(telephony_ ? telephony_->currentLocation() : QString()); }

// ------------------------------------------------------------- transfers

int CallSession::transferProtocol() const
{
    // Kermit only when the setting says exactly KERMIT; any other value means ZModem.
    return settings_.Protocol() == QLatin1String("KERMIT") ? SerialTerminal::kProtocolKermit
                                                           : SerialTerminal::kProtocolZModem;
}

void CallSession::placeTransferWindow()
{
    using layout::pixelsToTwips;
    // Centres the transfer window horizontally on the main window, then shifts it 500 twips right
    // and places it 500 twips below the terminal's top. Window pixels are converted to twips
    // first.
    const QRect main = window_.frame();
    const int mainLeft = pixelsToTwips(main.left());
    const int mainWidth = pixelsToTwips(main.width());
    terminal_.setTransferWindowLeft(mainLeft + mainWidth / 2 - terminal_.transferWindowWidth() / 2 + 500);
    terminal_.setTransferWindowTop(pixelsToTwips(window_.terminalTop()) + 500);
}

void CallSession::UploadFile()
{
    // The spec is either one path, or a folder followed by NUL-separated file names.
    // SkipEmptyParts drops empty names, such as after a trailing NUL.
    const QString spec = batch_.uploadFileSpec;
    if (spec.isEmpty()) return;
    placeTransferWindow();
    transferDirection_ = 2;
    setStatus(QStringLiteral("Sending files to ") + settings_.Name());
    terminal_.setTransferProtocol(transferProtocol());
    terminal_.setTransferWindowMode(1);
    const qsizetype nul = spec.indexOf(QChar(0));
    if (nul < 0) {
        terminal_.setSendFile(spec);
        return;
    }
    // A folder, then the names of the files in it.
    const QString folder = spec.left(nul);
    for (const QString& name : spec.mid(nul + 1).split(QChar(0), Qt::SkipEmptyParts))
        terminal_.setSendFile(platform::joinPath(folder, name));
}

void CallSession::DownloadFile()
{
    // A download path of "." means no download is made.
    if (settings_.DownloadPath() == QLatin1String(".")) return;
    placeTransferWindow();
    transferDirection_ = 1;
    setStatus(QStringLiteral("Receiving files from ") + settings_.Name());
    terminal_.setTransferProtocol(transferProtocol());
    terminal_.setTransferWindowMode(1);
    terminal_.setFileBytes(0);
    terminal_.setReceiveFile(QString());
}

void CallSession::commEvent()
{
    const QString name = settings_.Name();
    if (terminal_.eventCode() == SerialTerminal::kEventRemoteTransfer) {
        // When the window is minimized, transfer window mode 0 is used; otherwise mode 2, with the
        // window placed.
        if (window_.isMinimized()) {
            terminal_.setTransferWindowMode(0);
        } else {
            terminal_.setTransferWindowMode(2);
            placeTransferWindow();
        }
        terminal_.setTransferProtocol(transferProtocol());
        transferDirection_ = 1;
        terminal_.setFileBytes(0);
        terminal_.setReceiveFile(QString());
        setStatus(QStringLiteral("Receiving files from ") + name);
        return;
    }
    if (terminal_.eventCode() != SerialTerminal::kEventTransfer) return;
    switch (terminal_.transferStatus()) {
    case SerialTerminal::kStatusReceivingFile:
        // Received names are redirected only while this side is receiving.
        if (transferDirection_ == 1) {
            terminal_.setFileBytes(0);
            // Every received file lands in the download folder.
            const QString received = QFileInfo(terminal_.receivedFileName()).fileName();
            // The path is joined by plain concatenation, so DownloadPath must end in a separator,
            // e.g. "in/" plus "a.txt" gives "in/a.txt".
            terminal_.setReceivedFileName(settings_.DownloadPath() + received);
        }
        return;
    case SerialTerminal::kStatusFileDone:
        ++filesTransferred_;
        return;
    case SerialTerminal::kStatusDone:
        // Reports the count in the direction's wording, then clears both counters for the next
        // transfer.
        if (transferDirection_ == 1)
            setStatus(QStringLiteral("Received ") + QString::number(filesTransferred_) + QStringLiteral(" file(s) from ") + name);
        else
            setStatus(QStringLiteral("Sent ") + QString::number(filesTransferred_) + QStringLiteral(" file to ") + name);
        filesTransferred_ = 0;
        transferDirection_ = 0;
        return;
    case SerialTerminal::kStatusFailed:
        setStatus(QStringLiteral("File transfer failed"));
        filesTransferred_ = 0;
        transferDirection_ = 0;
        return;
    default:
        return;
    }
}

// ------------------------------------------- the host session's view (SessionLine)

WaitOutcome CallSession::waitForFirst(const QStringList& targets, int timeoutSeconds)
{
    // Without the wait loop there is no usable port.
    if (!waits_.waitForFirst) return {kWaitNoPort, {}};
    // Without a wait loop, returns kWaitNoPort with an empty result, without waiting.
    return waits_.waitForFirst(terminal_, targets, timeoutSeconds);
}

void CallSession::pause(double seconds) { platform::pauseFor(clock_, seconds); }

void CallSession::waitTransferDone()
{
    // Returns at once when no wait loop is set.
    if (waits_.waitTransferDone) waits_.waitTransferDone(terminal_);
}

int CallSession::transferStatus() { return terminal_.transferStatus(); }

void CallSession::resetTransferCounters()
{
    terminal_.setTransferBytes(0);
    terminal_.setFileBytes(0);
}

bool CallSession::lastDataSent() { return terminal_.lastDataSent(); }

QByteArray CallSession::heardSinceTransfer() { return terminal_.heardSinceTransfer(); }

// Converts the clock's monotonic milliseconds to seconds, e.g. 2500 ms gives 2.5.
double CallSession::secondsNow() { return clock_.monotonicMilliseconds() / 1000.0; }

void CallSession::send(const QByteArray& bytes) { terminal_.output(bytes); }

void CallSession::display(const QString& text) { terminal_.disp(text); }

void CallSession::setStatus(const QString& text) { window_.setStatus(text); }

void CallSession::beep() { QApplication::beep(); }

void CallSession::reportError(const QString& description)
{
    prompter_.message(description, platform::Buttons::Ok, platform::Icon::Exclamation,
                      QString::fromLatin1(kProgramTitle));
}

} // namespace zeltwin
