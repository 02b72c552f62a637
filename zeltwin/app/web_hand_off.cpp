#include "web_hand_off.h"

#include "forwarding_page.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "zeltwin/listing/after_session.h"
#include "zeltwin/shell/clearinghouse.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/claimfile/upload_mark.h"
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
// How long the local page waits for the browser to read it.
constexpr double kPageReadSeconds = 60.0;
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

// Leaves no verification file of an earlier batch in `folder`; false when
// one is still there. Without a folder nothing is touched: the name alone
// would be looked for wherever the program happens to run.
bool removeOldVerification(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return true;
    const auto old = existingFile(folder + name);
    return !old || QFile::remove(*old) || !existingFile(*old);
}

QString queryValue(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "/:"));
}

bool isBlank(const QString& text) { return platform::basic::Trim(text).isEmpty(); }

bool claimSide(const ProgramState& state, const PreparedBatch& batch)
{
    return !batch.claimUploadPath.isEmpty() && !state.StatementsOnly;
}

bool statementSide(const ProgramState& state, const PreparedBatch& batch)
{
    return !batch.statementUploadPath.isEmpty() && state.StatementsOnly;
}

// The file the web site takes: the claim or statement file, or the batch's
// backup when a part of the file that went before is still in it (it must
// not go again), or when the batch's part is to be cleared after a "Yes":
// what is cleared then is the backup's length, so the site must take the
// backup, never claims the practice software added since the batch was made.
QString batchFile(const ProgramState& state, const PreparedBatch& batch, bool statements, bool clearedAfterYes)
{
    if (!state.BackupFolder.isEmpty()) {
        const QString backup = batchBackupPath(state.BackupFolder, statements);
        if (batch.sent.offset > 0 || (clearedAfterYes && QFileInfo(backup).isFile())) return backup;
    }
    return batch.uploadPath(statements);
}

// What the files say after the user answered "Yes".
struct UploadCheck {
    enum class Kind { Verified, Failed, Unconfirmed } kind = Kind::Verified;
    QString detail;
};

// `oldVerificationStays`: a verification file of an earlier batch could not
// be removed, so finding one proves nothing.
UploadCheck checkUpload(const ProgramState& state, const PreparedBatch& batch, const WebRequest& request,
                        bool oldVerificationStays)
{
    const auto check = [oldVerificationStays](const QString& ret, const QString& verification) -> UploadCheck {
        // Without a verification file the site was to remove the batch's
        // file: the program has cleared it (or it is gone).
        if (ret.isEmpty()) return {};
        if (oldVerificationStays)
            return {UploadCheck::Kind::Unconfirmed,
                    QStringLiteral("The verification file of an earlier upload could not be removed: %1.")
                        .arg(verification)};
        if (existingFile(verification)) return {};
        return {UploadCheck::Kind::Failed, QStringLiteral("Zelt verification file was not created.")};
    };
    if (claimSide(state, batch)) return check(request.cret, request.claimFolder + kClaimVerification);
    if (statementSide(state, batch)) return check(request.sret, request.statementFolder + kStatementVerification);
    return {};
}

void reportUnconfirmed(platform::Prompter& prompter, const QString& detail)
{
    prompter.message(QStringLiteral("The upload could not be confirmed.\r\n") + detail
                         + QStringLiteral("\r\nPlease check the TRACKING page for a new batch with today's date "
                                          "before sending the batch again."),
                     Buttons::Ok, Icon::Information, QStringLiteral("Batch File Upload Not Confirmed"));
}

void reportUnsuccessful(platform::Prompter& prompter, const QString& detail)
{
    QString text = QStringLiteral("Upload unsuccessful. \r\n");
    if (!detail.isEmpty()) text += detail + QStringLiteral("\r\n");
    text += QStringLiteral("Please send batch again.");
    prompter.message(text, Buttons::Ok, Icon::None, QStringLiteral("Batch File Upload Unsuccessful"));
}

// The side whose file the web site was to remove or empty (no verification
// file asked for): a browser cannot, so after a "Yes" the program does.
struct RemovalAsked {
    bool statements = false;
    QString file;
    bool deleteFile = false;  // delete it; else empty it
};

std::optional<RemovalAsked> removalAsked(const WebHandOffServices& s, const PreparedBatch& batch,
                                         const WebRequest& request)
{
    const CService& c = s.settings;
    if (claimSide(s.state, batch) && request.cret.isEmpty())
        return RemovalAsked{false, batch.claimUploadPath, c.ZeroByte() == QLatin1String("0")};
    if (statementSide(s.state, batch) && request.sret.isEmpty() && !QFileInfo(batch.statementUploadPath).isDir())
        return RemovalAsked{true, batch.statementUploadPath, c.StateZeroByte() == QLatin1String("0")};
    return std::nullopt;
}

QString kindOf(const RemovalAsked& r) { return r.statements ? QStringLiteral("statement") : QStringLiteral("claim"); }

