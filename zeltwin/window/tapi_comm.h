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
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "zeltwin/line/call_session.h"
#include "zeltwin/shell/settings_file.h"

#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <functional>
#include <memory>
#include <optional>

class CService;
struct ProgramState;
class QAction;
class QTimer;

namespace zeltwin {
class StatusPanel;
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

class TapiComm : public QMainWindow, private CallWindow {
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
    // widens the window for its text up to its share of the screen; a text
    // longer than that is cut in the middle, whole in the panel's tooltip.
    void setPanelText(const QString& key, const QString& text);
    QString panelText(const QString& key) const;

    // Once a send is over: a session that ended without its upload (failed,
    // or hung up) says so in the status bar instead of "Session Complete".
    void keepUnsentBatchStatus(const SessionOutcome& outcome);

    // Drops the call (when there is one) and puts the keys and menus back
    // to rest.
    void DoHangup() { call_->DoHangup(); }

    // Key-and-menu states around a call.
    using KeyState = CallKeys;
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
    void setTelephony(TelephonyLink* telephony) { call_->setTelephony(telephony); }
    void setSerialWaits(SerialWaits waits) { call_->setSerialWaits(std::move(waits)); }
    void setPasswordMaker(PasswordMaker maker) { call_->setPasswordMaker(std::move(maker)); }

    // The send procedure's outstanding placement request.
    void setCallRequest(quint32 requestId) { call_->setCallRequest(requestId); }
    // What the call being placed uploads.
    void setCallBatch(PreparedBatch batch) { call_->setBatch(std::move(batch)); }
    // How the last call and its host session ended.
    const SessionOutcome& callOutcome() const { return call_->outcome(); }

    // Events of the telephony control, carried by the call.
    void PDQTapi1_CallState(int callState, int disconnectMode) { call_->callState(callState, disconnectMode); }
    void PDQTapi1_CallFailed(qint32 requestId, qint32 result) { call_->callFailed(requestId, result); }
    void PDQTapi1_LocationChange() { call_->locationChange(); }
    // Event of the serial control.
    void PDQComm1_CommEvent() { call_->commEvent(); }

    // Starts sending the call's upload file (a path, or a folder and names
    // separated by NUL characters) / receiving the host's reports.
    void UploadFile() { call_->UploadFile(); }
    void DownloadFile() { call_->DownloadFile(); }

signals:
    // Every text put into a status-bar panel, even one replaced before the
    // screen is painted again.
    void panelTextChanged(const QString& key, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The closing questions; false to keep the window open.
    bool queryUnload();
    void formUnload();
    SettingsFileContext settingsFileContext() const;

    void createFolders();
    void setTerminalFont();
    void SizeForm();
    void restorePosition();
    void placeFrameAt(QPoint topLeft);
    void settlePlacement();
    void showPreparePicture() override;

    QAction* item(const char* name) const;
    void turn(QAction* item, bool on);
    void buildStatusBar();
    // Wide enough for every status text, whatever the panels' shares.
    void fitStatusPanel();
    StatusPanel* panel(const QString& key) const;
    int panelCeiling(const QString& key) const;
    void keepWholeOnScreen();
    void wireOwnCommands();
    void showAbout();
    void showContact();
    void confirmHangup();

    // The call's view of the window (CallWindow).
    void setStatus(const QString& text) override;
    void setKeys(CallKeys keys) override { setKeyState(keys); }
    void setBusyKeys() override;
    void setKeysAfterFailedCall() override;
    void setLocation(const QString& name) override;
    bool isMinimized() const override;
    QRect frame() const override { return frameGeometry(); }
    int terminalTop() const override;

    TapiCommContext ctx_;
    std::unique_ptr<Ui::TapiComm> ui_;
    std::unique_ptr<CService> m_objService;
    QString settingsPath_;
    zeltwin::SerialTerminal* terminal_ = nullptr;
    std::unique_ptr<CallSession> call_;
    bool sendRunning_ = false;
    QTimer* clockTimer_ = nullptr;
    QLabel* clockPanel_ = nullptr;
    int statusPanelFloor_ = 0;   // the widest of the status texts fitStatusPanel knows
    // Where the frame's corner was put before the frame was known.
    std::optional<QPoint> askedFramePosition_;
};

} // namespace zeltwin
