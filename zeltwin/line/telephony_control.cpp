#include "telephony_control.h"

#include "platform/clock.h"
#include "platform/system_error.h"
#include "serial_terminal.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {
namespace {

// Echo off, verbose result codes: the answers we read are whole words.
const QByteArray kInitCommand = QByteArrayLiteral("ATE0V1\r");
const QByteArray kEscape = QByteArrayLiteral("+++");
const QByteArray kHangUp = QByteArrayLiteral("ATH\r");
const QString kDialCharacters = QStringLiteral("0123456789*#,WwPp!@");

// What a dial string may hold; anything else (dashes, blanks, a CR that
// would end the command early) is left out.
QByteArray dialable(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        if (kDialCharacters.contains(c)) out += c.toLatin1();
    return out;
}

// A UART the kernel knows of but that has no hardware behind it: the
// kernel says so in the port's "type" (0, unknown). The port itself is
// never opened to ask, as an open may raise DTR under another program's
// call.
bool isPhantomUart(const QString& classEntry)
{
    QFile type(classEntry + QStringLiteral("/type"));
    return type.open(QIODevice::ReadOnly) && type.read(16).trimmed() == "0";
}

int accessError(const QString& device)
{
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0 ? 0 : errno;
}

// The group that owns the device file, which a user joins to use it.
QString owningGroup(const QString& device)
{
    struct stat info {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0) return QString();
    const group* owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
}

QString whyNotUsable(const QString& device, int error)
{
    if (error == EACCES || error == EPERM) {
        const QString group = owningGroup(device);
        QString why = device + QStringLiteral(": this user is not allowed to open it");
        if (!group.isEmpty())
            why += QStringLiteral(" (add the user to the group \"%1\", then log in again)").arg(group);
        return why;
    }
    if (error == ENOENT) return device + QStringLiteral(": the device file is missing");
    return device + QStringLiteral(": ") + platform::systemErrorText(error);
}

} // namespace

SerialPortScan scanSerialPorts(const SerialPortPlaces& places)
{
    SerialPortScan scan;
    const QDir classDir(places.ttyClass);
    const auto openError = places.openError ? places.openError : accessError;
    for (const QString& name : classDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // Consoles and ptys have no device behind them.
        if (!QFileInfo::exists(classDir.filePath(name + QStringLiteral("/device/driver")))) continue;
        const QString device = QDir(places.devices).filePath(name);
        if (name.startsWith(QStringLiteral("ttyS")) && isPhantomUart(classDir.filePath(name))) continue;
        if (const int error = openError(device)) {
            scan.missing << whyNotUsable(device, error);
            continue;
        }
        scan.usable << device;
    }
    // The names that stay the same across reboots, for the ports listed.
    const QDir byId(places.byId);
    for (const QFileInfo& link : byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!link.isSymLink()) continue;
        const QString target = QDir(places.devices).filePath(QFileInfo(link.symLinkTarget()).fileName());
        if (scan.usable.contains(target)) scan.usable << link.filePath();
    }
    return scan;
}

QStringList presentSerialPorts() { return scanSerialPorts().usable; }

TelephonyControl::TelephonyControl(platform::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), locations_{{QStringLiteral("Default Location"), QString()}}
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TelephonyControl::onTimeout);
}

TelephonyControl::~TelephonyControl()
{
    for (const auto& c : lineConnections_) disconnect(c);
}

// ------------------------------------------------------------ devices

QStringList TelephonyControl::deviceList() const
{
    QStringList devices = presentSerialPorts();
    const QString named = deviceSource_ ? deviceSource_().trimmed() : QString();
    if (!named.isEmpty() && !devices.contains(named)) devices << named;
    return devices;
}

QStringList TelephonyControl::missingDevices() const { return scanSerialPorts().missing; }

QString TelephonyControl::currentDevice() const
{
    const QString named = deviceSource_ ? deviceSource_().trimmed() : QString();
    if (!named.isEmpty()) return named;
    const QStringList devices = presentSerialPorts();
    return devices.isEmpty() ? QString() : devices.first();
}

// ------------------------------------------------------------ locations

