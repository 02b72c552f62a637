#pragma once
// What the claim list window does, apart from drawing itself: its buttons,
// the list of claims, the status line and the three one-second waits, and
// the marker files by which it asks the extractor for a claim list or a
// batch and takes the finished batch into the program folder. The window
// forwards its events here and shows the state it reads back; tests drive
// the same calls tick by tick.

#include "common/request_outcome.h"
#include "qdecp/error_reporter.h"
#include "qdecp/front_end_state.h"
#include "qdecp/qdecp_settings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Clock;
}

namespace qdecp {

enum class Control { cmdGetClaims, cmdSelect, cmdDeselect, cmdProcess, cmdQuit, lbClaimList, cmdCancel, cmdConfig };
inline constexpr int kControlCount = 8;

enum class Timer { tmrGetClaims, tmrWaitEcsfile, tmrCancel };
inline constexpr int kTimerCount = 3;

struct ClaimRow {
    QString text; // date TAB claim text TAB "Unprocessed" TAB claim id
    bool selected = false;
};

namespace status {
inline const QString kPreviousBatch = QStringLiteral(
    "Previous claim batch has not been transmitted - please do so before running another batch.");
inline const QString kNoExtractor =
    QStringLiteral("Claim processing application not found at configured path, cannot process claims.");
inline const QString kGettingList = QStringLiteral("Getting claims list...");
inline const QString kWaitingList = QStringLiteral("Waiting for claim list to be processed...  ");
inline const QString kChoose = QStringLiteral(
    "Select the claims you want to have processed, then click on the Process Selected button");
inline const QString kNoClaims = QStringLiteral("There are no claims currently available for selection");
inline const QString kProcessing = QStringLiteral("Processing selected claims...");
inline const QString kWaitingBatch = QStringLiteral("Waiting for claim output file to be processed...  ");
inline const QString kWaitingCancel =
    QStringLiteral("Waiting for claim processing to terminate, please stand by...  ");
inline const QString kCancelled = QStringLiteral("Processing cancelled by user");
} // namespace status

// How long a wait goes without any sign of the extractor before the window
// says that it does not seem to be running.
inline constexpr int kNoAnswerSeconds = 30;

// The extractor program the working folder must hold.
inline const QString kExtractorProgram = QStringLiteral("qddata");

class ClaimListController : public QObject {
    Q_OBJECT
public:
    ClaimListController(FrontEndState& state, QdecpSettings& settings, ErrorReporter& reporter,
                        platform::Clock& clock);

    // Opens the settings dialog modally and answers whether the user saved;
    // set by the window.
    void setConfigDialogOpener(std::function<bool()> opener) { openConfigDialog_ = std::move(opener); }

    // Events.
    void formLoad();
    void cmdGetClaimsClick();
    void cmdSelectClick();
    void cmdDeselectClick();
    // The user changed the selection to `selected` (one flag per row).
    void lbClaimListClick(const std::vector<bool>& selected);
    void cmdProcessClick();
    void cmdCancelClick();
    void cmdConfigClick();
    void cmdQuitClick();
    void formUnload();
    void timerTick(Timer timer);

    // What the window shows.
    bool isEnabled(Control control) const { return enabled_[index(control)]; }
    bool isRunning(Timer timer) const { return running_[index(timer)]; }
    const QString& statusText() const { return status_; }
    const std::vector<ClaimRow>& rows() const { return rows_; }
    bool isClosed() const { return closed_; }

    // The watch for a batch the extractor hands over outside a request: it
    // runs, once a second, from the start on while a working folder is set.
    bool isWatchingForBatches() const { return watching_ && !closed_; }
    void batchWatchTick();

signals:
    // The state above changed.
    void changed();
    // A fatal failure or Done: the window is to close (unload has run).
    void closeRequested();

private:
    enum class Handler {
        FormLoad, GetClaims, TmrGetClaims, ClaimListImport, CmdProcess, TmrWaitEcsfile,
        CmdCancel, TmrCancel, CmdSelect, CmdDeselect, LbClaimList, CmdConfig
    };
    enum class Outcome { Done, Failed, Fatal };
    class HandlerScope;

    template <typename E> static constexpr int index(E e) { return static_cast<int>(e); }

    // The checks of a start, then the list request: at load, and after the
    // settings were saved, so that a new folder takes effect at once.
    void startUp(Handler handler);
    void showBlocked(const QString& text);
    void getClaims();
    void claimListImport();
    void tmrGetClaimsTimer();
    void tmrWaitEcsfileTimer();
    void tmrCancelTimer();
    bool handOverBatch();
    // The extractor's outcome of the request waited for, when it has come.
    std::optional<common::RequestOutcome> awaitedOutcome(bool (common::RequestOutcome::*answers)() const) const;
    // Removes a read or stale outcome.txt; false when a fatal failure closed the window.
    bool removeOutcome(Handler handler);
    void listFailed(const common::RequestOutcome& outcome);
    void claimsAnswered(const std::optional<common::RequestOutcome>& outcome);
    void noBatchCame(const common::RequestOutcome& outcome);
    void discardEmptyBatch(const std::optional<common::RequestOutcome>& outcome);
    void tell(const QString& text, bool problem);
    void showChoosing();
    void closeWindow();

    // Reports a failed step with the handler's context; a fatal one closes
    // the window.
    Outcome check(const StepResult& result, Handler handler);
    QString context(Handler handler) const;

    void setEnabled(std::initializer_list<Control> controls, bool enabled);
    void setRunning(Timer timer, bool running) { running_[index(timer)] = running; }
    // Starts one of the waits for the extractor.
    void startWait(Timer timer);
    // The wait's status line: its text and time, what it waits for, and,
    // once the extractor has been silent too long, that it seems not to run.
    QString waitingStatus(const QString& text, const QString& workingFileOfTheAnswer);
    bool silentTooLong() const;
    void clearList();
    QString withTime(const QString& text) const;
    bool previousBatchWaiting() const;
    bool extractorPresent() const;
    // The status when the extractor is not where the settings say: the
    // fixed text, the folder looked in, and what to do.
    QString noExtractorStatus() const;
    // That a batch waits in the program folder for the communication program.
    QString batchReadyText() const;
    // False when a fatal failure closed the window.
    bool writeCommand(const QString& letter, Handler handler);

    FrontEndState& state_;
    QdecpSettings& settings_;
    ErrorReporter& reporter_;
    platform::Clock& clock_;
    std::function<bool()> openConfigDialog_;

    std::array<bool, kControlCount> enabled_{};
    std::array<bool, kTimerCount> running_{};
    std::vector<ClaimRow> rows_;
    QString status_;
    QString sDst_;
    bool closed_ = false;
    bool watching_ = false;
    QDateTime waitStarted_;
    bool extractorAnswered_ = false; // a sign of the extractor during this wait
    int depth_ = 0; // handlers running (a message box may nest events)
};

} // namespace qdecp
