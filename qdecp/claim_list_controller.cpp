#include "claim_list_controller.h"

#include "platform/clock.h"
#include "platform/prompter.h"
#include "qdecp/extractor_outcome.h"
#include "qdecp/file_steps.h"
#include "qdecp/system_formats.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace qdecp {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

const QString kWindowTitle = QStringLiteral("QD Electronic Claims Processing");

QString ecsfileName() { return QStringLiteral("ecsfile.txt"); }
QString reportName() { return QStringLiteral("report.zlt"); }

void tellStandardError(const QString& what, const Failure& failure)
{
    std::fprintf(stderr, "qdecp: %s: %s (%d)\n", qPrintable(what), qPrintable(failure.description), failure.number);
}

} // namespace

// Marks a handler as running; the outermost one tells the window to redraw
// when it ends. A timer tick that arrives while a handler waits in a
// message box is dropped.
class ClaimListController::HandlerScope {
public:
    explicit HandlerScope(ClaimListController& owner) : owner_(owner) { ++owner_.depth_; }
    ~HandlerScope()
    {
        if (--owner_.depth_ == 0) emit owner_.changed();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    ClaimListController& owner_;
};

ClaimListController::ClaimListController(FrontEndState& state, QdecpSettings& settings, ErrorReporter& reporter,
                                         platform::Clock& clock)
    : state_(state), settings_(settings), reporter_(reporter), clock_(clock)
{
    // As created: only Done, the list and Configuration are usable.
    setEnabled({Control::cmdQuit, Control::lbClaimList, Control::cmdConfig}, true);
}

// ------------------------------------------------------------ helpers

void ClaimListController::setEnabled(std::initializer_list<Control> controls, bool enabled)
{
    for (Control c : controls) enabled_[index(c)] = enabled;
}

void ClaimListController::clearList() { rows_.clear(); }

QString ClaimListController::withTime(const QString& text) const { return text + systemTime(clock_.now().time()); }

// An empty claim file is what the communication program leaves after it
// sent and emptied one: it is no batch.
bool ClaimListController::previousBatchWaiting() const
{
    return files::sizeOf(state_.programFolder.file(ecsfileName())) > 0;
}

QString ClaimListController::noExtractorStatus() const
{
    if (!state_.workDirConfigured())
        return status::kNoExtractor
               + QStringLiteral(" No working folder is set: choose the folder where %1 runs under Configuration.")
                     .arg(kExtractorProgram);
    return status::kNoExtractor
           + QStringLiteral(" %1 was not found in %2: put %1 there, or choose the folder where it runs under"
                            " Configuration.")
                 .arg(kExtractorProgram, QDir::toNativeSeparators(state_.sWorkDir));
}

// What waits in the program folder, counted by its report's lines.
QString ClaimListController::batchReadyText() const
{
    int claims = 0;
    const StepResult read = files::readLines(state_.programFolder.existing(reportName()), [&](const QString& line) {
        if (!line.trimmed().isEmpty()) ++claims;
    });
    const QString what = read || claims == 0 ? QStringLiteral("A claim batch")
                         : claims == 1      ? QStringLiteral("A batch of 1 claim")
                                            : QStringLiteral("A batch of %1 claims").arg(claims);
    return QStringLiteral("%1 is ready for ZeltWin in %2: send it from ZeltWin.")
        .arg(what, QDir::toNativeSeparators(state_.programFolder.path()));
}

bool ClaimListController::extractorPresent() const
{
    return state_.workDirConfigured() && files::isFile(state_.workFile(kExtractorProgram));
}

QString ClaimListController::context(Handler handler) const
{
    const QString fso = QStringLiteral("sFSOFile=") + state_.sFSOFile;
    switch (handler) {
    case Handler::FormLoad: return QStringLiteral("Sub: Form_Load") + kCrLf + state_.sFSOFile;
    case Handler::GetClaims: return QStringLiteral("Sub: GetClaims") + kCrLf + QStringLiteral("sDst=") + sDst_;
    case Handler::TmrGetClaims: return QStringLiteral("Sub: tmrGetClaims_Timer") + kCrLf + fso;
    case Handler::ClaimListImport: return QStringLiteral("Sub: ClaimListImport") + kCrLf + fso;
    case Handler::CmdProcess: return QStringLiteral("Sub: cmdProcess_Click") + kCrLf + fso;
    case Handler::TmrWaitEcsfile: return QStringLiteral("Sub: tmrWaitEcsfile_Timer") + kCrLf + fso;
    case Handler::CmdCancel: return QStringLiteral("Sub: cmdCancel_Click") + kCrLf + fso;
    case Handler::TmrCancel: return QStringLiteral("Sub: tmrCancel_Timer") + kCrLf + fso;
    case Handler::CmdSelect: return QStringLiteral("Sub: cmdSelect_Click");
    case Handler::CmdDeselect: return QStringLiteral("Sub: cmdDeselect_Click");
    case Handler::LbClaimList: return QStringLiteral("Sub: lbClaimList_Click");
    case Handler::CmdConfig: return QStringLiteral("Sub: cmdConfig_Click");
    }
    return QString();
}

ClaimListController::Outcome ClaimListController::check(const StepResult& result, Handler handler)
{
    if (!result) return Outcome::Done;
    if (!reporter_.report(*result, context(handler))) return Outcome::Failed;
    closeWindow();
    return Outcome::Fatal;
}

void ClaimListController::closeWindow()
{
    formUnload();
    emit closeRequested();
}

bool ClaimListController::writeCommand(const QString& letter, Handler handler)
{
    const QString actfile = state_.workFile(QStringLiteral("actfile.txt"));
    const QString acttemp = state_.workFile(QStringLiteral("acttemp.txt"));
    state_.sFSOFile = actfile;
    if (check(files::remove(actfile, true), handler) == Outcome::Fatal) return false;
    state_.sFSOFile = acttemp;
    if (check(files::writeLine(acttemp, letter), handler) == Outcome::Fatal) return false;
    // The command and select.txt are on the disk before this rename, which
    // needs no sync: a crash that undoes it leaves no actfile.txt, so the
    // request was never made (no claim marked sent, the next start asks
    // afresh); what the extractor did once it took the command is its own
    // to keep.
    return check(files::rename(acttemp, actfile), handler) != Outcome::Fatal;
}

// ------------------------------------------------------------ load

void ClaimListController::formLoad()
{
    HandlerScope scope(*this);
    startUp(Handler::FormLoad);
}

void ClaimListController::startUp(Handler handler)
{
    state_.sWorkDir = workFolderFromSetting(settings_.GetIniVal(keys::kAppSection, keys::kPathKey));
    watching_ = state_.workDirConfigured();
    if (state_.workDirConfigured()) {
        state_.sFSOFile = state_.workFile(QStringLiteral("cancel.txt"));
        if (check(files::remove(state_.sFSOFile, true), handler) == Outcome::Fatal) return;
    }
    if (previousBatchWaiting()) {
        showBlocked(status::kPreviousBatch);
        return;
    }
    if (!extractorPresent()) {
        showBlocked(noExtractorStatus());
        return;
    }
    getClaims();
}

// Only Configuration and Done are usable; a list from another folder goes.
void ClaimListController::showBlocked(const QString& text)
{
    enabled_.fill(false);
    setEnabled({Control::cmdQuit, Control::lbClaimList, Control::cmdConfig}, true);
    clearList();
    status_ = text;
}

// ------------------------------------------------------------ claim list

void ClaimListController::cmdGetClaimsClick()
{
    HandlerScope scope(*this);
    getClaims();
}

void ClaimListController::getClaims()
{
    setEnabled({Control::cmdConfig, Control::cmdGetClaims, Control::cmdSelect, Control::cmdDeselect,
                Control::cmdProcess, Control::cmdQuit, Control::lbClaimList},
               false);
    clearList();
    if (!state_.workDirConfigured()) {
        // The folder was emptied in the settings dialog: nothing to ask.
        setEnabled({Control::cmdConfig, Control::cmdQuit}, true);
        status_ = noExtractorStatus();
        return;
    }
    status_ = status::kGettingList;
    const QString retrieve = settings_.GetIniVal(keys::kPteSection, keys::kRetrieveKey);
    sDst_ = state_.workFile(QStringLiteral("actfile.txt"));
    // A list left from an earlier request would be shown as this one's.
    state_.sFSOFile = state_.workFile(QStringLiteral("batch.txt"));
    if (check(files::remove(state_.sFSOFile, true), Handler::GetClaims) == Outcome::Fatal) return;
    if (!removeOutcome(Handler::GetClaims)) return;
    if (!writeCommand(retrieve == QLatin1String("1") ? QStringLiteral("p") : QStringLiteral("r"), Handler::GetClaims))
        return;
    setEnabled({Control::cmdCancel}, true);
    startWait(Timer::tmrGetClaims);
}

// The extractor writes its outcome before the list's final name, so a list
// that is there has its outcome beside it; an outcome that names no answer
// file ends the wait by itself.
void ClaimListController::tmrGetClaimsTimer()
{
    status_ = waitingStatus(status::kWaitingList, QStringLiteral("batchtmp.txt"));
    const auto outcome = awaitedOutcome(&common::RequestOutcome::answersList);
    state_.sFSOFile = state_.workFile(QStringLiteral("batch.txt"));
    if (files::exists(state_.sFSOFile)) {
        setRunning(Timer::tmrGetClaims, false);
        claimListImport();
        if (!outcome || closed_ || !removeOutcome(Handler::TmrGetClaims)) return;
        if (outcome->saysAnything())
            tell(outcomeMessage(QStringLiteral("%1 made the claim list and reports:").arg(answeringProgram(*outcome)),
                                *outcome),
                 outcome->failed());
        return;
    }
    if (!outcome || !outcome->answer.isEmpty()) return;
    setRunning(Timer::tmrGetClaims, false);
    if (removeOutcome(Handler::TmrGetClaims)) listFailed(*outcome);
}

// Nothing to choose from; Refresh asks again once the cause is mended.
void ClaimListController::listFailed(const common::RequestOutcome& outcome)
{
    clearList();
    enabled_.fill(false);
    setEnabled({Control::cmdConfig, Control::cmdQuit, Control::cmdGetClaims, Control::lbClaimList}, true);
    status_ = QStringLiteral("No claim list came: %1. Click Refresh Claims List to ask again once that is mended.")
                  .arg(firstReason(outcome));
    tell(outcomeMessage(QStringLiteral("%1 could not make the claim list:").arg(answeringProgram(outcome)), outcome,
                        QStringLiteral("Click Refresh Claims List to ask again once that is mended.")),
         true);
}

void ClaimListController::claimListImport()
{
    const QString batch = state_.workFile(QStringLiteral("batch.txt"));
    state_.sFSOFile = batch;
    bool fatal = false;
    const StepResult read = files::readLines(batch, [&](const QString& line) {
        if (fatal || closed_) return;
        const QStringList fields = line.split(kTab);
        if (fields.size() < 4) {
            fatal = check(failures::subscriptOutOfRange(), Handler::ClaimListImport) == Outcome::Fatal;
            return;
        }
        rows_.push_back({fields[0] + kTab + fields[1] + kTab + QStringLiteral("Unprocessed") + kTab + fields[3]});
    });
    if (fatal) return;
    const Outcome opened = check(read, Handler::ClaimListImport);
    if (opened == Outcome::Fatal) return;
    // A list that cannot be read is left where it is; asking again
    // (Refresh) retries, instead of failing on every line for ever.
    if (opened == Outcome::Done) {
        state_.sFSOFile = batch;
        if (check(files::remove(batch, false), Handler::ClaimListImport) == Outcome::Fatal) return;
    }
    showChoosing();
}

void ClaimListController::showChoosing()
{
    setEnabled({Control::lbClaimList, Control::cmdConfig, Control::cmdQuit, Control::cmdGetClaims,
                Control::cmdSelect, Control::cmdDeselect},
               true);
    setEnabled({Control::cmdCancel, Control::cmdProcess}, false);
    status_ = rows_.empty() ? status::kNoClaims : status::kChoose;
    if (previousBatchWaiting()) status_ += QLatin1Char(' ') + batchReadyText();
}

// ------------------------------------------------------------ selection

void ClaimListController::cmdSelectClick()
{
    HandlerScope scope(*this);
    for (ClaimRow& row : rows_) row.selected = true;
    setEnabled({Control::cmdProcess}, true);
}

void ClaimListController::cmdDeselectClick()
{
    HandlerScope scope(*this);
    for (ClaimRow& row : rows_) row.selected = false;
    setEnabled({Control::cmdProcess}, false);
}

void ClaimListController::lbClaimListClick(const std::vector<bool>& selected)
{
    HandlerScope scope(*this);
    bool any = false;
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].selected = i < selected.size() && selected[i];
        any = any || rows_[i].selected;
    }
    setEnabled({Control::cmdProcess}, any);
}

