#pragma once
// The setup dialogs in a temporary program folder, with a scripted
// prompter, a recording launcher, telephony control and printer, and a
// settings object; helpers to act on a dialog while it is shown modally.

#include "support/fake_prompter.h"
#include "support/recording_printer.h"
#include "support/temp_folder.h"
#include "zeltwin/setup/setup_dialogs.h"
#include "zeltwin/shell/service.h"

#include "platform/launcher.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace setup_test {

class RecordingLauncher final : public platform::Launcher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    std::optional<qint64> start(const QString& program, const QStringList& arguments, const QString&) override
    {
        started.push_back({program, arguments});
        return 77;
    }
    bool isRunning(qint64) override { return false; }
    void stop(qint64) override {}
    std::vector<Start> started;
};

class FakeTelephony final : public zeltwin::SetupTelephony {
public:
    QStringList devices;
    int deviceIndex = -1;        // what currentDeviceIndex() answers
    bool indexFollowsSelection = true;
    QStringList missing;         // what missingDevices() answers
    QStringList locationNames;
    int currentLocation = -1;
    QStringList calls;           // the operations, in order

    QStringList deviceNames() override { return devices; }
    void selectDevice(const QString& name) override
    {
        calls << QStringLiteral("selectDevice ") + name;
        if (indexFollowsSelection && devices.contains(name)) deviceIndex = int(devices.indexOf(name));
    }
    int currentDeviceIndex() override { return deviceIndex; }
    QStringList missingDevices() override { return missing; }
    Locations locations() override { return {locationNames, currentLocation}; }
    void setCurrentLocation(const QString& name) override
    {
        calls << QStringLiteral("setCurrentLocation ") + name;
        currentLocation = int(locationNames.indexOf(name));
    }
    void showDialingProperties(const QString& number) override { calls << QStringLiteral("dialingProperties ") + number; }
    void configureCurrentDevice() override { calls << QStringLiteral("configureDevice"); }
};

class SetupFixture : public ::testing::Test {
protected:
    SetupFixture();

    zeltwin::SetupContext context();
    zeltwin::SetupDialogs& dialogs();

    // Runs `show` (a Display call); while the dialog is on screen, `act`
    // gets it. A dialog the action leaves open is cancelled afterwards
    // (and the test told so, unless `mayStayOpen`).
    void whileShown(const std::function<void()>& show, const std::function<void(QDialog&)>& act,
                    bool mayStayOpen = false);

    QString reportsFolder() const { return folder.file(QStringLiteral("Reports")); }

    // OK with `text` in `box`, which the settings file cannot hold: the
    // message names `field` and the character, the box has the focus and
    // the dialog stays open.
    void expectRefused(QDialog& d, QWidget* box, const QString& field, const QString& character);

    // The dialogs are centred over it and sized before they show, as in
    // the program.
    QWidget mainWindow;
    testing_support::TempFolder folder;
    testing_support::FakePrompter prompter;
    RecordingLauncher launcher;
    FakeTelephony telephony;
    testing_support::RecordingPrinter printer;
    CService service;
    std::vector<std::pair<bool, QString>> preparePicture;  // every change of the main window's picture
    std::function<QString(const QString&)> hostPassword = [](const QString& siteId) {
        return QStringLiteral("pw-") + siteId.trimmed().toUpper();
    };
    QString appDataFolder;

private:
    std::unique_ptr<zeltwin::SetupDialogs> dialogs_;
};

template <typename W> W* child(const QWidget& parent, const QString& name)
{
    W* found = parent.findChild<W*>(name);
    if (!found) ADD_FAILURE() << "no control " << name.toStdString();
    return found;
}

inline QLineEdit* edit(const QWidget& parent, const char* name) { return child<QLineEdit>(parent, QString::fromLatin1(name)); }
inline QRadioButton* radio(const QWidget& parent, const char* name) { return child<QRadioButton>(parent, QString::fromLatin1(name)); }
void click(const QWidget& parent, const char* buttonName);
// The box shows `text` whole: put into it, with the cursor after it, the
// text starts at the box's left margin and ends inside the box.
void expectShownWhole(QLineEdit* box, const QString& text);
// Types `text` key by key into the box, as the user would.
void type(QLineEdit* box, const QString& text);
// The box loses the focus.
void leave(QLineEdit* box);

} // namespace setup_test
