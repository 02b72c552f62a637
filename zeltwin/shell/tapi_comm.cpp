/*
 * Serves as the program's main window: it builds a serial terminal, a status bar with a ticking
 * clock and a menu and toolbar whose items come alive only once a command is attached to them.
 * Display loads the settings, sizes the terminal font and the window, restores its position and
 * shows it unless the run is unattended. Telephony call-state and call-failure events and the
 * terminal's transfer events drive the Status panel, the key state and the InSession and LineBusy
 * flags in the shared state; on connecting, a host session runs with this window as its line.
 * callOutcome_ (0 none yet, 1 connected, 2 disconnect already reported) and transferDirection_ (1
 * receiving, 2 sending) carry each call's and each transfer's progress between events. Closing may
 * ask to cancel a session, hangs up, may save changed settings and then stores the window's
 * position in twips.
 */
#include "tapi_comm.h"

#include "artwork.h"
#include "default_settings.h"
#include "form_layout.h"
#include "info_boxes.h"
#include "platform/basic_runtime.h"
#include "platform/whole_file.h"
#include "product_info.h"
#include "ui_tapi_comm.h"
#include "unstorable_settings.h"
#include "zeltwin/send/serial_terminal.h"
#include "zeltwin/send/terminal_screen.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace zeltwin {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Group in the position store that holds Top and Left, both kept as text in twips.
const char* const kPositionSection = "MainForm";
// Dynamic property that setCommand puts on an action; turn enables only actions that carry it, so
// an item with no command stays disabled whatever the key state asks for.
const char* const kWiredProperty = "zeltHasCommand";

QString programTitle() { return QString::fromLatin1(kProgramTitle); }

// Only these two report formats show the prepare picture; the comparison is exact, so "dximage"
// hides it.
bool isClaimSelectionFormat(const QString& format)
{
    return format == QLatin1String("QDIMAGE") || format == QLatin1String("DXIMAGE");
}

// The widest texts the "Status" panel carries: the send's steps, the
// modem's and the call's states and the transfer counts. Several name the
// connection.
QStringList widestStatusTexts(const QString& name)
{
    // fitStatusPanel measures each of these to set the Status panel's minimum width; a steady
    // status text longer than all of them would still widen the panel at the step that shows it.
    return {QStringLiteral("Preparing statement file..."),
            QStringLiteral("Configuring modem..."),
            QStringLiteral("Unable to access modem"),
            QStringLiteral("Unable to re-dial. Modem not ready."),
            QStringLiteral("Busy. Re-dial pending..."),
            QStringLiteral("Timeout preparing claims."),
            QStringLiteral("Unable to place call"),
            QStringLiteral("File transfer failed"),
            QStringLiteral("Connected to ") + name,
            QStringLiteral("Unable to connect to ") + name,
            name + QStringLiteral(" is busy"),
            QStringLiteral("Sending files to ") + name,
            QStringLiteral("Receiving files from ") + name,
            QStringLiteral("Received 99 file(s) from ") + name,
            QStringLiteral("Sent 99 file to ") + name};
}

// Falls back to the primary screen while the window has none yet; callers still check for null,
// since there may be no screen at all.
QScreen* screenOf(const QWidget& w)
{
    return w.screen() ? w.screen() : QGuiApplication::primaryScreen();
}

} // namespace

// The window's Top and Left persist between runs in this store, under organisation "ZeltWin" and
// the product's name.
std::unique_ptr<QSettings> openPositionStore()
{
    return std::make_unique<QSettings>(QStringLiteral("ZeltWin"), product::productName());
}

