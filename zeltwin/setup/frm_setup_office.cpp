/*
 * Edits a CService's office settings in a modal dialog. DisplayOffice fills the controls, clears
 * the change flags, runs the dialog and copies the controls back only while changed_ is still set;
 * reject clears it. Signal handlers set changed_, webSiteChanged_ and the caller's site-ID flag as
 * the user edits, and key rules filter what each box takes as it is typed. cmdOK_Click runs its
 * checks in a fixed order and stops at the first refusal, leaving the dialog open: site-ID length,
 * site-ID password, reserved codes, web login, web site confirmation, then storability.
 */
#include "frm_setup_office.h"

#include "dialog_support.h"
#include "field_names.h"
#include "platform/basic_runtime.h"
#include "platform/prompter.h"
#include "ui_frm_setup_office.h"
#include "zeltwin/shell/clearinghouse.h"
#include "zeltwin/shell/default_settings.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

namespace zeltwin {
namespace {

// Shared by the keystroke rule and the OK check so both refusals read the same.
const char* const kNoBlankInPassword = "The password cannot contain a space.";

using platform::basic::Trim;
using platform::basic::UCase;

// Matched whole and case-sensitively by isReservedSiteId, so "txt" would not match "TXT".
const char* const kReservedSiteIds[] = {"TXT", "INI", "SCR", "ZLT", "EXE", "BAT", "COM", "DAT",
                                        "DLL", "ICO", "DOC", "PIF", "CFG", "RPT", "CON"};

// Turns a check state into the "1" or "0" text the service keeps its yes/no settings as.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Serves both as the web site shown when the service has none and in the refusal that asks for it
// back.
QString defaultWebHost() { return QString::fromLatin1(zeltwin::clearinghouse::kWebHost); }

} // namespace

bool isReservedSiteId(const QString& siteId)
{
    for (const char* code : kReservedSiteIds) {
        if (siteId == QLatin1String(code)) return true;
    }
    return false;
}

// siteIdChanged_ binds to the caller's bool, which must outlive this dialog.
FrmSetupOffice::FrmSetupOffice(const SetupContext& context, bool& siteIdChanged)
    : QDialog(context.mainWindow), ctx_(context), ui_(std::make_unique<Ui::frmSetupOffice>()),
      siteIdChanged_(siteIdChanged)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The repeated password shares the label of the first.
    ui_->txtPassword_1->setAccessibleName(setup_ui::labelWords(ui_->lblPassword->text()) + QStringLiteral(", again"));
    setup_ui::nameFieldsAfterLabels(*this);
    wireEvents();
    setFilters();
    // DisplayOffice clears this again after fill, because fill's setText also fires textChanged.
    webSiteChanged_ = false;
}

FrmSetupOffice::~FrmSetupOffice() = default;

void FrmSetupOffice::wireEvents()
{
    const auto markChanged = [this] { changed_ = true; };
    for (QLineEdit* box : {ui_->txtOffice, ui_->txtLoginName, ui_->txtPassword_0, ui_->txtPassword_1,
                           ui_->txtBrowser, ui_->txtWebSite}) {
        connect(box, &QLineEdit::textChanged, this, markChanged);
        setup_ui::selectAllOnFocus(box);
    }
    // Set by any text change in the site-ID box, fill's included, and never cleared in this class,
    // so the caller's flag stays set afterwards.
    connect(ui_->txtOffice, &QLineEdit::textChanged, this, [this] { siteIdChanged_ = true; });
    // Cleared after fill, so after that only the user's edits of the web site count.
    connect(ui_->txtWebSite, &QLineEdit::textChanged, this, [this] { webSiteChanged_ = true; });
    for (QRadioButton* option : {ui_->optProduction, ui_->optTest, ui_->optAuto_0, ui_->optAuto_1}) {
        // toggled fires for the button turned off as well as the one turned on; only the "on" half
        // marks the form changed.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) changed_ = true;
        });
    }
    connect(ui_->chkTrackMsg, &QCheckBox::toggled, this, markChanged);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &FrmSetupOffice::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &FrmSetupOffice::cmdCancel_Click);
    connect(ui_->cmdBrowse, &QPushButton::clicked, this, &FrmSetupOffice::cmdBrowse_Click);
}

