#pragma once
// The telephony control: places and drops modem calls through a Hayes AT
// modem on the serial line of the serial terminal control, and reports the
// call's progress with the standard call states and disconnect modes.
//
// A placement answers at once with a request identifier; the placement
// reply and the call states follow as queued events, so they run from the
// event loop (the connected state runs the whole host session inside it).

#include <QList>
#include <QObject>
#include <functional>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTimer;

namespace platform {
class Clock;
}

namespace zeltwin {

class SerialTerminal;

// Call states and disconnect modes, with their standard values.
namespace callstate {
inline constexpr int kIdle = 1, kDialtone = 8, kDialing = 16, kConnected = 256, kDisconnected = 16384;
}
namespace disconnectmode {
inline constexpr int kNormal = 1, kBusy = 32, kNoAnswer = 64, kUnavailable = 0x800, kNoDialtone = 0x1000;
}

// A dialling location: its name and what is dialled before every number.
struct DialLocation {
    QString name;
    QString dialPrefix;
};

class TelephonyControl : public QObject {
    Q_OBJECT
public:
    // Placement replies.
    static constexpr qint32 kPlaced = 0;
    static constexpr qint32 kNoDevice = 1;     // the device cannot be opened, or went away
    static constexpr qint32 kModemError = 2;   // the modem answered ERROR or nothing
    static constexpr qint32 kCallExists = 3;   // a call is already up
    static constexpr qint32 kBadNumber = 4;    // nothing dialable in the number
    // A placement refused at once, with no request and no reply: another
    // program holds the device.
    static constexpr qint32 kDeviceInUse = 5;

    explicit TelephonyControl(platform::Clock& clock, QObject* parent = nullptr);
    ~TelephonyControl() override;

    // --- devices: the serial ports present plus the device in use ---
    // Where the device to use is read, each time it is needed (the `Device`
    // setting in the program).
    void setDeviceSource(std::function<QString()> source) { deviceSource_ = std::move(source); }
    QStringList deviceList() const;
    // Why serial ports of this machine are not in the list (one line each).
    QStringList missingDevices() const;
    // The device the source names; the first port present when it names none.
    QString currentDevice() const;

    // --- dialling locations; there is always at least one ---
    QList<DialLocation> locations() const { return locations_; }
    void setLocations(const QList<DialLocation>& locations);
    QString currentLocation() const;
    // False for a name that is not a location.
    bool setCurrentLocation(const QString& name);

    // --- calls ---
    // Non-zero while a call exists (being dialled, connected or dropped).
    quint32 currentCall() const { return callHandle_; }
    bool hasCall() const { return callHandle_ != 0; }
    // Opens the terminal's port on the current device and dials `number`
    // after the current location's prefix. Returns the request identifier,
    // or 0 when the placement was refused at once (refusal() says why).
    qint32 placeCall(SerialTerminal& terminal, const QString& number);
    qint32 refusal() const { return refusal_; }
    // After a refusal: who holds the device, when its lock file says
    // ("/dev/ttyUSB0 is in use by minicom (process 812)"); else empty.
    QString refusalHolder() const { return refusalHolder_; }
    // Drops DTR, then escapes to the modem's command mode and hangs up.
    void dropCall();

    // Silence the modem wants around its "+++" escape.
    void setEscapeGuardSeconds(double seconds) { escapeGuardSeconds_ = seconds; }
    // How long the modem may take to answer a command, and to answer a dial.
    void setCommandTimeoutSeconds(int seconds) { commandTimeoutSeconds_ = seconds; }
    void setDialTimeoutSeconds(int seconds) { dialTimeoutSeconds_ = seconds; }

signals:
    void callState(int state, int disconnectMode);
    void callFailed(qint32 requestId, qint32 result);
    void locationChange();

private:
    enum class Phase { None, Initialising, Dialling, Connected, HangingUp };

    void onLineData();
    void onCarrierChange();
    void onLineLost();
    void onTimeout();
    void handleResult(const QByteArray& code);
    void startDial();
    void endCall(int disconnectMode);
    void failPlacement(qint32 result);
    void releaseLine();
    void reply(qint32 requestId, qint32 result);
    void report(int state, int disconnectMode = 0);
    void startTimer(int seconds);
    bool awaitModemAnswer(double seconds);

    platform::Clock& clock_;
    std::function<QString()> deviceSource_;
    QList<DialLocation> locations_;
    int currentLocation_ = 0;

    QPointer<SerialTerminal> terminal_;
    QList<QMetaObject::Connection> lineConnections_;
    QTimer* timer_ = nullptr;
    Phase phase_ = Phase::None;
    qint32 lastRequest_ = 0;
    qint32 request_ = 0;
    qint32 refusal_ = kPlaced;
    QString refusalHolder_;
    quint32 lastHandle_ = 0;
    quint32 callHandle_ = 0;
    QByteArray dialString_;
    // A stock modem wants a second of silence around "+++". What was still
    // queued is dropped first; the pause keeps a margin for the port's last
    // few bytes and for the modem's timer.
    double escapeGuardSeconds_ = 1.2;
    int commandTimeoutSeconds_ = 5;
    int dialTimeoutSeconds_ = 90;
};

// The serial ports of this machine as the running user finds them.
struct SerialPortScan {
    QStringList usable;  // device paths this user may open
    QStringList missing; // "<device path>: <why it is not listed>"
};

// Where the kernel lists its terminals, where their device files and their
// lasting names are, and how to check whether this user may open a device
// (0 or an errno value) without opening it. The defaults are this machine's.
struct SerialPortPlaces {
    QString ttyClass = QStringLiteral("/sys/class/tty");
    QString devices = QStringLiteral("/dev");
    QString byId = QStringLiteral("/dev/serial/by-id");
    std::function<int(const QString& device)> openError;
};
SerialPortScan scanSerialPorts(const SerialPortPlaces& places = {});

// The serial ports this user may open (device paths under /dev).
QStringList presentSerialPorts();

} // namespace zeltwin