// Order matters: every action is disabled before wireOwnCommands, so only the items it wires can
// come back on, and setKeyState runs last so the Idle choices pass through turn.
TapiComm::TapiComm(TapiCommContext context, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), ui_(std::make_unique<Ui::TapiComm>())
{
    ui_->setupUi(this);
    ctx_.state.Unloading = false;
    // One settings object for the window's whole life, so that what
    // borrows it (the send procedure, the listings, the setup dialogs) may
    // hold on to it; Display fills it afresh.
    m_objService = std::make_unique<CService>(ctx_.programFolder.path());

    // Parented to the central widget and added to its layout; the terminal's commEvent signal is
    // what drives PDQComm1_CommEvent.
    terminal_ = new zeltwin::SerialTerminal(ui_->centralwidget);
    terminal_->setObjectName(QStringLiteral("PDQComm1"));
    terminal_->setSettings(QStringLiteral("9600,N,8,1"));
    ui_->centralLayout->addWidget(terminal_);
    connect(terminal_, &zeltwin::SerialTerminal::commEvent, this, &TapiComm::PDQComm1_CommEvent);

    setWindowIcon(artwork::programIcon());
    // Where the desktop takes the icon from the menu entry (Wayland), the
    // window names the entry scripts/run installs.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelt-claims"));
    ui_->Image1->setPixmap(artwork::logo());
    ui_->picPrep->setIcon(QIcon(artwork::preparePicture()));
    // Each key names both the toolbar action and its icon in the artwork.
    for (const char* key : {"SendClaims", "SendStatements", "Hangup", "Done"})
        item(key)->setIcon(artwork::toolbarIcon(QString::fromLatin1(key)));
    buildStatusBar();

    // Every item starts without a command, hence disabled; the commands that
    // exist are given below, the others arrive with their features.
    for (QAction* a : findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu()) a->setEnabled(false);
    // Stays disabled until setPrepareCommand attaches a command to the button.
    ui_->picPrep->setEnabled(false);
    wireOwnCommands();
    setKeyState(KeyState::Idle);
}

// Connects the command to the prepare button's click and enables the button; nothing in this
// window disables it again.
void TapiComm::setPrepareCommand(std::function<void()> command)
{
    connect(ui_->picPrep, &QToolButton::clicked, this, [command = std::move(command)] { command(); });
    ui_->picPrep->setEnabled(true);
}

TapiComm::~TapiComm() = default;