void TelephonyControl::setLocations(const QList<DialLocation>& locations)
{
    if (locations.isEmpty()) return;
    const QString current = currentLocation();
    locations_ = locations;
    currentLocation_ = 0;
    if (!setCurrentLocation(current)) emit locationChange();
}

QString TelephonyControl::currentLocation() const { return locations_.at(currentLocation_).name; }

bool TelephonyControl::setCurrentLocation(const QString& name)
{
    for (int i = 0; i < locations_.size(); ++i) {
        if (locations_.at(i).name.compare(name, Qt::CaseInsensitive) != 0) continue;
        const bool changed = i != currentLocation_;
        currentLocation_ = i;
        if (changed) emit locationChange();
        return true;
    }
    return false;
}

// ------------------------------------------------------------ placing a call

qint32 TelephonyControl::placeCall(SerialTerminal& terminal, const QString& number)
{
    refusal_ = kPlaced;
    refusalHolder_.clear();
    const qint32 id = ++lastRequest_;
    if (phase_ != Phase::None) {
        reply(id, kCallExists);
        return id;
    }
    dialString_ = dialable(locations_.at(currentLocation_).dialPrefix) + dialable(number);
    if (dialable(number).isEmpty()) {
        reply(id, kBadNumber);
        return id;
    }
    terminal.setCommPort(currentDevice());
    if (!terminal.setPortOpen(true)) {
        if (terminal.line().deviceInUse()) {
            refusal_ = kDeviceInUse;
            if (!terminal.line().holder().isEmpty()) refusalHolder_ = terminal.line().errorString();
            return 0;
        }
        reply(id, kNoDevice);
        return id;
    }
    terminal_ = &terminal;
    request_ = id;
    callHandle_ = ++lastHandle_;
    phase_ = Phase::Initialising;
    SerialLine& line = terminal.line();
    lineConnections_ << connect(&line, &SerialLine::readyRead, this, &TelephonyControl::onLineData)
                     << connect(&line, &SerialLine::received, this, &TelephonyControl::onCarrierChange)
                     << connect(&line, &SerialLine::hangUp, this, &TelephonyControl::onLineLost);
    line.setDtr(true);
    line.readAll(); // whatever the modem said before this call
    if (!line.write(kInitCommand)) onLineLost();
    if (phase_ == Phase::Initialising) startTimer(commandTimeoutSeconds_);
    return id;
}

void TelephonyControl::onLineData()
{
    if (!terminal_) return;
    SerialLine& line = terminal_->line();
    // Result codes are read only until the call connects; from then on the
    // text belongs to the host dialogue.
    while (phase_ == Phase::Initialising || phase_ == Phase::Dialling) {
        const QByteArray text = line.readLine();
        if (text.isEmpty()) return;
        const QByteArray code = text.trimmed();
        if (!code.isEmpty()) handleResult(code);
    }
}

void TelephonyControl::handleResult(const QByteArray& code)
{
    if (phase_ == Phase::Initialising) {
        if (code == "OK") startDial();
        else if (code == "ERROR") failPlacement(kModemError);
        return;
    }
    if (code.startsWith("CONNECT")) {
        timer_->stop();
        phase_ = Phase::Connected;
        report(callstate::kConnected);
    } else if (code == "BUSY") {
        endCall(disconnectmode::kBusy);
    } else if (code == "NO DIALTONE" || code == "NO DIAL TONE") {
        endCall(disconnectmode::kNoDialtone);
    } else if (code == "NO ANSWER" || code == "NO CARRIER") {
        endCall(disconnectmode::kNoAnswer);
    } else if (code == "ERROR") {
        endCall(disconnectmode::kUnavailable);
    }
}

void TelephonyControl::startDial()
{
    phase_ = Phase::Dialling;
    reply(request_, kPlaced);
    report(callstate::kDialtone);
    // A line that fails under the write has ended the call already.
    if (!terminal_->line().write(QByteArrayLiteral("ATDT") + dialString_ + '\r')) onLineLost();
    if (phase_ != Phase::Dialling) return;
    report(callstate::kDialing);
    startTimer(dialTimeoutSeconds_);
}

