#include "modem_line.h"

#include "platform/ansi_text.h"
#include "zeltwin/shell/host_password.h"
#include "zeltwin/send/runtime_error.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/shell/service.h"

#include <QFileInfo>

namespace zeltwin::app {

ModemLine::ModemLine(zeltwin::TapiComm& window, ProgramState& state, platform::Clock& clock,
                     platform::Prompter& prompter)
    : window_(window), telephony_(clock), waits_(clock, state, prompter)
{
    // The device lives in the settings alone; a change there counts from
    // the next call or the next look at the list.
    telephony_.setDeviceSource([this] { return window_.service().Device(); });
}

void ModemLine::attach()
{
    zeltwin::TapiComm* window = &window_;
    QObject::connect(&telephony_, &zeltwin::TelephonyControl::callState, window, &zeltwin::TapiComm::PDQTapi1_CallState);
    // The status bar says only that the call could not be placed; the
    // terminal keeps the device, why, and what to do about it.
    QObject::connect(&telephony_, &zeltwin::TelephonyControl::callFailed, window, [this](qint32, qint32 result) {
        if (result != zeltwin::TelephonyControl::kPlaced)
            window_.PDQComm1().disp(QStringLiteral("\r\nUnable to place call: ") + placementFailure(result)
                                    + QStringLiteral("\r\n") + placementNextStep(result));
    });
    QObject::connect(&telephony_, &zeltwin::TelephonyControl::callFailed, window, &zeltwin::TapiComm::PDQTapi1_CallFailed);
    QObject::connect(&telephony_, &zeltwin::TelephonyControl::locationChange, window,
                     &zeltwin::TapiComm::PDQTapi1_LocationChange);
    window_.setTelephony(this);
    window_.setPasswordMaker(zeltwin::MakeHostPassword);
    zeltwin::ModemWare* waits = &waits_;
    window_.setSerialWaits(zeltwin::SerialWaits{
        [waits](zeltwin::SerialTerminal& terminal, const QStringList& targets, int timeoutSeconds) {
            zeltwin::TerminalWaitPort port(terminal);
            QList<QByteArray> onTheLine;
            for (const QString& target : targets) onTheLine << platform::toAnsi(target);
            QByteArray text = waits->WaitForFirst(port, onTheLine, static_cast<qint16>(timeoutSeconds), true, true);
            return zeltwin::WaitOutcome{waits->GetWaitResult(), std::move(text), waits->MatchedTarget()};
        },
        [waits](zeltwin::SerialTerminal& terminal) {
            zeltwin::TerminalWaitPort port(terminal);
            waits->WaitTransferDone(port);
        }});
}

QString ModemLine::placementFailure(qint32 result) const
{
    using zeltwin::TelephonyControl;
    const QString device = telephony_.currentDevice();
    switch (result) {
    case TelephonyControl::kNoDevice: {
        // The line's own words name the device, when it could not be opened.
        const QString why = window_.PDQComm1().errorString();
        return why.isEmpty() ? device + QStringLiteral(": the device cannot be opened or went away") : why;
    }
    case TelephonyControl::kModemError: return device + QStringLiteral(": the modem did not answer, or answered ERROR");
    case TelephonyControl::kCallExists: return device + QStringLiteral(": a call is already up");
    case TelephonyControl::kBadNumber: return QStringLiteral("there is no number to dial");
    default: return device + QStringLiteral(": error %1").arg(result);
    }
}

QString ModemLine::placementNextStep(qint32 result) const
{
    const QString device = telephony_.currentDevice();
    if (result != zeltwin::TelephonyControl::kNoDevice || device.isEmpty() || QFileInfo::exists(device)) return {};
    return QStringLiteral("There is no device %1.\r\nPlug the modem in, or choose its device under \"Connect Using:\" "
                          "in Setup, Modem.\r\n")
        .arg(device);
}

zeltwin::PlaceCallResult ModemLine::placeCall(const QString& number, const PreparedBatch& batch)
{
    window_.setCallBatch(batch);
    const qint32 request = telephony_.placeCall(window_.PDQComm1(), number);
    if (telephony_.refusal() == zeltwin::TelephonyControl::kDeviceInUse) {
        const zeltwin::RuntimeError error = zeltwin::makeError(zeltwin::runtime_errors::kModemInUse);
        return {false, error.number, error.description, telephony_.refusalHolder()};
    }
    window_.setCallRequest(static_cast<quint32>(request));
    return {};
}

void ModemLine::endForExit()
{
    zeltwin::SerialTerminal& terminal = window_.PDQComm1();
    // First, so that the hang-up below has the line back.
    if (terminal.transferProcessId() != 0) terminal.abandonTransfer();
    if (telephony_.hasCall()) telephony_.dropCall();
    if (!terminal.portOpen()) return;
    terminal.line().setDtr(false);
    terminal.setPortOpen(false);
}

QStringList ModemLine::deviceNames() { return telephony_.deviceList(); }

// The current device is the `Device` setting, which the dialog names here
// and stores on OK: there is no other copy to select.
void ModemLine::selectDevice(const QString&) {}

int ModemLine::currentDeviceIndex() { return static_cast<int>(deviceNames().indexOf(telephony_.currentDevice())); }

zeltwin::SetupTelephony::Locations ModemLine::locations()
{
    Locations result;
    for (const auto& location : telephony_.locations()) result.names << location.name;
    result.current = static_cast<int>(result.names.indexOf(telephony_.currentLocation()));
    return result;
}

void ModemLine::setCurrentLocation(const QString& name) { telephony_.setCurrentLocation(name); }

// The modem has no dialogs of its own: the dial prefix belongs to the
// location, the line settings to the serial terminal control.
void ModemLine::showDialingProperties(const QString&) {}

void ModemLine::configureCurrentDevice() {}

} // namespace zeltwin::app
