#include "tapi_comm.h"

#include "platform/basic_runtime.h"
#include "terminal_accessible.h"
#include "transfer_window.h"
#include "ui_tapi_comm.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/line/terminal_screen.h"
#include "zeltwin/shell/artwork.h"
#include "zeltwin/shell/form_layout.h"
#include "zeltwin/shell/info_boxes.h"
#include "zeltwin/shell/product_info.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/status_panel.h"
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

const char* const kPositionSection = "MainForm";
const char* const kWiredProperty = "zeltHasCommand";

QString programTitle() { return QString::fromLatin1(kProgramTitle); }

bool isClaimSelectionFormat(const QString& format)
{
    return format == QLatin1String("QDIMAGE") || format == QLatin1String("DXIMAGE");
}

// The widest texts the "Status" panel carries: the send's steps, the
// modem's and the call's states and the transfer counts. Several name the
// connection.
QStringList widestStatusTexts(const QString& name)
{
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

QScreen* screenOf(const QWidget& w)
{
    return w.screen() ? w.screen() : QGuiApplication::primaryScreen();
}

} // namespace

std::unique_ptr<QSettings> openPositionStore()
{
    return std::make_unique<QSettings>(QStringLiteral("ZeltWin"), product::productName());
}

TapiComm::TapiComm(TapiCommContext context, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), ui_(std::make_unique<Ui::TapiComm>())
{
    ui_->setupUi(this);
    ctx_.state.Unloading = false;
    // One settings object for the window's whole life, so that what
    // borrows it (the send procedure, the listings, the setup dialogs) may
    // hold on to it; Display fills it afresh.
    m_objService = std::make_unique<CService>(ctx_.programFolder.path());

    terminal_ = new zeltwin::SerialTerminal(ui_->centralwidget);
    terminal_->setObjectName(QStringLiteral("PDQComm1"));
    terminal_->setSettings(QStringLiteral("9600,N,8,1"));
    ui_->centralLayout->addWidget(terminal_);
    // A screen reader reads the whole session from the terminal.
    zeltwin::installTerminalAccessibility();
    // Owned by the main window: above it, below the questions it asks.
    terminal_->setTransferProgress(new zeltwin::TransferWindow(this));
    call_ = std::make_unique<CallSession>(static_cast<CallWindow&>(*this), *terminal_, ctx_.state, *m_objService,
                                          ctx_.prompter, ctx_.clock);
    connect(terminal_, &zeltwin::SerialTerminal::commEvent, this, &TapiComm::PDQComm1_CommEvent);

    setWindowIcon(artwork::programIcon());
    // Every other window of the program, down to the small ones, shows the
    // program's icon too.
    QApplication::setWindowIcon(artwork::programIcon());
    // Where the desktop takes the icon from the menu entry (Wayland), the
    // window names the entry scripts/run installs.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelt-claims"));
    ui_->Image1->setPixmap(artwork::logo());
    ui_->picPrep->setIcon(QIcon(artwork::preparePicture()));
    for (const char* key : {"SendClaims", "SendStatements", "Hangup", "Done"})
        item(key)->setIcon(artwork::toolbarIcon(QString::fromLatin1(key)));
    buildStatusBar();

    // Every item starts without a command, hence disabled; the commands that
    // exist are given below, the others arrive with their features.
    for (QAction* a : findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu()) a->setEnabled(false);
    ui_->picPrep->setEnabled(false);
    wireOwnCommands();
    setKeyState(KeyState::Idle);
}

void TapiComm::setPrepareCommand(std::function<void()> command)
{
    connect(ui_->picPrep, &QToolButton::clicked, this, [command = std::move(command)] { command(); });
    ui_->picPrep->setEnabled(true);
}

TapiComm::~TapiComm()
{
    // The transfer window may go before the terminal.
    terminal_->setTransferProgress(nullptr);
}

