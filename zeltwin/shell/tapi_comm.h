#pragma once
// TapiComm, the program's one main window. It owns the settings of the
// running session, carries the terminal, the toolbar, the menus and the
// status bar through which every part of the program reports, starts up
// with Display and asks its closing questions when it closes.
//
// Menu items that share a name in the old program are told apart by an
// index; here each is one object named name_index (mnuTools_0 ... mnuTools_8,
// mnuSetup_0 ... mnuSetup_7, mnuReprint_0, mnuReprint_1). Toolbar buttons
// are named by their keys (SendClaims, SendStatements, Hangup, Done), and
// the status-bar panels by theirs (Status, Device, Location).

#include "platform/clock.h"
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
class QPlainTextEdit;
class QTimer;

namespace Ui {
class TapiComm;
}

namespace zelt {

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

class TapiComm : public QMainWindow {
    Q_OBJECT
public:
    explicit TapiComm(TapiCommContext context, QWidget* parent = nullptr);
    ~TapiComm() override;

    // Start-up: folders, settings, defaults, terminal font, status bar,
    // layout, position, the one-second pause, and showing the window unless
    // the run is unattended.
    void Display();

    // The settings object of the running session (valid after Display).
    CService& service() { return *m_objService; }
    const QString& settingsFilePath() const { return settingsPath_; }

    // Status-bar panels by key: "Status", "Device", "Location".
    void setPanelText(const QString& key, const QString& text);
    QString panelText(const QString& key) const;

    // Drops the call (when there is one) and puts the keys and menus back
    // to rest.
    void DoHangup();

    // Key-and-menu states around a call.
    enum class KeyState { Idle, Calling, Connected };
    void setKeyState(KeyState state);

    // Gives a menu item or toolbar button its command. An item without a
    // command stays disabled whatever state the window is in.
    void setCommand(QAction* item, std::function<void()> command);
    bool hasCommand(const QAction* item) const;
    // The same for the Prepare Claims picture.
    void setPrepareCommand(std::function<void()> command);

    // The terminal display; the host dialogue is written here.
    QWidget* terminal() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The closing questions; false to keep the window open.
    bool queryUnload();
    void formUnload();
    bool saveOnClose();

    void createFolders();
    void loadSettings();
    void DoDefault();
    void setTerminalFont();
    void SizeForm();
    void restorePosition();
    void showPreparePicture();

    QAction* item(const char* name) const;
    void turn(QAction* item, bool on);
    void buildStatusBar();
    void wireOwnCommands();
    void showAbout();
    void showContact();

    TapiCommContext ctx_;
    std::unique_ptr<Ui::TapiComm> ui_;
    std::unique_ptr<CService> m_objService;
    QString settingsPath_;
    QPlainTextEdit* terminal_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QLabel* clockPanel_ = nullptr;
};

} // namespace zelt
