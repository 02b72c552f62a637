#pragma once
// What the setup dialogs need of the program around them: the main window
// (to centre over and to show the prepare-claims picture), the prompter,
// the program folder, the telephony control, the printer and the host
// password rule. The main window fills one of these; tests give fakes.
//
// Control arrays of the dialogs are widgets named name_index
// (txtMap_0 ... txtMap_13, optFormat_0, txtPassword_1, Text1_3 ...), the
// same convention as the main window's menu items.

#include "platform/program_folder.h"
#include "zeltwin/shell/host_password.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform {
class Launcher;
class Printer;
class Prompter;
} // namespace platform

namespace zeltwin {

// The telephony control as the connection dialog uses it.
class SetupTelephony {
public:
    virtual ~SetupTelephony() = default;

    // The names of the telephony devices, in the control's order.
    virtual QStringList deviceNames() = 0;
    // Makes the device of that name current (nothing when there is none).
    virtual void selectDevice(const QString& name) = 0;
    // The current device's index in deviceNames(); -1 when there is none.
    virtual int currentDeviceIndex() = 0;
    // Why devices of this machine are not among deviceNames(), one line
    // each (for instance a port this user is not allowed to open).
    virtual QStringList missingDevices() { return {}; }

    struct Locations {
        QStringList names;
        int current = -1;
    };
    virtual Locations locations() = 0;
    // Takes effect at once; nothing is stored in the settings.
    virtual void setCurrentLocation(const QString& name) = 0;

    // The control's own dialogs.
    virtual void showDialingProperties(const QString& number) = 0;
    virtual void configureCurrentDevice() = 0;
};

struct SetupContext {
    platform::Prompter& prompter;
    platform::Launcher& launcher;
    platform::ProgramFolder programFolder;
    // Program folder + "/Reports" (ProgramState::ReportsFolder).
    QString reportsFolder;
    // The user's application-data folder (GetAppDataFolder), empty when unknown.
    QString appDataFolder;

    // The main window: the dialogs' parent, centred over; may be null.
    QWidget* mainWindow = nullptr;
    // May be null: the lists stay empty.
    SetupTelephony* telephony = nullptr;
    // The program's printer (the one the listings print on).
    platform::Printer* printer = nullptr;

    // The host logon password of a site ID.
    std::function<QString(const QString& siteId)> makeHostPassword = MakeHostPassword;
    // The main window's prepare-claims picture and its caption box, shown
    // or hidden together; the caption is "Prepare Claims (<keyword>)".
    std::function<void(bool shown, const QString& caption)> setPreparePicture;

    // The program's product name ("ZeltWin V9.00"), for the registry tool's About box.
    QString productName;
};

} // namespace zeltwin