// ------------------------------------------------------------ processing

void ClaimListController::cmdProcessClick()
{
    HandlerScope scope(*this);
    if (previousBatchWaiting()) {
        status_ = status::kPreviousBatch;
        return;
    }
    if (!state_.workDirConfigured()) {
        status_ = noExtractorStatus();
        return;
    }
    status_ = status::kProcessing;
    setEnabled({Control::cmdConfig, Control::cmdGetClaims, Control::cmdCancel, Control::cmdSelect,
                Control::cmdDeselect, Control::cmdProcess, Control::cmdQuit, Control::lbClaimList},
               false);
    QStringList ids;
    for (const ClaimRow& row : rows_)
        if (row.selected) ids.append(row.text.section(kTab, 3, 3));
    if (!removeOutcome(Handler::CmdProcess)) return;
    state_.sFSOFile = state_.workFile(QStringLiteral("select.txt"));
    if (check(files::writeLines(state_.sFSOFile, ids), Handler::CmdProcess) == Outcome::Fatal) return;
    if (!writeCommand(QStringLiteral("c"), Handler::CmdProcess)) return;
    setEnabled({Control::cmdCancel}, true);
    startWait(Timer::tmrWaitEcsfile);
}

void ClaimListController::tmrWaitEcsfileTimer()
{
    status_ = waitingStatus(status::kWaitingBatch, QStringLiteral("esclaim.txt"));
    const auto outcome = awaitedOutcome(&common::RequestOutcome::answersClaims);
    state_.sFSOFile = state_.workFile(ecsfileName());
    const bool batchCame = files::exists(state_.sFSOFile);
    if (!batchCame && (!outcome || !outcome->answer.isEmpty())) return;
    setRunning(Timer::tmrWaitEcsfile, false);
    setEnabled({Control::cmdCancel}, false);
    if (outcome && !removeOutcome(Handler::TmrWaitEcsfile)) return;
    if (!batchCame) noBatchCame(*outcome);
    else claimsAnswered(outcome);
    if (closed_) return;
    getClaims();
}