void FrmSetupOffice::setFilters()
{
    setup_ui::setKeyRule(ui_->txtOffice, setup_ui::keys::upperThenOnly(QString::fromLatin1(setup_ui::kLettersAndDigits)));
    setup_ui::setKeyRule(ui_->txtLoginName, setup_ui::keys::allBut(QStringLiteral(" ")));
    // The web site takes no blank in a password: one typed is refused aloud,
    // not dropped unseen.
    for (QLineEdit* box : {ui_->txtPassword_0, ui_->txtPassword_1}) {
        // Returning nullopt drops the key. A blank brings up the refusal with the information
        // icon, and focus goes back to the same box.
        setup_ui::setKeyRule(box, [this, box](QChar c) -> std::optional<QChar> {
            if (c != QLatin1Char(' ')) return c;
            refuse(QString::fromLatin1(kNoBlankInPassword), box, true);
            return std::nullopt;
        });
    }
    // The browser box holds a path: every character of a file name, case kept.
}

void FrmSetupOffice::fill(const CService& s)
{
    // A stored account of "TMP", in any case, leaves the site-ID box empty, so siteIdAccepted
    // refuses it until 3 characters are typed.
    if (UCase(s.Account()) != QLatin1String("TMP")) ui_->txtOffice->setText(s.Account());
    (s.Production() == QLatin1String("0") ? ui_->optTest : ui_->optProduction)->setChecked(true);
    ui_->txtLoginName->setText(s.LoginName());
    ui_->txtPassword_0->setText(s.Password());
    ui_->txtPassword_1->setText(s.Password());
    // An empty stored browser shows kDefaultBrowser, which store then saves if the form is
    // otherwise changed.
    ui_->txtBrowser->setText(s.Browser().isEmpty() ? QString::fromLatin1(zeltwin::kDefaultBrowser) : s.Browser());
    setup_ui::keepRoomForPath(ui_->txtBrowser);
    (s.AutoLogin() == QLatin1String("0") ? ui_->optAuto_1 : ui_->optAuto_0)->setChecked(true);
    ui_->txtWebSite->setText(s.WebSite().isEmpty() ? defaultWebHost() : s.WebSite());
    ui_->chkTrackMsg->setChecked(s.TrackMsg() == QLatin1String("1"));
}

// fill must run before the flags are cleared, since its setText calls fire the change handlers.
// exec blocks until accept or reject, and reject clears changed_, so a cancelled or closed dialog
// stores nothing.
void FrmSetupOffice::DisplayOffice(CService& service)
{
    fill(service);
    setup_ui::centreOver(*this, ctx_.mainWindow);
    changed_ = false;
    webSiteChanged_ = false;
    exec();
    if (changed_) store(service);
}

// Only the first password box is stored; webLoginAccepted has already required both boxes to
// match. The site ID is stored untrimmed because cmdOK_Click trimmed the box first.
void FrmSetupOffice::store(CService& s) const
{
    s.setAccount(ui_->txtOffice->text());
    s.setProduction(flag(ui_->optProduction->isChecked()));
    s.setDirty(true);
    s.setLoginName(Trim(ui_->txtLoginName->text()));
    s.setPassword(Trim(ui_->txtPassword_0->text()));
    s.setBrowser(Trim(ui_->txtBrowser->text()));
    s.setAutoLogin(flag(ui_->optAuto_0->isChecked()));
    s.setWebSite(Trim(ui_->txtWebSite->text()));
    s.setTrackMsg(flag(ui_->chkTrackMsg->isChecked()));
}

// With a null focus, only the message is shown and focus stays where it was.
void FrmSetupOffice::refuse(const QString& text, QWidget* focus, bool informationIcon)
{
    ctx_.prompter.message(text, platform::Buttons::Ok,
                          informationIcon ? platform::Icon::Information : platform::Icon::None,
                          QString::fromLatin1(kProgramTitle));
    if (focus) focus->setFocus();
}

void FrmSetupOffice::cmdOK_Click()
{
    // The trimmed text is written back before any check, so the length check and store see the
    // same text: " AB1 " becomes "AB1" and passes.
    ui_->txtOffice->setText(Trim(ui_->txtOffice->text()));
    if (!siteIdAccepted()) return;
    if (!siteIdPasswordAccepted()) return;
    if (isReservedSiteId(Trim(ui_->txtOffice->text()))) {
        refuse(QStringLiteral("The provider code is not allowed."), ui_->txtOffice);
        return;
    }
    if (!webLoginAccepted()) return;
    if (!webSiteAccepted()) return;
    // The storability check runs only when something changed, so OK on an untouched form just
    // closes it.
    if (changed_ && !setup_ui::storableOrRefused(ctx_.prompter, QString::fromLatin1(kProgramTitle),
                                                 {{ui_->txtOffice, QStringLiteral("Site ID")},
                                                  {ui_->txtLoginName, QStringLiteral("Login Name")},
                                                  {ui_->txtPassword_0, QStringLiteral("Password")},
                                                  {ui_->txtBrowser, QStringLiteral("Browser Executable Location")},
                                                  {ui_->txtWebSite, QStringLiteral("Web Site")}}))
        return;
    accept();
}