// The user saw the batch on the TRACKING page: its part of the file is
// cleared as after a confirmed send by modem; the backup stays. False when
// the batch could not be recorded: it stays in the file.
bool clearConfirmedBatch(const WebHandOffServices& s, const PreparedBatch& batch, const RemovalAsked& r)
{
    SentContent sent = batch.sent;
    // The digest is taken now, from the backup the batch went from, when
    // that still stands as the send wrote it.
    const QString backup = batchBackupPath(s.state.BackupFolder, r.statements);
    if (sent.sha256.isEmpty())
        sent = sent.size < 0 || platform::stampOf(backup) == sent.backup ? contentOf(backup, sent.offset) : SentContent{};
    QString text;
    bool recorded = false;
    if (s.state.BackupFolder.isEmpty() || sent.size <= 0) {
        text = QStringLiteral("The backup of the sent batch is missing; the %1 file %2 was kept.").arg(kindOf(r), r.file);
    } else {
        const QString recordPath = sentRecordPath(s.state.BackupFolder, r.statements);
        if (const auto error = recordBatch(recordPath, r.file, r.deleteFile, sent.offset, {sent.size, sent.sha256})) {
            text = QStringLiteral("The sent batch could not be recorded (%1); the %2 file %3 was kept.")
                       .arg(platform::describe(*error), kindOf(r), r.file);
        } else {
            recorded = true;
            text = listing::clearingText(finishClearing(recordPath), r.statements);
        }
    }
    s.prompter.message(QStringLiteral("The upload was confirmed.\r\n") + text, Buttons::Ok, Icon::Information,
                       QStringLiteral("Batch File Uploaded"));
    return recorded;
}

void goInteractive(const WebHandOffServices& s)
{
    s.state.Unattended = false;
    s.state.InSession = false;
    if (s.showMainWindow) s.showMainWindow();
}

// The question after two seconds and the check of the files. False when
// a batch the user confirmed stays in its file unrecorded.
bool askAndCheck(const WebHandOffServices& s, const PreparedBatch& batch, const WebRequest& request,
                 bool oldVerificationStays)
{
    platform::pauseFor(s.clock, 2.0);
    const auto removal = removalAsked(s, batch, request);
    if (!s.question.uploadSucceeded()) {
        reportUnsuccessful(s.prompter, removal ? QStringLiteral("The %1 file was kept.").arg(kindOf(*removal)) : QString());
        return true;
    }
    if (removal && existingFile(removal->file)) return clearConfirmedBatch(s, batch, *removal);
    const UploadCheck check = checkUpload(s.state, batch, request, oldVerificationStays);
    if (check.kind == UploadCheck::Kind::Failed) reportUnsuccessful(s.prompter, check.detail);
    if (check.kind == UploadCheck::Kind::Unconfirmed) reportUnconfirmed(s.prompter, check.detail);
    return true;
}

// Where the note of the hand-off under way goes: only when the user's
// answer will settle it (nothing else ever does).
QString handOffNote(const WebHandOffServices& s, const PreparedBatch& batch, bool asks)
{
    if (!asks || s.state.BackupFolder.isEmpty()) return {};
    return uploadMarkPath(s.state.BackupFolder, !claimSide(s.state, batch));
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

WebRequest buildWebRequest(const CService& settings, const ProgramState& state, const PreparedBatch& batch)
{
    WebRequest r;
    r.claimFolder = folderOf(batch.claimUploadPath);
    r.statementFolder = folderOf(batch.statementUploadPath);
    if (!claimSide(state, batch)) {
        r.cpath = QStringLiteral("&cpath=");
    } else {
        if (settings.ClaimDelete() == QLatin1String("0")) r.cret = QStringLiteral("&cret=") + kClaimVerification;
        r.cpath = QStringLiteral("&cpath=") + queryValue(batchFile(state, batch, false, r.cret.isEmpty()));
    }
    if (statementSide(state, batch) && !QFileInfo(batch.statementUploadPath).isDir()) {
        if (settings.StateDelete() == QLatin1String("0") && settings.StateZeroByte() == QLatin1String("0"))
            r.sret = QStringLiteral("&sret=") + kStatementVerification;
        r.spath = QStringLiteral("&spath=") + queryValue(batchFile(state, batch, true, r.sret.isEmpty()));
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

HandOffEnd handOffToWebSite(const WebHandOffServices& s, const PreparedBatch& batch)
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

    const WebRequest request = buildWebRequest(settings, s.state, batch);
    const bool oldClaimVerificationStays = !removeOldVerification(request.claimFolder, kClaimVerification);
    const bool oldStatementVerificationStays = !removeOldVerification(request.statementFolder, kStatementVerification);

    ForwardingPage page(s.pageFolder);
    const bool loggingOn = !isBlank(settings.LoginName()) && !isBlank(settings.Password());
    const bool asks = settings.TrackMsg() != QLatin1String("1");
    // Once the browser has the batch the web site may have it: until the
    // user's answer settles that, a note on the disk says so to the next
    // start and the next send.
    const QString note = loggingOn ? handOffNote(s, batch, asks) : QString();
    if (loggingOn) {
        const bool statements = !claimSide(s.state, batch);
        auto error = note.isEmpty() ? platform::FileResult()
                                    : writeUploadMark(note, {batch.uploadPath(statements), batch.sent.size, {}});
        if (!error) error = page.write(webAddress(settings, request));
        if (error) {
            if (!note.isEmpty()) removeUploadMark(note);
            s.prompter.message(QStringLiteral("Unable to hand the batch to your Web browser: ")
                                   + platform::describe(*error),
                               Buttons::Ok, Icon::Exclamation, QString::fromLatin1(kProgramTitle));
            goInteractive(s);
            return HandOffEnd::Interactive;
        }
        if (!s.launcher.start(browser, {page.url().toString(QUrl::FullyEncoded)})) {
            if (!note.isEmpty()) removeUploadMark(note);
            turnInteractiveAfterStartFailure(s);
            return HandOffEnd::Interactive;
        }
    }
    if (asks) {
        const bool oldVerificationStays =
            claimSide(s.state, batch) ? oldClaimVerificationStays : oldStatementVerificationStays;
        if (askAndCheck(s, batch, request, oldVerificationStays) && !note.isEmpty()) removeUploadMark(note);
    }
    if (loggingOn) page.removeOnceRead(s.clock, kPageReadSeconds);
    return HandOffEnd::Done;
}

} // namespace zeltwin::app
