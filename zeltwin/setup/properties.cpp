/*
 * Edits the dial-up settings: service name, local or toll-free number, own phone, transfer
 * protocol, dial attempts, download folder, and the device and dialing location that
 * ctx_.telephony offers. Display fills the controls, clears changed_, runs the dialog modally and
 * stores only when changed_ is still set; reject clears it. The dial-attempts list is not wired to
 * changed_, so cmdOK_Click compares its value with the one captured at fill. OK checks, in order,
 * that the own phone dials as typed, replaces a missing download folder with the reports folder,
 * checks storability and confirms a missing device path. A location choice goes straight to the
 * telephony object, except while fillLocations is filling the list.
 */
#include "properties.h"

#include "dialog_support.h"
#include "field_names.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/prompter.h"
#include "ui_properties.h"
#include "zeltwin/shell/clearinghouse.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <QDir>
#include <QFileInfo>

namespace zeltwin {
namespace {

using platform::basic::Trim;
using platform::basic::UCase;
using platform::basic::Val;

// The attempts list holds 1 to this number, and a stored value outside that range is replaced.
constexpr int kAttemptEntries = 50;

QString folderWithSeparator(const QString& folder)
{
    // Adds platform::kSeparator only when it is not already the last character, so repeated calls
    // add it once.
    return folder.endsWith(QLatin1Char(platform::kSeparator)) ? folder : folder + QLatin1Char(platform::kSeparator);
}

// Said when the office's own number would not be dialled as typed: the
// call would go to the clearinghouse's number instead, unseen.
QString ownNumberRefusal(const QString& typed)
{
    return QStringLiteral("The telephone number \"") + typed
           + QStringLiteral("\" cannot be dialled as typed: type 7 digits for a local number, or 11 digits "
                            "(1, the area code and the number), without other characters.\r"
                            "Leave the box empty to dial Zelt's number.");
}

} // namespace

DialAttemptsChoice dialAttemptsChoice(const QString& stored)
{
    QString text = stored;
    // Out-of-range values fall back to "5": stored "0" or "60" gives text "5" and index 4, while
    // "12" gives index 11.
    if (Val(text) > kAttemptEntries || Val(text) < 1) text = QStringLiteral("5");
    // Val(text) - 1 lies in 0 .. 49 here, so the rounding always fits.
    return {text, platform::basic::CInt(Val(text) - 1).value_or(4)};
}

Properties::Properties(const SetupContext& context)
    : QDialog(context.mainWindow), ctx_(context), ui_(std::make_unique<Ui::Properties>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setup_ui::nameFieldsAfterLabels(*this);
    wireEvents();
}

Properties::~Properties() = default;

void Properties::wireEvents()
{
    const auto markChanged = [this] { changed_ = true; };
    for (QLineEdit* box : {ui_->txtName, ui_->txtPhone, ui_->txtDPath})
        connect(box, &QLineEdit::textChanged, this, markChanged);
    for (QRadioButton* option : {ui_->optLocal, ui_->optTollFree, ui_->optKermit, ui_->optZModem}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) changed_ = true;
        });
    }
    connect(ui_->cboDevice, &QComboBox::currentIndexChanged, this, markChanged);
    // A device path may be typed by hand, as for a port the list cannot show.
    connect(ui_->cboDevice, &QComboBox::editTextChanged, this, markChanged);
    connect(ui_->cboLocation, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Skipped while fillLocations rebuilds the list, so clearing and adding entries do not
        // change the telephony location.
        if (fillingLocations_ || index < 0 || !ctx_.telephony) return;
        ctx_.telephony->setCurrentLocation(ui_->cboLocation->itemText(index));
    });
    connect(ui_->cmdOK, &QPushButton::clicked, this, &Properties::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &Properties::cmdCancel_Click);
    connect(ui_->cmdConfigDev, &QPushButton::clicked, this, &Properties::cmdConfigDev_Click);
    connect(ui_->cmdConfigLoc, &QPushButton::clicked, this, &Properties::cmdConfigLoc_Click);

    // The name is set by the program only; the phone takes digits. The
    // reports folder is a path and keeps its case.
    setup_ui::setKeyRule(ui_->txtPhone, setup_ui::keys::only(QString::fromLatin1(setup_ui::kDigits)));
}