// What the extractor says of the batch is read before the batch goes where
// the communication program sends it from.
void ClaimListController::claimsAnswered(const std::optional<common::RequestOutcome>& outcome)
{
    if (files::sizeOf(state_.workFile(ecsfileName())) == 0) {
        discardEmptyBatch(outcome);
        return;
    }
    if (outcome && outcome->saysAnything())
        tell(outcomeMessage(QStringLiteral("%1 made a claim batch and reports the following. Read it before you send"
                                           " the batch from ZeltWin:")
                                .arg(answeringProgram(*outcome)),
                            *outcome),
             outcome->failed());
    if (closed_) return;
    state_.sFSOFile = state_.workFile(ecsfileName());
    handOverBatch();
}

void ClaimListController::noBatchCame(const common::RequestOutcome& outcome)
{
    tell(outcomeMessage(QStringLiteral("No claim batch was made, so nothing is ready for ZeltWin. %1 reports:")
                            .arg(answeringProgram(outcome)),
                        outcome),
         true);
}

// An empty claim file holds no claim: it is no batch, and left in the
// working folder it would hold up the extractor's next one.
void ClaimListController::discardEmptyBatch(const std::optional<common::RequestOutcome>& outcome)
{
    state_.sFSOFile = state_.workFile(ecsfileName());
    if (check(files::remove(state_.sFSOFile, true), Handler::TmrWaitEcsfile) == Outcome::Fatal) return;
    const QString report = state_.workFile(reportName());
    state_.sFSOFile = report;
    if (files::exists(report) && files::sizeOf(report) == 0 &&
        check(files::remove(report, true), Handler::TmrWaitEcsfile) == Outcome::Fatal)
        return;
    const QString heading = QStringLiteral("The claim file that came back holds no claim, so nothing is ready for"
                                           " ZeltWin.");
    tell(outcome ? outcomeMessage(heading, *outcome) : heading, true);
}

