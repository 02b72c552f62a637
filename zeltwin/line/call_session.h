#pragma once
// The call and its transfers as the main window carries them: the
// telephony control's call-state events, the serial control's transfer
// events, the upload and download starters, hang-up, and the line the host
// session talks through. The window owns one, forwards its events to it,
// and shows what the call reports through CallWindow.

#include "platform/clock.h"
#include "platform/prompter.h"
#include "zeltwin/line/host_session.h"

#include <QRect>
#include <QString>
#include <functional>

class CService;
struct ProgramState;

namespace zeltwin {

class SerialTerminal;

// The telephony control as the window uses it: whether a call exists,
// dropping it, and the names of the current device and dialling location.
class TelephonyLink {
public:
    virtual ~TelephonyLink() = default;
    virtual bool hasCall() const = 0;
    virtual void dropCall() = 0;
    virtual QString currentDevice() const = 0;
    virtual QString currentLocation() const = 0;
};

// The serial wait loop as the host session uses it on the window's
// terminal control: the wait for a text (answering its result code) and
// the wait for the end of a transfer.
struct SerialWaits {
    // Answers the wait's result code and what it received (all of it when
    // the wait failed).
    std::function<WaitOutcome(zeltwin::SerialTerminal&, const QStringList& targets, int timeoutSeconds)> waitForFirst;
    std::function<void(zeltwin::SerialTerminal&)> waitTransferDone;
};

// TAPI call states and disconnect modes the window acts on.
namespace tapi {
inline constexpr int kIdle = 1, kOffering = 2, kAccepted = 4, kDialtone = 8, kDialing = 16, kRingback = 32,
                     kBusy = 64, kSpecialInfo = 128, kConnected = 256, kProceeding = 512, kOnHold = 1024,
                     kConferenced = 2048, kOnHoldPendConf = 4096, kOnHoldPendTransfer = 8192,
                     kDisconnected = 16384, kUnknown = 32768;
inline constexpr int kDisconnectBusy = 32, kDisconnectNoAnswer = 64, kDisconnectNoDialtone = 4096;
} // namespace tapi

// Key-and-menu states around a call.
enum class CallKeys { Idle, Calling, Connected };

// What a call shows in the window around it.
class CallWindow {
public:
    virtual ~CallWindow() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setKeys(CallKeys keys) = 0;
    // The host was busy: only Done stays, until the redial.
    virtual void setBusyKeys() = 0;
    // The call could not be placed: the send keys come back.
    virtual void setKeysAfterFailedCall() = 0;
    virtual void setLocation(const QString& name) = 0;
    virtual void showPreparePicture() = 0;
    virtual bool isMinimized() const = 0;
    // The window's frame and the top of its terminal area, on the screen
    // (the transfer window opens over the terminal, never over the toolbar).
    virtual QRect frame() const = 0;
    virtual int terminalTop() const = 0;
};

class CallSession final : private SessionLine {
public:
    CallSession(CallWindow& window, SerialTerminal& terminal, ProgramState& state, const CService& settings,
                platform::Prompter& prompter, platform::Clock& clock);

    // The telephony control and the serial wait loop, attached by the
    // program (tests attach their own); without them there is no call.
    void setTelephony(TelephonyLink* telephony) { telephony_ = telephony; }
    TelephonyLink* telephony() const { return telephony_; }
    void setSerialWaits(SerialWaits waits) { waits_ = std::move(waits); }
    void setPasswordMaker(PasswordMaker maker) { makePassword_ = std::move(maker); }

    // The send procedure's outstanding placement request.
    void setCallRequest(quint32 requestId) { callRequest_ = requestId | 0x80000000u; }
    // What the send prepared for the call being placed: what its host
    // session uploads. A new call has no outcome yet, and its placement
    // failure has not been handled.
    void setBatch(PreparedBatch batch)
    {
        batch_ = std::move(batch);
        outcome_ = {};
        callFailHandled_ = false;
    }
    // How the last call and its host session ended.
    const SessionOutcome& outcome() const { return outcome_; }

    // Events of the telephony control.
    void callState(int callState, int disconnectMode);
    void callFailed(qint32 requestId, qint32 result);
    void locationChange();
    // Event of the serial control.
    void commEvent();

    // Starts sending the batch's upload file (a path, or a folder and
    // names separated by NUL characters) / receiving the host's reports.
    void UploadFile() override;
    void DownloadFile() override;
    // Drops the call (when there is one) and puts the keys and menus back
    // to rest.
    void DoHangup() override;

private:
    QString unableToConnectText() const;
    void placeTransferWindow();
    int transferProtocol() const;

    // The host session's view of the line (SessionLine).
    WaitOutcome waitForFirst(const QStringList& targets, int timeoutSeconds) override;
    void pause(double seconds) override;
    void waitTransferDone() override;
    int transferStatus() override;
    void resetTransferCounters() override;
    bool lastDataSent() override;
    QByteArray heardSinceTransfer() override;
    double secondsNow() override;
    void send(const QByteArray& bytes) override;
    void display(const QString& text) override;
    void setStatus(const QString& text) override;
    void beep() override;
    void reportError(const QString& description) override;

    CallWindow& window_;
    SerialTerminal& terminal_;
    ProgramState& state_;
    PreparedBatch batch_;
    SessionOutcome outcome_;
    bool callFailHandled_ = false;  // the placement failure already hung up once
    const CService& settings_;
    platform::Prompter& prompter_;
    platform::Clock& clock_;
    TelephonyLink* telephony_ = nullptr;
    SerialWaits waits_;
    PasswordMaker makePassword_;
    quint32 callRequest_ = 0;
    int callOutcome_ = 0;       // 1 connected, 2 disconnect handled
    int transferDirection_ = 0; // 1 receiving, 2 sending
    int filesTransferred_ = 0;
};

} // namespace zeltwin