// Looks the action up by object name among all descendants; null when none carries that name.
QAction* TapiComm::item(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

// The property is set before enabling, so a later turn(action, true) finds the action wired and
// keeps it on.
void TapiComm::setCommand(QAction* action, std::function<void()> command)
{
    action->setProperty(kWiredProperty, true);
    connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
    action->setEnabled(true);
}

bool TapiComm::hasCommand(const QAction* action) const
{
    return action->property(kWiredProperty).toBool();
}

// The one gate for actions: on only when asked and wired. For example turn on an unwired item
// leaves it disabled, and turn off always disables.
void TapiComm::turn(QAction* action, bool on) { action->setEnabled(on && hasCommand(action)); }

void TapiComm::wireOwnCommands()
{
    // Done and Exit both go through close, so closeEvent and queryUnload run; mnuTools_6 hangs up
    // at once while the Hangup button asks first.
    setCommand(item("mnuFileExit"), [this] { close(); });
    setCommand(item("Done"), [this] { close(); });
    setCommand(item("mnuAbout"), [this] { showAbout(); });
    setCommand(item("mnuTools_5"), [this] { showContact(); });
    setCommand(item("mnuTools_6"), [this] { DoHangup(); });
    setCommand(item("Hangup"), [this] { confirmHangup(); });
}

void TapiComm::confirmHangup()
{
    // Only a Yes answer hangs up; InSession is cleared after DoHangup, which has already cleared
    // it itself.
    const Answer a = ctx_.prompter.message(
        QStringLiteral("Hang up only if your system appears to be locked up.\rAre you sure you want to hang up?"),
        Buttons::YesNo, Icon::Exclamation, programTitle(), 2);
    if (a != Answer::Yes) return;
    DoHangup();
    ctx_.state.InSession = false;
}

void TapiComm::showAbout()
{
    frmAbout box(this);
    box.exec();
}

void TapiComm::showContact()
{
    frmContact box(this);
    box.exec();
}

// Three panels share the bar through stretch factors of twips/100: 2600 gives 26, 3500 gives 35
// and 2000 gives 20, so the Device panel takes 35 of every 81 parts of the shared room.
void TapiComm::buildStatusBar()
{
    // Widths of the old panels in twips: 2600, 3500, 2000 and 1000.
    const struct {
        const char* key;
        int twips;
    } panels[] = {{"Status", 2600}, {"Device", 3500}, {"Location", 2000}};
    for (const auto& p : panels) {
        auto* label = new QLabel(ui_->StatusBar1);
        label->setObjectName(QString::fromLatin1(p.key));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Panels share the bar in the old proportions and never widen the
        // window, whatever their text.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        ui_->StatusBar1->addWidget(label, p.twips / 100);
    }
    clockPanel_ = new QLabel(ui_->StatusBar1);
    clockPanel_->setObjectName(QStringLiteral("Time"));
    clockPanel_->setFrameShape(QFrame::Panel);
    clockPanel_->setFrameShadow(QFrame::Sunken);
    // The clock keeps a fixed width of 1000 twips turned into pixels by integer division, and sits
    // at the bar's right as a permanent widget.
    clockPanel_->setFixedWidth(1000 / layout::kTwipsPerPixel);
    clockPanel_->setAlignment(Qt::AlignCenter);
    ui_->StatusBar1->addPermanentWidget(clockPanel_);
    // Run once at once so the clock is not blank for the first second, then each 1000 ms, in the
    // locale's short time format.
    const auto tick = [this] {
        clockPanel_->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    tick();
    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, tick);
    clockTimer_->start(1000);
}

void TapiComm::fitStatusPanel()
{
    // Each trial text is set straight on the label, so no panelTextChanged is emitted for it; the
    // text shown before is then restored through setPanelText so the new floor applies to it. The
    // list names the connection, so this must follow loadSettings.
    auto* status = ui_->StatusBar1->findChild<QLabel*>(QStringLiteral("Status"));
    const QString shown = status->text();
    int widest = 0;
    for (const QString& text : widestStatusTexts(m_objService->Name())) {
        status->setText(text);
        widest = std::max(widest, status->sizeHint().width());
    }
    statusPanelFloor_ = widest;
    setPanelText(QStringLiteral("Status"), shown);
}

void TapiComm::setPanelText(const QString& key, const QString& text)
{
    auto* label = ui_->StatusBar1->findChild<QLabel*>(key);
    if (!label) return;
    label->setText(text);
    // The status panel keeps the width of its widest steady text, so that
    // it does not jump at each step; a longer text (where a printout went)
    // and the device and location names widen their panels.
    const int floor = key == QLatin1String("Status") ? statusPanelFloor_ : 0;
    // For example, with a floor of 300 pixels a text whose hint is 120 keeps 300, and one whose
    // hint is 350 widens the panel to 350; Device and Location have floor 0 and follow their text.
    label->setMinimumWidth(std::max(floor, label->sizeHint().width()));
    // Emitted for every change made through this method, including the restore at the end of
    // fitStatusPanel.
    emit panelTextChanged(key, text);
}

QString TapiComm::panelText(const QString& key) const
{
    const auto* label = ui_->StatusBar1->findChild<QLabel*>(key);
    // Empty when no panel has that name.
    return label ? label->text() : QString();
}

void TapiComm::setKeyState(KeyState state)
{
    const bool idle = state == KeyState::Idle;
    // While a send runs, Idle only turns off the hang-up items; the send gives the other keys back
    // itself when it ends.
    if (idle && sendRunning_) {
        turn(item("Hangup"), false);
        turn(item("mnuTools_6"), false);
        return;
    }
    turn(item("SendClaims"), idle);
    turn(item("SendStatements"), idle);
    turn(item("Done"), idle);
    turn(item("Hangup"), !idle);
    // Calling leaves Setup, About and the tools items as they were. Connected, for example, turns
    // off the send keys, Done, Setup, About, tools 0 to 5 and the tools_4 submenu, and turns on
    // Hangup, the Tools menu and mnuTools_6.
    if (state != KeyState::Calling) {
        ui_->mnuMSetup->menuAction()->setEnabled(idle);
        turn(item("mnuAbout"), idle);
    }
    // Only non-idle states enable the Tools menu itself; Idle leaves it as it stands.
    if (!idle) ui_->mnuMTools->menuAction()->setEnabled(true);
    if (state != KeyState::Calling) {
        for (const char* name : {"mnuTools_0", "mnuTools_1", "mnuTools_2", "mnuTools_3", "mnuTools_5"})
            turn(item(name), idle);
        ui_->mnuTools_4->menuAction()->setEnabled(idle);
    }
    turn(item("mnuTools_6"), !idle);
}

// ---------------------------------------------------------------- Display

void TapiComm::Display()
{
    // The service object is reassigned in place, so those that borrowed it keep a valid object.
    // Folders come before loading because first-run values use ReportsFolder; the font comes
    // before SizeForm, which measures the terminal's grid; SizeForm comes before restorePosition,
    // which needs the frame's size.
    ctx_.state.DebugMode = false;
    *m_objService = CService(ctx_.programFolder.path());
    settingsPath_ = ctx_.programFolder.existing(QStringLiteral("Zelt.cfg"));
    createFolders();
    loadSettings();
    setTerminalFont();
    fitStatusPanel();
    setPanelText(QStringLiteral("Status"), QStringLiteral("Ready"));
    setPanelText(QStringLiteral("Device"), m_objService->Device());
    setPanelText(QStringLiteral("Location"), telephony_ ? telephony_->currentLocation() : QString());
    setWindowTitle(programTitle());
    SizeForm();
    restorePosition();
    platform::pauseFor(ctx_.clock, 1.0);
    showPreparePicture();
    if (!ctx_.state.Unattended) show();
}

// mkpath also creates missing parents; its result is not checked. The Reports and Backup paths are
// then kept in the shared state for other code.
void TapiComm::createFolders()
{
    for (const char* name : {"Reports", "Spool", "Connex", "Backup"}) {
        const QString path = ctx_.programFolder.existing(QString::fromLatin1(name));
        if (!QDir(path).exists()) QDir().mkpath(path);
    }
    ctx_.state.ReportsFolder = ctx_.programFolder.existing(QStringLiteral("Reports"));
    ctx_.state.BackupFolder = ctx_.programFolder.existing(QStringLiteral("Backup"));
}

void TapiComm::loadSettings()
{
    CService& s = *m_objService;
    // On a failed load the damaged file is copied first, and only when damage was found, before
    // first-run values are applied.
    if (!s.Load(settingsPath_)) {
        if (s.LastLoadFoundDamage()) keepDamagedSettings();
        applyFirstRunValues(s, {ctx_.programFolder.path(), ctx_.state.ReportsFolder,
                                telephony_ ? telephony_->currentDevice() : QString()});
        // Keep the object on Zelt.cfg, so that a later save goes where the
        // next start reads; naming the file is not a change of the setup.
        const bool dirty = s.Dirty();
        s.setFileName(settingsPath_);
        s.setDirty(dirty);
    }
    // Without both a login name and a password the run cannot stay unattended, so windows and
    // prompts are shown.
    if (s.LoginName().isEmpty() || s.Password().isEmpty()) ctx_.state.Unattended = false;
    // QFileInfo gives size 0 for an empty file and also for a missing one; both get the defaults
    // and are marked changed, so closing offers to save them.
    if (QFileInfo(settingsPath_).size() == 0) {
        DoDefault();
        s.setDirty(true);
    }
    warnOfUnstorableSettings();
}

// Settings filled in from the folders the program runs in may hold
// characters the settings file cannot store; saving refuses them, so the
// user learns at once why, and what to do, rather than when closing.
void TapiComm::warnOfUnstorableSettings()
{
    // An empty text means every setting can be stored, and then nothing is shown.
    const QString text = unstorableSettingsWarning(*m_objService, ctx_.programFolder.path());
    if (!text.isEmpty()) ctx_.prompter.message(text, Buttons::Ok, Icon::Exclamation, programTitle());
}

// A settings file that cannot be read is copied beside itself under a
// dated name before anything can be saved over it, and the user is told
// where the copy is.
void TapiComm::keepDamagedSettings()
{
    const QFileInfo damaged(settingsPath_);
    // For example Zelt.cfg is copied to Zelt-damaged-yyyyMMdd-HHmmss.cfg in its own folder, from
    // completeBaseName, the clock's current time and the suffix.
    const QString copy = platform::joinPath(
        damaged.absolutePath(), damaged.completeBaseName() + QStringLiteral("-damaged-")
                                    + ctx_.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('.')
                                    + damaged.suffix());
    QString text = QStringLiteral("The settings in ") + settingsPath_
                   + QStringLiteral(" could not be read, so the program starts with first-run settings.\r");
    // copyWholeFile gives an error only on failure; the message then says the damaged file will be
    // replaced by the next save.
    if (const auto error = platform::copyWholeFile(settingsPath_, copy))
        text += QStringLiteral("A copy of the damaged file could not be kept (") + platform::describe(*error)
                + QStringLiteral("); saving the settings will replace it.");
    else
        text += QStringLiteral("The damaged file was kept as ") + copy + QLatin1Char('.');
    ctx_.prompter.message(text, Buttons::Ok, Icon::Exclamation, programTitle());
}

void TapiComm::DoDefault()
{
    // Fills the service with defaults built from the reports folder, the program and
    // application-data folders and the printer name.
    zeltwin::DoDefault(*m_objService, ctx_.state.ReportsFolder,
                    {ctx_.programFolder.path(), ctx_.appDataFolder, ctx_.printerName});
}

void TapiComm::setTerminalFont()
{
    QScreen* screen = screenOf(*this);
    const int screenWidth = screen ? screen->geometry().width() : 0;
    terminal_->setFontName(QStringLiteral("Terminal"));
    // The size range depends on the screen's width (0 when there is no screen); the callback tries
    // a size and returns the size the terminal actually took, so the chooser sees what was
    // accepted.
    layout::chooseTerminalFontSize(layout::terminalFontRange(screenWidth), [&](int size) {
        terminal_->setFontSize(size);
        return terminal_->fontSize();
    });
}

void TapiComm::SizeForm()
{
    QScreen* screen = screenOf(*this);
    if (!screen) return;
    // Measure the widgets as they will be shown.
    ensurePolished();
    for (QWidget* child : findChildren<QWidget*>()) child->ensurePolished();
    layout()->activate();

    layout::FormMetrics m;
    m.screen = screen->geometry().size();
    // Border sizes are the frame minus the client area, both measured after polishing and layout
    // activation.
    m.borderWidth = frameGeometry().width() - width();
    m.borderHeight = frameGeometry().height() - height();
    m.aboveTerminal = menuBar()->sizeHint().height() + ui_->Toolbar1->sizeHint().height()
                      + ui_->Frame1->sizeHint().height();
    m.statusBarHeight = ui_->StatusBar1->sizeHint().height();
    m.terminalNatural = terminal_->screen()->gridSize();
    m.scrollBarHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent);

    const layout::FormLayout out = layout::sizeForm(m);
    terminal_->setAutoSize(false);
    // The window opens at the size worked out above; when the user resizes
    // or maximises it, the terminal takes all the room below the logo strip.
    terminal_->setMinimumSize(0, 0);
    terminal_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // sizeForm works in frame sizes while resize sets the client size, so the borders come off: a
    // 800 by 600 frame with borders of 16 by 39 gives resize(784, 561).
    resize(out.window.width() - m.borderWidth, out.window.height() - m.borderHeight);
    // The menus and toolbar may need more room than a small terminal.
    layout()->activate();
    resize(size().expandedTo(minimumSizeHint()));
}