void Properties::fill(const CService& s)
{
    ui_->txtName->setText(s.Name());
    // A blank stored name shows "ZELT", which is stored if anything else changed.
    if (Trim(ui_->txtName->text()).isEmpty()) ui_->txtName->setText(QStringLiteral("ZELT"));
    (UCase(s.Number()).contains(QLatin1String("LOCAL")) ? ui_->optLocal : ui_->optTollFree)->setChecked(true);
    // A blank-only stored phone shows an empty box, which means the default number is dialled.
    ui_->txtPhone->setText(Trim(s.Phone()).isEmpty() ? QString() : s.Phone());
    (UCase(s.Protocol()).contains(QLatin1String("KERMIT")) ? ui_->optKermit : ui_->optZModem)->setChecked(true);
    ui_->cmbModem->clear();
    // Entry n sits at index n - 1, which dialAttemptsChoice relies on.
    for (int n = 1; n <= kAttemptEntries; ++n) ui_->cmbModem->addItem(QString::number(n));
    const DialAttemptsChoice attempts = dialAttemptsChoice(s.DialAttempts());
    ui_->cmbModem->setCurrentIndex(attempts.index);
    // Kept for cmdOK_Click, since changes to the attempts list do not set changed_.
    openingAttempts_ = attempts.text;
    ui_->txtDPath->setText(s.DownloadPath());
    // A blank download path shows the reports folder, with its separator added.
    if (Trim(ui_->txtDPath->text()).isEmpty()) ui_->txtDPath->setText(folderWithSeparator(ctx_.reportsFolder));
    setup_ui::keepRoomForPath(ui_->txtDPath);
    fillDevices(s.Device());
    fillLocations();
}

void Properties::fillDevices(const QString& device)
{
    ui_->cboDevice->clear();
    const QStringList missing = ctx_.telephony ? ctx_.telephony->missingDevices() : QStringList();
    ui_->lblDeviceNote->setText(missing.isEmpty() ? QString()
                                                  : QStringLiteral("Not listed:\n") + missing.join(QLatin1Char('\n')));
    ui_->lblDeviceNote->setVisible(!missing.isEmpty());
    if (!ctx_.telephony) return;
    ui_->cboDevice->addItems(ctx_.telephony->deviceNames());
    // The telephony object decides which entry matches the stored device; the list follows its
    // index.
    ctx_.telephony->selectDevice(device);
    const int index = ctx_.telephony->currentDeviceIndex();
    const int count = ui_->cboDevice->count();
    // An index past the end is clamped to the last entry: index 5 with 3 entries selects index 2.
    // An index of -1 leaves nothing selected.
    ui_->cboDevice->setCurrentIndex(index >= count ? count - 1 : index);
}

void Properties::fillLocations()
{
    fillingLocations_ = true;
    ui_->cboLocation->clear();
    SetupTelephony::Locations locations;
    if (ctx_.telephony) locations = ctx_.telephony->locations();
    ui_->cboLocation->addItems(locations.names);
    ui_->cboLocation->setCurrentIndex(-1);
    // The flag is cleared before the current location is selected, so that selection does reach
    // setCurrentLocation.
    fillingLocations_ = false;
    // Selecting the entry makes it the control's location, as a choice does.
    if (locations.current >= 0 && locations.current < ui_->cboLocation->count())
        ui_->cboLocation->setCurrentIndex(locations.current);
}

void Properties::Display(CService& service)
{
    fill(service);
    setup_ui::centreOver(*this, ctx_.mainWindow);
    changed_ = false;
    exec();
    if (changed_) store(service);
}

void Properties::store(CService& s) const
{
    s.setName(Trim(ui_->txtName->text()));
    s.setNumber(ui_->optLocal->isChecked() ? QStringLiteral("LOCAL") : QStringLiteral("TOLLFREE"));
    // A phone that would not dial as typed is stored empty; cmdOK_Click has already refused such
    // text, so this only guards store.
    s.setPhone(clearinghouse::dialsAsTyped(ui_->txtPhone->text()) ? ui_->txtPhone->text() : QString());
    s.setProtocol(ui_->optKermit->isChecked() ? QStringLiteral("KERMIT") : QStringLiteral("ZMODEM"));
    s.setDialAttempts(ui_->cmbModem->currentText());
    s.setDownloadPath(Trim(ui_->txtDPath->text()));
    s.setDevice(ui_->cboDevice->currentText());
    s.setDirty(true);
}

