#include "config_dialog.h"

#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"
#include "platform/prompter.h"
#include "ui_config_dialog.h"

namespace qdecp {

QString retrieveText(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return QStringLiteral("1");
    case Qt::PartiallyChecked: return QStringLiteral("2");
    case Qt::Unchecked: break;
    }
    return QStringLiteral("0");
}

Qt::CheckState checkStateForRetrieve(int value)
{
    switch (value) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

std::variant<int, Failure> retrieveValue(const QString& text)
{
    // No qdecp.ini yet, or no value in it: the box starts clear, as Save
    // would then store it, without an error on a new installation.
    if (platform::basic::Trim(text).isEmpty()) return 0;
    bool ok = false;
    const double number = platform::basic::Trim(text).toDouble(&ok);
    if (!ok) return failures::typeMismatch();
    const auto whole = platform::basic::CInt(number);
    if (!whole) return Failure{6, QStringLiteral("Overflow")};
    if (*whole < 0 || *whole > 2) return failures::invalidPropertyValue();
    return *whole;
}

ConfigDialog::ConfigDialog(FrontEndState& state, QdecpSettings& settings, ErrorReporter& reporter,
                           platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmConfig>()), state_(state), settings_(settings),
      reporter_(reporter), prompter_(prompter)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui_->cmdFileDialog, &QPushButton::clicked, this, &ConfigDialog::cmdFileDialogClick);
    connect(ui_->cmdSave, &QPushButton::clicked, this, &ConfigDialog::cmdSaveClick);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &ConfigDialog::cmdCancelClick);
    // Greyed is a state the program sets; the user only ticks or clears.
    connect(ui_->cbPTEClaims, &QCheckBox::clicked, this, [this] { ui_->cbPTEClaims->setTristate(false); });
    formLoad();
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::formLoad()
{
    const QString path = settings_.GetIniVal(keys::kAppSection, keys::kPathKey);
    state_.sWorkDir = workFolderFromSetting(path);
    // The setting as the user typed it: Save keeps a "~" for the home folder.
    ui_->tbPath->setText(path);
    const auto value = retrieveValue(settings_.GetIniVal(keys::kPteSection, keys::kRetrieveKey));
    if (const auto* failure = std::get_if<Failure>(&value)) {
        if (reporter_.report(*failure, QStringLiteral("Sub: Form_Load"))) reject();
        return;
    }
    ui_->cbPTEClaims->setCheckState(checkStateForRetrieve(std::get<int>(value)));
}

void ConfigDialog::cmdFileDialogClick()
{
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Select QD ECP App");
    const auto picked = prompter_.openFile(request);
    // A cancelled picker leaves the folder as it was.
    if (!picked || picked->isEmpty()) return;
    ui_->tbPath->setText(ParsePath(*picked, 16, true));
}

void ConfigDialog::cmdSaveClick()
{
    // A folder that qdecp.ini cannot hold would come back as another one.
    if (!settings_.canStore(ui_->tbPath->text())) {
        prompter_.message(platform::cannotStoreMessage(QStringLiteral("QD ECP working directory"),
                                                       platform::firstNonAnsiCharacter(ui_->tbPath->text())),
                          platform::Buttons::Ok, platform::Icon::Exclamation, windowTitle());
        ui_->tbPath->setFocus();
        return;
    }
    settings_.SetIniVal(keys::kAppSection, keys::kPathKey, ui_->tbPath->text());
    settings_.SetIniVal(keys::kPteSection, keys::kRetrieveKey, retrieveText(ui_->cbPTEClaims->checkState()));
    accept();
}

void ConfigDialog::cmdCancelClick() { reject(); }

} // namespace qdecp
