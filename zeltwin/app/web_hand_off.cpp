#include "web_hand_off.h"

#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "zeltwin/shell/clearinghouse.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

namespace zeltwin::app {

namespace {

using platform::Buttons;
using platform::Icon;

const QString kClaimVerification = QStringLiteral("GoodClaimZLT.dat");
const QString kStatementVerification = QStringLiteral("GoodStateZLT.dat");
const QString kBrowserHint =
    QStringLiteral("Please click on the \"Setup - Office\" menu and enter the correct location of your browser.");

QString folderOf(const QString& path)
{
    return StringFunctions::TrimAfterLast(path, QString(QLatin1Char(platform::kSeparator)));
}

// The existing regular file at `path`, whatever the case of its name.
std::optional<QString> existingFile(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    const auto found = platform::findExisting(path);
    if (!found || !QFileInfo(*found).isFile()) return std::nullopt;
    return found;
}

// Leaves no verification file of an earlier batch in `folder`. Without a
// folder nothing is touched: the name alone would be looked for wherever
// the program happens to run.
void removeOldVerification(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return;
    if (const auto old = existingFile(folder + name)) QFile::remove(*old);
}

QString queryValue(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "/:"));
}

bool isBlank(const QString& text) { return platform::basic::Trim(text).isEmpty(); }

bool claimSide(const ProgramState& state) { return !state.ClaimUploadPath.isEmpty() && !state.StatementsOnly; }

bool statementSide(const ProgramState& state)
{
    return !state.StatementUploadPath.isEmpty() && state.StatementsOnly;
}

// The detail of a failed check after the user answered "Yes"; empty when
// the batch checks out.
QString failedCheck(const ProgramState& state, const WebRequest& request)
{
    const auto check = [](const QString& ret, const QString& verification, const QString& batch,
                          const QString& notDeleted) -> QString {
        if (!ret.isEmpty())
            return existingFile(verification) ? QString() : QStringLiteral("Zelt verification file was not created.");
        return existingFile(batch) ? notDeleted : QString();
    };
    if (claimSide(state))
        return check(request.cret, request.claimFolder + kClaimVerification, state.ClaimUploadPath,
                     QStringLiteral("Claim file was not deleted."));
    if (statementSide(state))
        return check(request.sret, request.statementFolder + kStatementVerification, state.StatementUploadPath,
                     QStringLiteral("Statement file was not deleted."));
    return QString();
}

void reportUnsuccessful(platform::Prompter& prompter, const QString& detail)
{
    QString text = QStringLiteral("Upload unsuccessful. \r\n");
    if (!detail.isEmpty()) text += detail + QStringLiteral("\r\n");
    text += QStringLiteral("Please send batch again.");
    prompter.message(text, Buttons::Ok, Icon::None, QStringLiteral("Batch File Upload Unsuccessful"));
}

void goInteractive(const WebHandOffServices& s)
{
    s.state.Unattended = false;
    s.state.InSession = false;
    if (s.showMainWindow) s.showMainWindow();
}

} // namespace

QString chooseBrowser(const QString& browserSetting, const QString& defaultBrowser)
{
    if (!browserSetting.isEmpty()) {
        if (QFileInfo(browserSetting).isFile()) return browserSetting;
        if (!browserSetting.contains(QLatin1Char(platform::kSeparator))) {
            const QString onPath = QStandardPaths::findExecutable(browserSetting);
            if (!onPath.isEmpty()) return onPath;
        }
    }
    return defaultBrowser;
}

WebRequest buildWebRequest(const CService& settings, const ProgramState& state)
{
    WebRequest r;
    r.claimFolder = folderOf(state.ClaimUploadPath);
    r.statementFolder = folderOf(state.StatementUploadPath);
    if (!claimSide(state)) {
        r.cpath = QStringLiteral("&cpath=");
    } else {
        if (settings.ClaimDelete() == QLatin1String("0")) r.cret = QStringLiteral("&cret=") + kClaimVerification;
        r.cpath = QStringLiteral("&cpath=") + queryValue(state.ClaimUploadPath);
    }
    if (statementSide(state) && !QFileInfo(state.StatementUploadPath).isDir()) {
        if (settings.StateDelete() == QLatin1String("0") && settings.StateZeroByte() == QLatin1String("0"))
            r.sret = QStringLiteral("&sret=") + kStatementVerification;
        r.spath = QStringLiteral("&spath=") + queryValue(state.StatementUploadPath);
    } else {
        r.spath = QStringLiteral("&spath=");
    }
    return r;
}

QString webAddress(const CService& settings, const WebRequest& request)
{
    const QString host =
        settings.WebSite().isEmpty() ? QString::fromLatin1(clearinghouse::kWebHost) : settings.WebSite();
    const QString autoLogin =
        settings.AutoLogin() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("https://") + host + QStringLiteral("/servlet/servlet.DoctorService?action=login&username=")
           + queryValue(settings.LoginName()) + QStringLiteral("&password=") + queryValue(settings.Password())
           + QStringLiteral("&auto=") + autoLogin + request.cpath + request.cret + request.spath + request.sret;
}

void turnInteractiveAfterStartFailure(const WebHandOffServices& s)
{
    s.prompter.message(QStringLiteral("Unable to locate your Web browser.\r\n") + kBrowserHint, Buttons::Ok,
                       Icon::None, QString::fromLatin1(kProgramTitle));
    goInteractive(s);
}

HandOffEnd handOffToWebSite(const WebHandOffServices& s)
{
    const CService& settings = s.settings;
    const QString browser = chooseBrowser(settings.Browser(), s.defaultBrowser);
    if (!QFileInfo(browser).isFile()) {
        s.prompter.message(QStringLiteral("Unable to locate your Web browser at ") + browser + QStringLiteral("\r\n")
                               + kBrowserHint,
                           Buttons::Ok, Icon::None, QString::fromLatin1(kProgramTitle));
        goInteractive(s);
        return HandOffEnd::Interactive;
    }

    const WebRequest request = buildWebRequest(settings, s.state);
    removeOldVerification(request.claimFolder, kClaimVerification);
    removeOldVerification(request.statementFolder, kStatementVerification);

    if (!isBlank(settings.LoginName()) && !isBlank(settings.Password())) {
        if (!s.launcher.start(browser, {webAddress(settings, request)})) {
            turnInteractiveAfterStartFailure(s);
            return HandOffEnd::Interactive;
        }
    }
    if (settings.TrackMsg() == QLatin1String("1")) return HandOffEnd::Done;

    platform::pauseFor(s.clock, 2.0);
    bool succeeded = s.question.uploadSucceeded();
    QString detail;
    if (succeeded) {
        detail = failedCheck(s.state, request);
        succeeded = detail.isEmpty();
    }
    if (!succeeded) reportUnsuccessful(s.prompter, detail);
    return HandOffEnd::Done;
}

} // namespace zeltwin::app