void TapiComm::restorePosition()
{
    ctx_.positions.beginGroup(QString::fromLatin1(kPositionSection));
    // Both values are stored in twips as text and read back through Val.
    const double top = platform::basic::Val(ctx_.positions.value(QStringLiteral("Top")).toString());
    const double left = platform::basic::Val(ctx_.positions.value(QStringLiteral("Left")).toString());
    ctx_.positions.endGroup();

    QScreen* screen = screenOf(*this);
    if (!screen) return;
    const QSize frame = frameGeometry().size();
    // A stored position counts once either value is a whole twip other than
    // 0 (rounded half to even), even when it is less than a pixel.
    if (std::nearbyint(top) != 0 || std::nearbyint(left) != 0) {
        const QPoint stored(layout::twipsToPixels(left), layout::twipsToPixels(top));
        move(layout::keepOnScreen(stored, frame, screen->availableGeometry()));
    } else {
        move(layout::centredOn(screen->geometry(), frame));
    }
}

void TapiComm::showPreparePicture()
{
    const QString format = m_objService->RepFormat();
    // Gives a caption such as "Prepare Claims (DXIMAGE)"; for other formats both widgets are
    // hidden and the caption is left as it was.
    setPreparePicture(isClaimSelectionFormat(format), QStringLiteral("Prepare Claims (") + format + QLatin1Char(')'));
}