QAction* TapiComm::item(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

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

void TapiComm::turn(QAction* action, bool on) { action->setEnabled(on && hasCommand(action)); }

void TapiComm::wireOwnCommands()
{
    setCommand(item("mnuFileExit"), [this] { close(); });
    setCommand(item("Done"), [this] { close(); });
    setCommand(item("mnuAbout"), [this] { showAbout(); });
    setCommand(item("mnuTools_5"), [this] { showContact(); });
    setCommand(item("mnuTools_6"), [this] { DoHangup(); });
    setCommand(item("Hangup"), [this] { confirmHangup(); });
}

void TapiComm::keepUnsentBatchStatus(const SessionOutcome& outcome)
{
    const QString mode = ctx_.state.effectiveSessionMode();
    const bool claims = mode == QLatin1String("SEND");
    if (!claims && mode != QLatin1String("SENDSTATE")) return;
    if (outcome.uploadSucceeded || outcome.uploadUnconfirmed) return;
    // Any other text already tells why the batch did not go.
    if (panelText(QStringLiteral("Status")) != QLatin1String(kSessionComplete)) return;
    setPanelText(QStringLiteral("Status"), claims ? QStringLiteral("Claims not transmitted")
                                                  : QStringLiteral("Statements not transmitted"));
}

void TapiComm::confirmHangup()
{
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

void TapiComm::buildStatusBar()
{
    // Widths of the old panels in twips: 2600, 3500, 2000 and 1000.
    const struct {
        const char* key;
        int twips;
    } panels[] = {{"Status", 2600}, {"Device", 3500}, {"Location", 2000}};
    for (const auto& p : panels) {
        auto* panel = new StatusPanel(ui_->StatusBar1);
        panel->setObjectName(QString::fromLatin1(p.key));
        ui_->StatusBar1->addWidget(panel, p.twips / 100);
    }
    clockPanel_ = new QLabel(ui_->StatusBar1);
    clockPanel_->setObjectName(QStringLiteral("Time"));
    clockPanel_->setFrameShape(QFrame::Panel);
    clockPanel_->setFrameShadow(QFrame::Sunken);
    clockPanel_->setFixedWidth(1000 / layout::kTwipsPerPixel);
    clockPanel_->setAlignment(Qt::AlignCenter);
    ui_->StatusBar1->addPermanentWidget(clockPanel_);
    const auto tick = [this] {
        clockPanel_->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    tick();
    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, tick);
    clockTimer_->start(1000);
}

StatusPanel* TapiComm::panel(const QString& key) const
{
    return ui_->StatusBar1->findChild<StatusPanel*>(key);
}

void TapiComm::fitStatusPanel()
{
    StatusPanel* status = panel(QStringLiteral("Status"));
    const QString shown = status->fullText();
    int widest = 0;
    for (const QString& text : widestStatusTexts(m_objService->Name())) {
        status->setFullText(text);
        widest = std::max(widest, status->wholeTextWidth());
    }
    statusPanelFloor_ = widest;
    setPanelText(QStringLiteral("Status"), shown);
}

// The most a panel may ask of the window: its share of the screen, so that
// the panels with the clock always fit on it, whatever their texts.
int TapiComm::panelCeiling(const QString& key) const
{
    const QScreen* screen = screenOf(*this);
    const int screenWidth = screen ? screen->availableGeometry().width() : 640;
    const int percent = key == QLatin1String("Status") ? 45 : key == QLatin1String("Device") ? 25 : 15;
    return screenWidth * percent / 100;
}

void TapiComm::setPanelText(const QString& key, const QString& text)
{
    StatusPanel* label = panel(key);
    if (!label) return;
    label->setFullText(text);
    // The status panel keeps the width of its widest steady text, so that
    // it does not jump at each step; a longer text (where a printout went)
    // and the device and location names widen their panels up to their
    // share of the screen, and beyond it are cut in the middle.
    const int floor = key == QLatin1String("Status") ? statusPanelFloor_ : 0;
    label->setMinimumWidth(std::min(std::max(floor, label->wholeTextWidth()), panelCeiling(key)));
    keepWholeOnScreen();
    emit panelTextChanged(key, text);
}

// A panel that widened the window must not push its right edge, with the
// clock and the close box, off the screen: the window moves left instead.
void TapiComm::keepWholeOnScreen()
{
    if (!isVisible()) return;
    // The panel's new width reaches the window at once, not at the next
    // layout pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
    resize(size().expandedTo(minimumSizeHint()));
    const QScreen* screen = screenOf(*this);
    if (!screen) return;
    const QRect frame = frameGeometry();
    const QPoint inside = layout::keepOnScreen(frame.topLeft(), frame.size(), screen->availableGeometry());
    if (inside != frame.topLeft()) move(inside);
}

QString TapiComm::panelText(const QString& key) const
{
    const StatusPanel* label = panel(key);
    return label ? label->fullText() : QString();
}

void TapiComm::setKeyState(KeyState state)
{
    const bool idle = state == KeyState::Idle;
    if (idle && sendRunning_) {
        turn(item("Hangup"), false);
        turn(item("mnuTools_6"), false);
        return;
    }
    turn(item("SendClaims"), idle);
    turn(item("SendStatements"), idle);
    turn(item("Done"), idle);
    turn(item("Hangup"), !idle);
    if (state != KeyState::Calling) {
        ui_->mnuMSetup->menuAction()->setEnabled(idle);
        turn(item("mnuAbout"), idle);
    }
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
    ctx_.state.DebugMode = false;
    *m_objService = CService(ctx_.programFolder.path());
    settingsPath_ = ctx_.programFolder.existing(QStringLiteral("Zelt.cfg"));
    createFolders();
    LoadSettingsFile(*m_objService, settingsPath_,
                     call_->telephony() ? call_->telephony()->currentDevice() : QString(), settingsFileContext());
    setTerminalFont();
    fitStatusPanel();
    setPanelText(QStringLiteral("Status"), QStringLiteral("Ready"));
    setPanelText(QStringLiteral("Device"), m_objService->Device());
    setPanelText(QStringLiteral("Location"), call_->telephony() ? call_->telephony()->currentLocation() : QString());
    setWindowTitle(programTitle());
    SizeForm();
    restorePosition();
    platform::pauseFor(ctx_.clock, 1.0);
    showPreparePicture();
    if (!ctx_.state.Unattended) show();
}

void TapiComm::createFolders()
{
    for (const char* name : {"Reports", "Spool", "Connex", "Backup"}) {
        const QString path = ctx_.programFolder.existing(QString::fromLatin1(name));
        if (!QDir(path).exists()) QDir().mkpath(path);
    }
    ctx_.state.ReportsFolder = ctx_.programFolder.existing(QStringLiteral("Reports"));
    ctx_.state.BackupFolder = ctx_.programFolder.existing(QStringLiteral("Backup"));
}

SettingsFileContext TapiComm::settingsFileContext() const
{
    return {ctx_.state, ctx_.prompter, ctx_.clock, ctx_.programFolder, ctx_.appDataFolder, ctx_.printerName};
}

void TapiComm::setTerminalFont()
{
    QScreen* screen = screenOf(*this);
    const int screenWidth = screen ? screen->geometry().width() : 0;
    terminal_->setFontName(QStringLiteral("Terminal"));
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
    // A desktop's panels take from the bottom reserve first: the window is
    // never taller than the room they leave.
    m.screen = QSize(screen->geometry().width(),
                     std::min(screen->geometry().height(), screen->availableGeometry().height() + layout::kBottomReserve));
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
    resize(out.window.width() - m.borderWidth, out.window.height() - m.borderHeight);
    // The menus and toolbar may need more room than a small terminal.
    layout()->activate();
    resize(size().expandedTo(minimumSizeHint()));
}

void TapiComm::restorePosition()
{
    ctx_.positions.beginGroup(QString::fromLatin1(kPositionSection));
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
        placeFrameAt(layout::keepOnScreen(stored, frame, screen->availableGeometry()));
    } else {
        placeFrameAt(layout::centredOn(screen->geometry(), frame));
    }
}

// Before the window is shown its frame is unknown: some window managers put
// the inside of the window where its frame was asked for, and a window kept
// on the screen by its inside size sticks out by its title bar. Once the
// frame is known the window is put where it was asked for, whole on the
// screen, so that what an exit stores is what the start read.
void TapiComm::placeFrameAt(QPoint topLeft)
{
    askedFramePosition_ = topLeft;
    move(topLeft);
}

void TapiComm::settlePlacement()
{
    if (!askedFramePosition_ || !isVisible()) return;
    QRect frame = frameGeometry();
    if (frame.size() == size()) return; // the frame is not known yet
    QScreen* screen = screenOf(*this);
    // A title bar the layout could not know of must not push the bottom,
    // and then at each start the stored top, off the screen.
    if (screen && frame.height() > screen->availableGeometry().height()) {
        resize(width(), std::max(minimumSizeHint().height(), height() - (frame.height() - screen->availableGeometry().height())));
        frame = frameGeometry();
    }
    const QPoint wanted = screen ? layout::keepOnScreen(*askedFramePosition_, frame.size(), screen->availableGeometry())
                                 : *askedFramePosition_;
    askedFramePosition_.reset();
    if (frame.topLeft() != wanted) move(wanted);
}

bool TapiComm::event(QEvent* e)
{
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Show || e->type() == QEvent::Resize) settlePlacement();
    return handled;
}