std::optional<common::RequestOutcome>
ClaimListController::awaitedOutcome(bool (common::RequestOutcome::*answers)() const) const
{
    auto outcome = readOutcome(state_);
    if (outcome && !((*outcome).*answers)()) return std::nullopt;
    return outcome;
}

bool ClaimListController::removeOutcome(Handler handler)
{
    state_.sFSOFile = state_.workFile(common::kOutcomeFile);
    return check(files::remove(state_.sFSOFile, true), handler) != Outcome::Fatal;
}

void ClaimListController::tell(const QString& text, bool problem)
{
    reporter_.prompter().message(text, platform::Buttons::Ok,
                                 problem ? platform::Icon::Exclamation : platform::Icon::Information, kWindowTitle);
}

// A batch of claims that an earlier request left marked sent, handed over
// by the extractor at its start or with a list: nothing waits for it, so it
// is taken as soon as the program folder is free for it.
void ClaimListController::batchWatchTick()
{
    if (!isWatchingForBatches() || depth_ > 0 || isRunning(Timer::tmrWaitEcsfile)) return;
    const QString workClaims = state_.workFile(ecsfileName());
    if (files::sizeOf(workClaims) == 0 || previousBatchWaiting()) return;
    HandlerScope scope(*this);
    state_.sFSOFile = workClaims;
    if (!handOverBatch() || closed_) return;
    const QString ready = batchReadyText();
    if (!status_.contains(ready)) status_ += (status_.isEmpty() ? QString() : QStringLiteral(" ")) + ready;
    tell(QStringLiteral("%1 handed over claims that an earlier request left marked sent, outside a request of this"
                        " window. They have been taken from %2.\n\n%3")
             .arg(kExtractorProgram, QDir::toNativeSeparators(state_.sWorkDir), ready),
         false);
}