bool FrmSetupOffice::siteIdAccepted()
{
    if (ui_->txtOffice->text().size() == 3) return true;
    refuse(QStringLiteral("The site ID must be 3 characters"), ui_->txtOffice, true);
    return false;
}

bool FrmSetupOffice::siteIdPasswordAccepted()
{
    // The site-ID password is asked only when all three web-login boxes are empty and the site-ID
    // flag is set; any web-login text skips the question.
    const bool noWebLogin = ui_->txtLoginName->text().isEmpty() && ui_->txtPassword_0->text().isEmpty()
                            && ui_->txtPassword_1->text().isEmpty();
    if (!noWebLogin || !siteIdChanged_) return true;
    const auto answer = ctx_.prompter.secretInput(QStringLiteral("Please enter the Site ID password"),
                                                  QStringLiteral("Office Password"));
    // A cancelled prompt gives no answer and so an empty text, which fails silently without a
    // refusal.
    const QString typed = answer ? Trim(*answer) : QString();
    if (typed.isEmpty()) return false;
    // With no makeHostPassword, the expected value is empty and every answer is refused.
    const QString expected = ctx_.makeHostPassword ? ctx_.makeHostPassword(ui_->txtOffice->text()) : QString();
    if (expected.isEmpty() || typed != expected) {
        refuse(QStringLiteral("The password you entered is incorrect."), nullptr);
        return false;
    }
    return true;
}

bool FrmSetupOffice::webLoginAccepted()
{
    const QString first = ui_->txtPassword_0->text();
    const QString second = ui_->txtPassword_1->text();
    const QString login = ui_->txtLoginName->text();
    // All three boxes empty or blank means no web login is used, so the remaining checks are
    // skipped.
    if (Trim(first + second + login).isEmpty()) return true;
    // A pasted or stored blank would be cut off or sent as typed, unseen.
    for (QLineEdit* box : {ui_->txtPassword_0, ui_->txtPassword_1}) {
        if (!box->text().contains(QLatin1Char(' '))) continue;
        refuse(QString::fromLatin1(kNoBlankInPassword), box, true);
        return false;
    }
    // The two boxes are compared untrimmed, character for character.
    if (first != second) {
        refuse(QStringLiteral("The two passwords you entered do not match. Please re-enter both."), ui_->txtPassword_0);
        return false;
    }
    // Reached only with both password boxes empty but a login name typed, because blanks were
    // already refused above.
    if (Trim(first).isEmpty()) {
        refuse(QStringLiteral("Please enter your password."), ui_->txtPassword_0);
        return false;
    }
    // Reached with matching passwords but an empty login name.
    if (login.isEmpty()) {
        refuse(QStringLiteral("Please enter a login name."), ui_->txtLoginName);
        return false;
    }
    return true;
}

bool FrmSetupOffice::webSiteAccepted()
{
    // Asks only when the user edited the web site after fill; "No" refuses and keeps the dialog
    // open.
    if (!webSiteChanged_) return true;
    const auto answer = ctx_.prompter.message(
        QStringLiteral("The Web Site name should only be changed if instructed by an Zelt customer service "
                       "representative.\r\nAre you sure you want it changed?"),
        platform::Buttons::YesNo, platform::Icon::None, QString::fromLatin1(kProgramTitle));
    if (answer == platform::Answer::Yes) return true;
    refuse(QStringLiteral("Please set the Web Site back to ") + defaultWebHost()
               + QStringLiteral(" if it is not so already."),
           ui_->txtWebSite);
    return false;
}

void FrmSetupOffice::cmdCancel_Click() { reject(); }

// Covers Cancel, Escape and the close button alike; clearing changed_ keeps DisplayOffice from
// storing.
void FrmSetupOffice::reject()
{
    changed_ = false;
    QDialog::reject();
}

void FrmSetupOffice::cmdBrowse_Click()
{
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Find Browser Executable Location");
    request.folder = QStringLiteral("/");
    request.filter = QStringLiteral("All files (*)");
    request.defaultSuffix = QString();
    const auto picked = ctx_.prompter.openFile(request);
    // A cancelled dialog or a blank pick leaves the box as it was.
    if (!picked || Trim(*picked).isEmpty()) return;
    ui_->txtBrowser->setText(*picked);
    // The new text already fired markChanged; setting changed_ here keeps the pick stored even if
    // the text was unchanged.
    changed_ = true;
}

} // namespace zeltwin