void TapiComm::showPreparePicture()
{
    const QString format = m_objService->RepFormat();
    setPreparePicture(isClaimSelectionFormat(format), QStringLiteral("Prepare Claims (") + format + QLatin1Char(')'));
}

void TapiComm::setPreparePicture(bool shown, const QString& caption)
{
    ui_->picLabel->setVisible(shown);
    ui_->picPrep->setVisible(shown);
    // Alt+P moves to the picture; the caption names it for the keyboard.
    if (shown) ui_->lblDXimage->setText(QLatin1Char('&') + caption);
}

// ------------------------------------------------ the call's view (CallWindow)

void TapiComm::setStatus(const QString& text) { setPanelText(QStringLiteral("Status"), text); }

void TapiComm::setBusyKeys()
{
    turn(item("SendClaims"), false);
    turn(item("SendStatements"), false);
    turn(item("Hangup"), false);
    turn(item("Done"), true);
    ui_->mnuMSetup->menuAction()->setEnabled(false);
    turn(item("mnuAbout"), false);
    ui_->mnuMTools->menuAction()->setEnabled(false);
}

void TapiComm::setKeysAfterFailedCall()
{
    // A send in progress gives its keys back itself when it ends.
    for (const char* key : {"SendClaims", "SendStatements", "Done"}) turn(item(key), !sendRunning_);
    turn(item("Hangup"), false);
}

void TapiComm::setLocation(const QString& name) { setPanelText(QStringLiteral("Location"), name); }

bool TapiComm::isMinimized() const { return windowState() & Qt::WindowMinimized; }

// Over the terminal, below the menus and the toolbar with its Hang Up
// button: the terminal's own top on the screen.
int TapiComm::terminalTop() const { return terminal_->mapToGlobal(QPoint(0, 0)).y(); }

// ---------------------------------------------------------------- closing

void TapiComm::closeEvent(QCloseEvent* event)
{
    if (!queryUnload()) {
        event->ignore();
        return;
    }
    formUnload();
    event->accept();
}

bool TapiComm::queryUnload()
{
    if (ctx_.state.Unattended) return true;
    if (ctx_.state.InSession || call_->outcome().lineBusy) {
        const Answer a = ctx_.prompter.message(QStringLiteral("Are you sure you want to cancel this session?"),
                                               Buttons::YesNo, Icon::Question, programTitle(), 2);
        if (a != Answer::Yes) return false;
        DoHangup();
    }
    if (terminal_->portOpen()) DoHangup();
    if (m_objService && m_objService->Dirty()) return SaveSettingsOnClose(*m_objService, settingsFileContext());
    return true;
}

void TapiComm::formUnload()
{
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