// The report goes first and the claim file last, since the claim file's
// arrival is what tells the communication program a batch is there. The
// working copies are removed only once both copies stand; a failed copy
// keeps them and is reported. A working folder that is the program folder
// (or a link to it) already holds the batch where it belongs: copying a
// file onto itself and deleting the "source" would lose it. False when the
// batch was not handed over.
bool ClaimListController::handOverBatch()
{
    const QString workClaims = state_.workFile(ecsfileName());
    const QString workReport = state_.workFile(reportName());
    const QString progClaims = state_.programFolder.file(ecsfileName());
    const QString progReport = state_.programFolder.file(reportName());
    const bool claimsInPlace = files::sameFile(workClaims, progClaims);
    const bool reportInPlace = files::sameFile(workReport, progReport);
    state_.sFSOFile = workClaims;
    if (!reportInPlace &&
        check(files::copyReplacing(workReport, progReport), Handler::TmrWaitEcsfile) != Outcome::Done)
        return false;
    if (!claimsInPlace &&
        check(files::copyReplacing(workClaims, progClaims), Handler::TmrWaitEcsfile) != Outcome::Done)
        return false;
    if (!claimsInPlace && check(files::remove(workClaims, true), Handler::TmrWaitEcsfile) == Outcome::Fatal)
        return false;
    return reportInPlace || check(files::remove(workReport, true), Handler::TmrWaitEcsfile) != Outcome::Fatal;
}

// ------------------------------------------------------------ cancel

void ClaimListController::cmdCancelClick()
{
    HandlerScope scope(*this);
    setRunning(Timer::tmrGetClaims, false);
    setRunning(Timer::tmrWaitEcsfile, false);
    if (state_.workDirConfigured()) {
        state_.sFSOFile = state_.workFile(QStringLiteral("cancel.txt"));
        if (check(files::writeLine(state_.sFSOFile, QStringLiteral("x")), Handler::CmdCancel) == Outcome::Fatal)
            return;
    }
    startWait(Timer::tmrCancel);
}

