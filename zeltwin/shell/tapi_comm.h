#pragma once
// TapiComm, the program's one main window. It owns the settings of the
// running session, carries the terminal, the toolbar, the menus and the
// status bar through which every part of the program reports, starts up
// with Display and asks its closing questions when it closes.
//
// Menu items that share a name in the old program are told apart by an
// index; here each is one object named name_index (mnuTools_0 ... mnuTools_8,
// mnuSetup_0 ... mnuSetup_7, mnuReprint_0, mnuReprint_1). The registry
// tool's item mnuRegEdit is hidden and disabled; nothing enables it. Toolbar buttons
// are named by their keys (SendClaims, SendStatements, Hangup, Done), and
// the status-bar panels by theirs (Status, Device, Location).

#include "platform/clock.h"
#include "zeltwin/send/host_session.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"

#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <functional>
#include <memory>

class CService;
struct ProgramState;
class QAction;
class QTimer;

namespace zeltwin {
class SerialTerminal;
}

namespace Ui {
class TapiComm;
}

namespace zeltwin {

// What the window needs from the program around it; tests give fakes.
struct TapiCommContext {
    ProgramState& state;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::ProgramFolder programFolder;
    // Per-user settings store that keeps the window position.
    QSettings& positions;
    // The user's application-data folder (empty when unknown) and the
    // default printer, for the default settings.
    QString appDataFolder;
    QString printerName;
};

// The per-user settings of the running program (window position).
std::unique_ptr<QSettings> openPositionStore();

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
    std::function<WaitOutcome(zeltwin::SerialTerminal&, const QString& target, int timeoutSeconds)> waitForString;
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

class TapiComm : public QMainWindow, private SessionLine {
    Q_OBJECT
public:
    explicit TapiComm(TapiCommContext context, QWidget* parent = nullptr);
    ~TapiComm() override;

    // Start-up: folders, settings, defaults, terminal font, status bar,
    // layout, position, the one-second pause, and showing the window unless
    // the run is unattended.
    void Display();

    // The settings object of the running session: the same object for the
    // window's whole life, filled by Display.
    CService& service() { return *m_objService; }
    const QString& settingsFilePath() const { return settingsPath_; }

    // Status-bar panels by key: "Status", "Device", "Location". A panel
    // is never narrower than its text; the window widens when the panels
    // need more room than it has.
    void setPanelText(const QString& key, const QString& text);
    QString panelText(const QString& key) const;

    // Drops the call (when there is one) and puts the keys and menus back
    // to rest.
    void DoHangup() override;

    // Key-and-menu states around a call.
    enum class KeyState { Idle, Calling, Connected };
    void setKeyState(KeyState state);
    // While a send runs its keys stay locked: a call that ends (or is hung
    // up) before the send is over only takes the Hangup key and item away;
    // the send gives the keys back when it ends.
    void setSendRunning(bool running) { sendRunning_ = running; }

    // Gives a menu item or toolbar button its command. An item without a
    // command stays disabled whatever state the window is in.
    void setCommand(QAction* item, std::function<void()> command);
    bool hasCommand(const QAction* item) const;
    // The same for the Prepare Claims picture.
    void setPrepareCommand(std::function<void()> command);
    // Shows or hides the Prepare Claims picture with its caption box.
    void setPreparePicture(bool shown, const QString& caption);

    // The serial terminal control; the host dialogue is shown here.
    zeltwin::SerialTerminal& PDQComm1() const { return *terminal_; }

    // The telephony control and the serial wait loop, attached by the
    // program (tests attach their own); without them there is no call.
    void setTelephony(TelephonyLink* telephony) { telephony_ = telephony; }
    void setSerialWaits(SerialWaits waits) { waits_ = std::move(waits); }
    void setPasswordMaker(PasswordMaker maker) { makePassword_ = std::move(maker); }

    // The send procedure's outstanding placement request.
    void setCallRequest(quint32 requestId) { callRequest_ = requestId | 0x80000000u; }

    // Events of the telephony control.
    void PDQTapi1_CallState(int callState, int disconnectMode);
    void PDQTapi1_CallFailed(qint32 requestId, qint32 result);
    void PDQTapi1_LocationChange();
    // Event of the serial control.
    void PDQComm1_CommEvent();

    // Starts sending UploadFileSpec (a path, or a folder and names
    // separated by NUL characters) / receiving the host's reports.
    void UploadFile() override;
    void DownloadFile() override;

signals:
    // Every text put into a status-bar panel, even one replaced before the
    // screen is painted again.
    void panelTextChanged(const QString& key, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The closing questions; false to keep the window open.
    bool queryUnload();
    void formUnload();
    bool saveOnClose();

    void createFolders();
    void keepDamagedSettings();
    void loadSettings();
    void DoDefault();
    void warnOfUnstorableSettings();
    void setTerminalFont();
    void SizeForm();
    void restorePosition();
    void showPreparePicture();

    QAction* item(const char* name) const;
    void turn(QAction* item, bool on);
    void buildStatusBar();
    // Wide enough for every status text, whatever the panels' shares.
    void fitStatusPanel();
    void wireOwnCommands();
    void showAbout();
    void showContact();
    void confirmHangup();
    void setBusyState();
    QString unableToConnectText() const;
    void restoreDefaultPointer();
    void placeTransferWindow();
    int transferProtocol() const;
    void setTransferStatusText();

    // The host session's view of the window (SessionLine).
    WaitOutcome waitForString(const QString& target, int timeoutSeconds) override;
    void pause(double seconds) override;
    void waitTransferDone() override;
    int transferStatus() override;
    void resetTransferCounters() override;
    void send(const QByteArray& bytes) override;
    void display(const QString& text) override;
    void setStatus(const QString& text) override;
    void beep() override;
    void reportError(const QString& description) override;

    TapiCommContext ctx_;
    std::unique_ptr<Ui::TapiComm> ui_;
    std::unique_ptr<CService> m_objService;
    QString settingsPath_;
    zeltwin::SerialTerminal* terminal_ = nullptr;
    TelephonyLink* telephony_ = nullptr;
    SerialWaits waits_;
    PasswordMaker makePassword_;
    quint32 callRequest_ = 0;
    bool sendRunning_ = false;
    int callOutcome_ = 0;        // 1 connected, 2 disconnect handled
    int transferDirection_ = 0;  // 1 receiving, 2 sending
    int filesTransferred_ = 0;
    QTimer* clockTimer_ = nullptr;
    QLabel* clockPanel_ = nullptr;
    int statusPanelFloor_ = 0;   // the widest of the status texts fitStatusPanel knows
};

} // namespace zeltwin
