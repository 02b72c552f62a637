/*
 * Builds the messages shown when settings hold characters the settings file cannot store.
 * unstorableBody writes one line per such setting, joined by carriage returns, with its dialog
 * label and its value, then one or two lines of advice. A setting whose stored path lies inside a
 * program folder that itself has such a character points to that folder as the cause; any other
 * setting gets the advice to re-enter it in Setup. The two public functions put a start-up or
 * save-failure lead in front of this body.
 */
#include "unstorable_settings.h"

#include "platform/ansi_text.h"
#include "platform/program_folder.h"
#include "string_functions.h"
#include "zeltwin/shell/service.h"

namespace zeltwin {
namespace {

using Setting = CService::Setting;

// A setting as the setup dialogs name it.
QString label(Setting setting)
{
    switch (setting) {
    case Setting::Name: return QStringLiteral("Service Name");
    case Setting::Account: return QStringLiteral("Site ID");
    case Setting::Device: return QStringLiteral("Connect Using");
    case Setting::Phone: return QStringLiteral("Telephone Number");
    case Setting::UploadPath: return QStringLiteral("Claim Filename");
    case Setting::StateUploadPath: return QStringLiteral("Statement Filename");
    case Setting::DownloadPath: return QStringLiteral("Reports Path");
    case Setting::SpoolFolder: return QStringLiteral("Spool Folder (claims)");
    case Setting::StateSpoolFolder: return QStringLiteral("Spool Folder (statements)");
    case Setting::Printer: return QStringLiteral("Printer");
    case Setting::PrinterPort: return QStringLiteral("Printer Port");
    case Setting::LoginName: return QStringLiteral("Login Name");
    case Setting::Password: return QStringLiteral("Password");
    case Setting::Browser: return QStringLiteral("Browser Executable Location");
    case Setting::WebSite: return QStringLiteral("Web Site");
    // Settings without a dialog label fall back to the name CService gives them.
    default: return QString::fromLatin1(CService::settingName(setting));
    }
}

// What the setting holds, as the user knows it: the folder of a packed
// spool setting, never the password.
QString shownValue(const CService& service, Setting setting)
{
    const QString value = service.value(setting);
    // The password's line carries only its label, because the empty value drops the ": " part.
    if (setting == Setting::Password) return QString();
    if (setting == Setting::SpoolFolder || setting == Setting::StateSpoolFolder)
        return StringFunctions::GetDelimitedField(value, 1, QLatin1Char('|'));
    return value;
}

bool inFolder(const QString& path, const QString& folder)
{
    // Appending the separator stops a sibling from matching: with folder "C:\Zelt", the path
    // "C:\Zelt2\a" is not inside, and neither is "C:\Zelt" itself.
    return path.startsWith(folder + QLatin1Char(platform::kSeparator));
}

// One line per setting that cannot be stored, then what to do.
QString unstorableBody(const CService& service, const QString& programFolder)
{
    QString text = QStringLiteral("These settings hold characters that the settings file cannot store (it takes "
                                  "Western European characters only), so the settings cannot be saved:");
    const QString folderCharacter = platform::firstNonAnsiCharacter(programFolder);
    bool insideProgramFolder = false;
    bool outsideProgramFolder = false;
    for (const Setting setting : service.unstorableSettings()) {
        const QString value = shownValue(service, setting);
        text += QLatin1Char('\r') + label(setting) + (value.isEmpty() ? QString() : QStringLiteral(": ") + value);
        // This tests the stored value, not the shown one. When the program folder's path has no
        // such character, every setting counts as outside, since the folder cannot be the cause.
        const bool inside = !folderCharacter.isEmpty() && inFolder(service.value(setting), programFolder);
        (inside ? insideProgramFolder : outsideProgramFolder) = true;
    }
    // Both advice lines can appear when the settings fall on both sides.
    if (insideProgramFolder)
        text += QStringLiteral("\rThe program folder %1 has the character \"%2\" in its name. Please move the program "
                               "folder to a folder whose path has Western European characters only, and start "
                               "ZeltWin from there.")
                    .arg(programFolder, folderCharacter);
    if (outsideProgramFolder)
        text += QStringLiteral("\rPlease enter these settings with Western European characters only in the Setup menu.");
    return text;
}

} // namespace

QString unstorableSettingsWarning(const CService& service, const QString& programFolder)
{
    // An empty string tells the caller there is nothing to warn about.
    if (service.unstorableSettings().empty()) return QString();
    return unstorableBody(service, programFolder);
}

QString settingsNotSavedMessage(const CService& service, const QString& programFolder, const QString& retry)
{
    QString text = QStringLiteral("The setup changes could not be saved to ") + service.FileName() + QLatin1Char('.');
    // Unstorable settings are given as the reason instead of the write advice, so `retry` goes
    // unused in that case.
    if (!service.unstorableSettings().empty()) return text + QLatin1Char('\r') + unstorableBody(service, programFolder);
    return text + QStringLiteral("\rPlease make sure the file can be written, then ") + retry + QLatin1Char('.');
}

} // namespace zeltwin