void TapiComm::setPreparePicture(bool shown, const QString& caption)
{
    ui_->picLabel->setVisible(shown);
    ui_->picPrep->setVisible(shown);
    if (shown) ui_->lblDXimage->setText(caption);
}

// ---------------------------------------------------------------- hang-up

void TapiComm::DoHangup()
{
    // Waits a second first. "Hanging up..." shows only when there is a call, and callOutcome_ is 1
    // only after kConnected, so 0 or 2 means the call never connected.
    pause(1.0);
    bool droppedBeforeConnecting = false;
    if (telephony_ && telephony_->hasCall()) {
        setStatus(QStringLiteral("Hanging up..."));
        droppedBeforeConnecting = callOutcome_ != 1;
        if (telephony_->hasCall()) telephony_->dropCall();
    }
    // A call dropped while it was still being placed had no session.
    setStatus(droppedBeforeConnecting ? unableToConnectText() : QStringLiteral("Session Complete"));
    // No call event may follow (there may have been no call): rest state.
    setKeyState(KeyState::Idle);
    ctx_.state.InSession = false;
    // Only DXIMAGE shows the picture again here.
    if (m_objService && m_objService->RepFormat() == QLatin1String("DXIMAGE")) showPreparePicture();
}

// ------------------------------------------------------ telephony events