// Only the extractor takes the cancel marker away. When none does, the
// user is told so and may close the window: the marker stays for an
// extractor started later, which then stops at once.
void ClaimListController::tmrCancelTimer()
{
    status_ = waitingStatus(status::kWaitingCancel, QString());
    state_.sFSOFile = state_.workFile(QStringLiteral("cancel.txt"));
    if (state_.workDirConfigured() && files::exists(state_.sFSOFile)) {
        if (silentTooLong()) {
            setEnabled({Control::cmdQuit}, true);
            status_ += QStringLiteral(" Click Done to close this window.");
        }
        return;
    }
    setRunning(Timer::tmrCancel, false);
    for (const QString& name : {QStringLiteral("select.txt"), QStringLiteral("actfile.txt")}) {
        if (!state_.workDirConfigured()) break;
        state_.sFSOFile = state_.workFile(name);
        if (check(files::remove(state_.sFSOFile, false), Handler::TmrCancel) == Outcome::Fatal) return;
    }
    setEnabled({Control::cmdConfig, Control::cmdQuit}, true);
    setEnabled({Control::cmdGetClaims, Control::cmdCancel, Control::cmdSelect, Control::cmdDeselect,
                Control::cmdProcess, Control::lbClaimList},
               false);
    clearList();
    status_ = status::kCancelled;
}

// ------------------------------------------------------------ timers

void ClaimListController::startWait(Timer timer)
{
    setRunning(timer, true);
    waitStarted_ = clock_.now();
    extractorAnswered_ = false;
}

bool ClaimListController::silentTooLong() const
{
    return !extractorAnswered_ && waitStarted_.secsTo(clock_.now()) >= kNoAnswerSeconds;
}

// The extractor shows itself by the working file it writes its answer
// under; a request it never takes leaves none.
QString ClaimListController::waitingStatus(const QString& text, const QString& workingFileOfTheAnswer)
{
    if (!workingFileOfTheAnswer.isEmpty() && state_.workDirConfigured() &&
        files::exists(state_.workFile(workingFileOfTheAnswer)))
        extractorAnswered_ = true;
    QString line = withTime(text) + QStringLiteral("  Waiting for %1 in %2.").arg(kExtractorProgram, state_.sWorkDir);
    if (silentTooLong())
        line += QStringLiteral(" %1 does not seem to be running in that folder.").arg(kExtractorProgram);
    return line;
}

void ClaimListController::timerTick(Timer timer)
{
    if (closed_ || depth_ > 0 || !isRunning(timer)) return;
    HandlerScope scope(*this);
    switch (timer) {
    case Timer::tmrGetClaims: tmrGetClaimsTimer(); break;
    case Timer::tmrWaitEcsfile: tmrWaitEcsfileTimer(); break;
    case Timer::tmrCancel: tmrCancelTimer(); break;
    }
}

// ------------------------------------------------------------ configuration and closing

void ClaimListController::cmdConfigClick()
{
    HandlerScope scope(*this);
    if (openConfigDialog_ && openConfigDialog_()) startUp(Handler::CmdConfig);
}

void ClaimListController::cmdQuitClick()
{
    HandlerScope scope(*this);
    closeWindow();
}

// Tells the extractor to stop whatever it does; this runs on every close,
// and the program ends whether or not the markers could be written.
void ClaimListController::formUnload()
{
    if (closed_) return;
    HandlerScope scope(*this);
    closed_ = true;
    setRunning(Timer::tmrGetClaims, false);
    setRunning(Timer::tmrWaitEcsfile, false);
    enabled_.fill(false);
    clearList();
    if (!state_.workDirConfigured()) return;
    for (const QString& name : {QStringLiteral("select.txt"), QStringLiteral("actfile.txt")})
        if (const auto failed = files::remove(state_.workFile(name), false))
            tellStandardError(state_.workFile(name), *failed);
    const QString cancel = state_.workFile(QStringLiteral("cancel.txt"));
    if (const auto failed = files::writeLine(cancel, QStringLiteral("x"))) tellStandardError(cancel, *failed);
}

} // namespace qdecp
