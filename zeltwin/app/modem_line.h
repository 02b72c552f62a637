#pragma once
// The modem line attached to the main window: the telephony control (a
// Hayes modem on the serial terminal control's line), the serial wait loop
// and the views of them that the window, the dialling and the connection
// dialog use.

#include "zeltwin/line/modem_ware.h"
#include "zeltwin/send/send_interfaces.h"
#include "zeltwin/line/telephony_control.h"
#include "zeltwin/setup/setup_context.h"
#include "zeltwin/window/tapi_comm.h"

struct ProgramState;

namespace zeltwin::app {

class ModemLine final : public zeltwin::TelephonyLink, public zeltwin::CallControl, public zeltwin::SetupTelephony {
public:
    ModemLine(zeltwin::TapiComm& window, ProgramState& state, platform::Clock& clock, platform::Prompter& prompter);

    // Gives the window its telephony control, serial waits and password.
    void attach();

    zeltwin::TelephonyControl& telephony() { return telephony_; }
    zeltwin::ModemWare& waits() { return waits_; }

    // The window's view (TelephonyLink).
    bool hasCall() const override { return telephony_.hasCall(); }
    void dropCall() override { telephony_.dropCall(); }
    QString currentDevice() const override { return telephony_.currentDevice(); }
    QString currentLocation() const override { return telephony_.currentLocation(); }

    // The dialling's view (CallControl).
    zeltwin::PlaceCallResult placeCall(const QString& number, const PreparedBatch& batch) override;
    SessionOutcome sessionOutcome() const override { return window_.callOutcome(); }
    bool holdsCall() const override { return telephony_.hasCall(); }
    void hangUp() override { window_.DoHangup(); }

    // Puts the line in order for the program's end, in the middle of a
    // session too: the transfer program ended, the call dropped (DTR, then
    // the modem told to hang up) and the port closed, which releases the
    // modem's lock.
    void endForExit();

    // The connection dialog's view (SetupTelephony).
    QStringList deviceNames() override;
    void selectDevice(const QString& name) override;
    int currentDeviceIndex() override;
    QStringList missingDevices() override { return telephony_.missingDevices(); }
    Locations locations() override;
    void setCurrentLocation(const QString& name) override;
    void showDialingProperties(const QString& number) override;
    void configureCurrentDevice() override;

private:
    // Why a placement failed, naming the device.
    QString placementFailure(qint32 result) const;
    // What the user can do about it, as a line; empty when nothing to say.
    QString placementNextStep(qint32 result) const;

    zeltwin::TapiComm& window_;
    zeltwin::TelephonyControl telephony_;
    zeltwin::ModemWare waits_;
};

} // namespace zeltwin::app