bool Properties::downloadFolderExists() const
{
    const QString path = Trim(ui_->txtDPath->text());
    return !path.isEmpty() && platform::findExisting(path).has_value();
}

void Properties::cmdOK_Click()
{
    // Compared numerically, so a different attempt count marks the form changed even with no other
    // edit.
    if (Val(ui_->cmbModem->currentText()) != Val(openingAttempts_)) changed_ = true;
    if (!ownNumberDialsAsTyped()) return;
    if (!downloadFolderExists()) {
        // The reports folder is created if missing. Resetting the box fires markChanged, so the
        // replacement path is stored.
        if (!QDir(ctx_.reportsFolder).exists()) QDir().mkpath(ctx_.reportsFolder);
        ctx_.prompter.message(QStringLiteral("The download path you specified does not exist.\rIt will default to ")
                                  + ctx_.reportsFolder,
                              platform::Buttons::Ok, platform::Icon::None, QString::fromLatin1(kProgramTitle));
        // A folder keeps its case; only its final separator is added.
        ui_->txtDPath->setText(folderWithSeparator(ctx_.reportsFolder));
    }
    if (changed_ && !setup_ui::storableOrRefused(ctx_.prompter, QString::fromLatin1(kProgramTitle),
                                                 {{ui_->txtName, QStringLiteral("Service Name")},
                                                  {ui_->txtPhone, QStringLiteral("Telephone Number")},
                                                  {ui_->txtDPath, QStringLiteral("Reports Path")},
                                                  {ui_->cboDevice, QStringLiteral("Connect Using")}}))
        return;
    // Checked last, after the fields are known to be storable.
    if (!missingDeviceKept()) return;
    accept();
}

// A device that is not there cannot dial: the office hears of it here, not
// from a failed send. A modem set up before it is plugged in may be kept.
bool Properties::missingDeviceKept()
{
    const QString device = Trim(ui_->cboDevice->currentText());
    // Only text starting with the separator is treated as a device path and checked for existence;
    // list names without it pass.
    if (!device.startsWith(QLatin1Char(platform::kSeparator)) || QFileInfo::exists(device)) return true;
    const auto answer = ctx_.prompter.message(
        QStringLiteral("There is no device %1: the modem is not plugged in, or its device has another name.\r"
                       "Keep %1 under \"Connect Using:\"?")
            .arg(device),
        platform::Buttons::YesNo, platform::Icon::Exclamation, QString::fromLatin1(kProgramTitle));
    if (answer == platform::Answer::Yes) return true;
    ui_->cboDevice->setFocus();
    return false;
}

bool Properties::ownNumberDialsAsTyped()
{
    const QString typed = ui_->txtPhone->text();
    // An empty box is allowed, since it means the default number is dialled.
    if (typed.isEmpty() || clearinghouse::dialsAsTyped(typed)) return true;
    ctx_.prompter.message(ownNumberRefusal(typed), platform::Buttons::Ok, platform::Icon::Exclamation,
                          QString::fromLatin1(kProgramTitle));
    ui_->txtPhone->setFocus();
    ui_->txtPhone->selectAll();
    return false;
}

void Properties::cmdCancel_Click() { reject(); }

void Properties::reject()
{
    changed_ = false;
    QDialog::reject();
}

void Properties::cmdConfigDev_Click()
{
    if (ctx_.telephony) ctx_.telephony->configureCurrentDevice();
}

void Properties::cmdConfigLoc_Click()
{
    if (!ctx_.telephony) return;
    ctx_.telephony->showDialingProperties(QStringLiteral("LOCAL"));
    // The list is refilled because the dialing-properties dialog may add, remove or switch
    // locations.
    fillLocations();
}

} // namespace zeltwin