void TelephonyControl::onCarrierChange()
{
    if (phase_ != Phase::Connected || !terminal_) return;
    // The host session reads what came with the loss before the queued
    // events of the disconnect reach it.
    if (!terminal_->line().carrierDetect()) endCall(disconnectmode::kNormal);
}

// The device went away or the line closed: nothing more can come of the
// call, so it ends now as a failed one rather than at the end of its timer.
void TelephonyControl::onLineLost()
{
    switch (phase_) {
    case Phase::Initialising: failPlacement(kNoDevice); return;
    case Phase::Dialling: endCall(disconnectmode::kUnavailable); return;
    case Phase::Connected: onCarrierChange(); return;
    case Phase::None:
    case Phase::HangingUp: return;
    }
}

void TelephonyControl::onTimeout()
{
    if (phase_ == Phase::Initialising) {
        failPlacement(kModemError);
    } else if (phase_ == Phase::Dialling) {
        // Any character ends a dial still in progress.
        if (terminal_) terminal_->line().write(QByteArrayLiteral("\r"));
        endCall(disconnectmode::kNoAnswer);
    }
}

void TelephonyControl::startTimer(int seconds) { timer_->start(std::max(1, seconds) * 1000); }

// ------------------------------------------------------------ ending a call

void TelephonyControl::dropCall()
{
    if (phase_ == Phase::None || phase_ == Phase::HangingUp || !terminal_) return;
    phase_ = Phase::HangingUp;
    timer_->stop();
    SerialLine& line = terminal_->line();
    // A modem set to hang up on DTR has done so now; one that is not (or a
    // line without DTR) is told in words.
    line.setDtr(false);
    if (line.isOpen() && !line.hungUp()) {
        // The modem's silence counts from the last byte that left the port,
        // and after a cut-off transfer the port may still hold a minute of
        // it: nothing queued matters once the call is being dropped.
        line.discardOutput();
        platform::pauseFor(clock_, escapeGuardSeconds_);
        line.write(kEscape);
        platform::pauseFor(clock_, escapeGuardSeconds_);
        line.readAll();
        line.write(kHangUp);
        awaitModemAnswer(commandTimeoutSeconds_);
    }
    if (terminal_) terminal_->line().setDtr(true);
    endCall(disconnectmode::kNormal);
}

// Reads result codes until the modem says OK (or NO CARRIER) or time is up.
bool TelephonyControl::awaitModemAnswer(double seconds)
{
    return platform::waitUntil(clock_, seconds, [this] {
        if (!terminal_) return true;
        SerialLine& line = terminal_->line();
        for (QByteArray text = line.readLine(); !text.isEmpty(); text = line.readLine()) {
            const QByteArray code = text.trimmed();
            if (code == "OK" || code == "NO CARRIER") return true;
        }
        return !line.isOpen() || line.hungUp();
    });
}

void TelephonyControl::endCall(int disconnectMode)
{
    releaseLine();
    report(callstate::kDisconnected, disconnectMode);
    report(callstate::kIdle);
}

void TelephonyControl::failPlacement(qint32 result)
{
    const qint32 id = request_;
    releaseLine();
    reply(id, result);
}

void TelephonyControl::releaseLine()
{
    timer_->stop();
    for (const auto& c : lineConnections_) disconnect(c);
    lineConnections_.clear();
    phase_ = Phase::None;
    callHandle_ = 0;
    // We may be inside the line's own signal: close it from the event loop,
    // unless a new call has taken it by then.
    QPointer<SerialTerminal> terminal = terminal_;
    terminal_ = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, terminal] {
            if (terminal && phase_ == Phase::None) terminal->setPortOpen(false);
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------ events

void TelephonyControl::reply(qint32 requestId, qint32 result)
{
    QMetaObject::invokeMethod(
        this, [this, requestId, result] { emit callFailed(requestId, result); }, Qt::QueuedConnection);
}

void TelephonyControl::report(int state, int disconnectMode)
{
    QMetaObject::invokeMethod(
        this, [this, state, disconnectMode] { emit callState(state, disconnectMode); }, Qt::QueuedConnection);
}

} // namespace zeltwin
