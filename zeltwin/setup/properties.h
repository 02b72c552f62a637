#pragma once
// Properties ("Setup Modem"): the dial-up connection of the settings -- the
// connection name, local or toll-free dial-in, the user's own number, the
// transfer protocol, dial attempts, the reports folder and the telephony
// device -- and, acting at once on the telephony control, the dialling
// location and the control's own configuration dialogs.

#include "zeltwin/setup/setup_context.h"

#include <QDialog>
#include <memory>

class CService;

namespace Ui {
class Properties;
}

namespace zeltwin {

// The index of the dial-attempts list (entries "1" to "50") that a stored
// DialAttempts selects, and the attempts text it stands for: out of range
// or not a number gives "5".
struct DialAttemptsChoice {
    QString text;
    int index;
};
DialAttemptsChoice dialAttemptsChoice(const QString& stored);

class Properties : public QDialog {
    Q_OBJECT
public:
    explicit Properties(const SetupContext& context);
    ~Properties() override;

    void Display(CService& service);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdConfigDev_Click();
    void cmdConfigLoc_Click();

    bool changed() const { return changed_; }
    void reject() override;

private:
    void fill(const CService& service);
    void fillDevices(const QString& device);
    void fillLocations();
    void store(CService& service) const;
    void wireEvents();
    bool downloadFolderExists() const;
    // False when the device named does not exist and the user would rather change it.
    bool missingDeviceKept();
    // False, after saying so, when a number of the office's own is in the
    // box in a form that would not be dialled.
    bool ownNumberDialsAsTyped();

    const SetupContext& ctx_;
    std::unique_ptr<Ui::Properties> ui_;
    bool changed_ = false;
    QString openingAttempts_;
    bool fillingLocations_ = false;
};

} // namespace zeltwin