QString TapiComm::unableToConnectText() const
{
    // The name part is empty when there is no service object.
    return QStringLiteral("Unable to connect to ") + (m_objService ? m_objService->Name() : QString());
}

void TapiComm::restoreDefaultPointer()
{
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// After a busy signal only Done can stay on, if wired; the send keys, Hangup, Setup, About and the
// whole Tools menu go off.
void TapiComm::setBusyState()
{
    turn(item("SendClaims"), false);
    turn(item("SendStatements"), false);
    turn(item("Hangup"), false);
    turn(item("Done"), true);
    ui_->mnuMSetup->menuAction()->setEnabled(false);
    turn(item("mnuAbout"), false);
    ui_->mnuMTools->menuAction()->setEnabled(false);
}

// A normal call goes Dialing, then Connected (outcome 1, host session), then Disconnected
// ("Session Complete", outcome 2), then Idle, which only resets the outcome to 0 so the
// disconnect's text stays.
void TapiComm::PDQTapi1_CallState(int callState, int disconnectMode)
{
    const QString name = m_objService ? m_objService->Name() : QString();
    switch (callState) {
    case tapi::kIdle:
        restoreDefaultPointer();
        if (callOutcome_ == 2) {
            callOutcome_ = 0;
            return;
        }
        // Idle with no disconnect reported first: outcome 1 gives "Session Complete", 0 gives the
        // unable-to-connect text.
        setStatus(callOutcome_ == 1 ? QStringLiteral("Session Complete") : unableToConnectText());
        callOutcome_ = 0;
        setKeyState(KeyState::Idle);
        ctx_.state.InSession = false;
        return;
    // These states only clear InSession; the status text and keys stay as they are.
    case tapi::kOffering: case tapi::kAccepted: case tapi::kRingback: case tapi::kSpecialInfo:
    case tapi::kOnHold: case tapi::kConferenced: case tapi::kOnHoldPendConf: case tapi::kOnHoldPendTransfer:
    case tapi::kUnknown:
        ctx_.state.InSession = false;
        return;
    case tapi::kDialtone:
        setStatus(QStringLiteral("Dialtone detected"));
        setKeyState(KeyState::Calling);
        return;
    case tapi::kDialing:
        setStatus(QStringLiteral("Dialing..."));
        setKeyState(KeyState::Calling);
        return;
    case tapi::kConnected:
        restoreDefaultPointer();
        setStatus(QStringLiteral("Connected to ") + name);
        callOutcome_ = 1;
        setKeyState(KeyState::Connected);
        // The session is a temporary built for this call with this window as its line; the handler
        // returns only after RunHostSession does.
        HostSession(*this, ctx_.state, *m_objService, makePassword_).RunHostSession();
        return;
    case tapi::kDisconnected:
        if (disconnectMode == tapi::kDisconnectBusy) {
            setStatus(name + QStringLiteral(" is busy"));
            // LineBusy makes queryUnload ask before closing; outcome 2 keeps the busy text through
            // the Idle that follows, and the keys stay in the busy state rather than Idle.
            ctx_.state.LineBusy = true;
            setBusyState();
            callOutcome_ = 2;
            ctx_.state.InSession = false;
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
        // Set for every disconnect, so the following Idle event changes neither status nor keys.
        callOutcome_ = 2;
        setKeyState(KeyState::Idle);
        ctx_.state.InSession = false;
        return;
    default:
        return;
    }
}

void TapiComm::PDQTapi1_CallFailed(qint32, qint32 result)
{
    // Acts only while the top bit of callRequest_ is set and clears it, so a second failure report
    // for the same request is ignored: 0x80000005 becomes 0x00000005. A result of 0 then does
    // nothing more.
    if (!(callRequest_ & 0x80000000u)) return;
    callRequest_ &= 0x7fffffffu;
    if (result == 0) return;
    setStatus(QStringLiteral("Unable to place call"));
    restoreDefaultPointer();
    ctx_.state.InSession = false;
    // A send in progress gives its keys back itself when it ends.
    for (const char* key : {"SendClaims", "SendStatements", "Done"}) turn(item(key), !sendRunning_);
    turn(item("Hangup"), false);
    // Hangs up only when the port is open and CallFailHandled is still false; the flag is then
    // set.
    if (terminal_->portOpen() && !ctx_.state.CallFailHandled) {
        DoHangup();
        ctx_.state.CallFailHandled = true;
    }
}

void TapiComm::PDQTapi1_LocationChange()
{
    // Refreshes the Location panel when telephony reports a new location; empty without telephony.
    setPanelText(QStringLiteral("Location"), telephony_ ? telephony_->currentLocation() : QString());
}

// ------------------------------------------------------------- transfers

int TapiComm::transferProtocol() const
{
    // Only the exact text "KERMIT" picks Kermit; any other value, empty included, gives ZModem.
    return m_objService->Protocol() == QLatin1String("KERMIT") ? zeltwin::SerialTerminal::kProtocolKermit
                                                               : zeltwin::SerialTerminal::kProtocolZModem;
}

void TapiComm::placeTransferWindow()
{
    using layout::pixelsToTwips;
    const QRect main = frameGeometry();
    // Works in twips: centred on the main window, then 500 to the right. A left of 1500, width
    // 9000 and transfer width 4000 give 1500 + 4500 - 2000 + 500 = 4500.
    const int mainLeft = pixelsToTwips(main.left());
    const int mainWidth = pixelsToTwips(main.width());
    terminal_->setTransferWindowLeft(mainLeft + mainWidth / 2 - terminal_->transferWindowWidth() / 2 + 500);
    terminal_->setTransferWindowTop(pixelsToTwips(terminal_->y() + main.top()) + 500);
}

void TapiComm::UploadFile()
{
    const QString spec = ctx_.state.UploadFileSpec;
    // An empty spec starts nothing. A spec without a NUL is one file; otherwise a folder, then
    // NUL-separated names, each queued with its own setSendFile.
    if (spec.isEmpty()) return;
    placeTransferWindow();
    transferDirection_ = 2;
    setStatus(QStringLiteral("Sending files to ") + m_objService->Name());
    terminal_->setTransferProtocol(transferProtocol());
    terminal_->setTransferWindowMode(1);
    const qsizetype nul = spec.indexOf(QChar(0));
    if (nul < 0) {
        terminal_->setSendFile(spec);
        return;
    }
    // A folder, then the names of the files in it.
    const QString folder = spec.left(nul);
    // Empty parts are skipped, so trailing or doubled NULs add no files: folder Spool with names a
    // and b queues Spool/a and Spool/b.
    for (const QString& name : spec.mid(nul + 1).split(QChar(0), Qt::SkipEmptyParts))
        terminal_->setSendFile(platform::joinPath(folder, name));
}

void TapiComm::DownloadFile()
{
    // A download path of exactly "." means no download is made.
    if (m_objService->DownloadPath() == QLatin1String(".")) return;
    placeTransferWindow();
    transferDirection_ = 1;
    setStatus(QStringLiteral("Receiving files from ") + m_objService->Name());
    terminal_->setTransferProtocol(transferProtocol());
    terminal_->setTransferWindowMode(1);
    terminal_->setFileBytes(0);
    terminal_->setReceiveFile(QString());
}

void TapiComm::PDQComm1_CommEvent()
{
    using zeltwin::SerialTerminal;
    const QString name = m_objService ? m_objService->Name() : QString();
    // A transfer started by the remote side runs hidden while the window is minimised, otherwise
    // shown and placed; either way it counts as receiving.
    if (terminal_->eventCode() == SerialTerminal::kEventRemoteTransfer) {
        if (windowState() & Qt::WindowMinimized) {
            terminal_->setTransferWindowMode(0);
        } else {
            terminal_->setTransferWindowMode(2);
            placeTransferWindow();
        }
        terminal_->setTransferProtocol(transferProtocol());
        transferDirection_ = 1;
        terminal_->setFileBytes(0);
        terminal_->setReceiveFile(QString());
        setStatus(QStringLiteral("Receiving files from ") + name);
        return;
    }
    if (terminal_->eventCode() != SerialTerminal::kEventTransfer) return;
    switch (terminal_->transferStatus()) {
    case SerialTerminal::kStatusReceivingFile:
        if (transferDirection_ == 1) {
            terminal_->setFileBytes(0);
            // Every received file lands in the download folder.
            const QString received = QFileInfo(terminal_->receivedFileName()).fileName();
            // The download path is put before the bare name as it stands, so it must end with a
            // separator: "/data/in/" and "x/claims.dat" give "/data/in/claims.dat".
            terminal_->setReceivedFileName(m_objService->DownloadPath() + received);
        }
        return;
    case SerialTerminal::kStatusFileDone:
        // Counts each finished file; kStatusDone reports the count, and both done and failure
        // reset it and the direction to 0.
        ++filesTransferred_;
        return;
    case SerialTerminal::kStatusDone:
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

WaitOutcome TapiComm::waitForString(const QString& target, int timeoutSeconds)
{
    // Without the wait loop there is no usable port.
    if (!waits_.waitForString) return {kWaitNoPort, {}};
    // The injected wait loop does the waiting on the terminal; without one every wait returns
    // kWaitNoPort.
    return waits_.waitForString(*terminal_, target, timeoutSeconds);
}

// Pauses through the context's clock, the same one Display uses.
void TapiComm::pause(double seconds) { platform::pauseFor(ctx_.clock, seconds); }

void TapiComm::waitTransferDone()
{
    // Returns at once when no wait loop was given.
    if (waits_.waitTransferDone) waits_.waitTransferDone(*terminal_);
}

int TapiComm::transferStatus() { return terminal_->transferStatus(); }

void TapiComm::resetTransferCounters()
{
    // Both byte counters go back to 0 before a new transfer.
    terminal_->setTransferBytes(0);
    terminal_->setFileBytes(0);
}

void TapiComm::send(const QByteArray& bytes) { terminal_->output(bytes); }

void TapiComm::display(const QString& text) { terminal_->disp(text); }

// Goes through setPanelText, so the Status floor and the change signal apply to every status the
// session sets.
void TapiComm::setStatus(const QString& text) { setPanelText(QStringLiteral("Status"), text); }

void TapiComm::beep() { QApplication::beep(); }

void TapiComm::reportError(const QString& description)
{
    // Errors from the session are shown with the exclamation icon under the program's title.
    ctx_.prompter.message(description, Buttons::Ok, Icon::Exclamation, programTitle());
}

// ---------------------------------------------------------------- closing

void TapiComm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; only an accepted close reaches formUnload.
    if (!queryUnload()) {
        event->ignore();
        return;
    }
    formUnload();
    event->accept();
}

bool TapiComm::queryUnload()
{
    // An unattended run closes at once, with no prompt, no hang-up and no save.
    if (ctx_.state.Unattended) return true;
    if (ctx_.state.InSession || ctx_.state.LineBusy) {
        const Answer a = ctx_.prompter.message(QStringLiteral("Are you sure you want to cancel this session?"),
                                               Buttons::YesNo, Icon::Question, programTitle(), 2);
        if (a != Answer::Yes) return false;
        DoHangup();
    }
    // Hangs up as well while the port is still open, whether or not a session was asked about.
    if (terminal_->portOpen()) DoHangup();
    if (m_objService && m_objService->Dirty()) return saveOnClose();
    return true;
}

bool TapiComm::saveOnClose()
{
    CService& s = *m_objService;
    // Titled with the connection's name. No closes without saving, Cancel keeps the window open,
    // and only Yes goes on to save.
    const Answer a = ctx_.prompter.message(
        QStringLiteral("The setup has changed.\rWould you like to save the changes?"), Buttons::YesNoCancel,
        Icon::Question, s.Name());
    if (a == Answer::No) return true;
    if (a != Answer::Yes) return false;
    if (s.Account().isEmpty()) {
        ctx_.prompter.message(QStringLiteral("The Zelt site ID has not been entered so the changes cannot be saved"),
                              Buttons::Ok, Icon::None, programTitle());
        return false;
    }
    // A site ID of exactly "TMP" is refused just as an empty one is, and the window stays open.
    if (s.Account() == QLatin1String("TMP")) {
        ctx_.prompter.message(
            QStringLiteral("The Office site ID needs to be set up.\rPlease set up in \"Setup--Office\""),
            Buttons::Ok, Icon::Information, programTitle());
        return false;
    }
    if (!s.Save()) {
        // The changes would be lost: say so and keep the window open.
        ctx_.prompter.message(settingsNotSavedMessage(s, ctx_.programFolder.path(), QStringLiteral("close again")),
                              Buttons::Ok, Icon::Exclamation, programTitle());
        return false;
    }
    return true;
}

void TapiComm::formUnload()
{
    // The frame's top-left is stored in twips as text in the MainForm group, and sync writes it
    // out at once.
    const QPoint at = frameGeometry().topLeft();
    ctx_.positions.beginGroup(QString::fromLatin1(kPositionSection));
    ctx_.positions.setValue(QStringLiteral("Top"), QString::number(layout::pixelsToTwips(at.y())));
    ctx_.positions.setValue(QStringLiteral("Left"), QString::number(layout::pixelsToTwips(at.x())));
    ctx_.positions.endGroup();
    ctx_.positions.sync();
    ctx_.state.Unloading = true;
    if (clockTimer_) clockTimer_->stop();
}

} // namespace zeltwin
