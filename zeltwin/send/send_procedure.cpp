/*
 * Runs one send at a time and reports its failures. DoScript refuses to start while a send is
 * already running, then hands a fresh SendRun to runSteps. runSteps locks the window, checks the
 * site ID, prepares the batch for the session mode, builds the upload file, dials and then runs
 * the follow-up. Any SendFault thrown by a step is shown by handleFault, and the run then ends at
 * Finish. The batch and outcome of the run are kept afterwards, and finish releases the window
 * unless a step returned Leave.
 */
#include "send_procedure.h"

#include "batch_preparation.h"
#include "dialler.h"
#include "platform/basic_runtime.h"
#include "upload_file.h"
#include "zeltwin/shell/shell_texts.h"

namespace zeltwin {

using platform::Icon;

platform::Answer SendRun::message(const QString& text, Icon icon)
{
    // Every message has only an Ok button and carries the program title.
    return s.prompter.message(text, platform::Buttons::Ok, icon, QString::fromLatin1(kProgramTitle));
}

void SendRun::passOverOrRaise(const RuntimeError& error) const
{
    // Errors that are passed over just return, so the caller skips that file operation; any other
    // error carries the current errorContext into handleFault.
    if (isPassedOver(error)) return;
    throw SendFault{error, errorContext};
}

SendProcedure::SendProcedure(SendServices services) : s_(std::move(services)) {}

void SendProcedure::DoScript()
{
    // Without this guard, an event pumped during the lock could start a second send inside the
    // first.
    if (running_) return;
    running_ = true;
    SendRun run(s_);
    StepEnd end = StepEnd::Finish;
    try {
        end = runSteps(run);
    } catch (const SendFault& fault) {
        handleFault(fault);
        end = StepEnd::Finish;
    }
    // These are copied even after a fault, so lastBatch holds whatever was prepared before the
    // failure.
    lastBatch_ = run.batch;
    lastOutcome_ = run.outcome;
    // Leave means the window is closing, so the window is not released.
    if (end != StepEnd::Leave) finish(run);
    running_ = false;
}

StepEnd SendProcedure::runSteps(SendRun& run)
{
    s_.window.lockForSend();
    run.letEventsRun();

    if (s_.settings.Account().isEmpty()) {
        run.message(QStringLiteral("System needs to be configured.\r\n"
                                   "Please run \"Setup / Office\" to enter your Zelt Site ID, then try again."),
                    Icon::Information);
        run.status(QString());
        run.letEventsRun();
        s_.window.showMainWindow();
        return StepEnd::Finish;
    }

    run.monthCode = monthCode(s_.clock.now().date());
    // An empty mode is written back to the state as SEND.
    if (s_.state.SessionMode.isEmpty()) s_.state.SessionMode = QStringLiteral("SEND");
    run.mode = s_.state.SessionMode;

    bool dialOnly = false;
    if (s_.followUp) s_.followUp->beforeSend(run.mode);
    if (run.mode == QLatin1String("SEND")) {
        const StepEnd end = prepareBatch(run, claimBatch(s_.settings));
        if (end != StepEnd::Next) return end;
    } else if (run.mode == QLatin1String("SENDSTATE")) {
        const StepEnd end = prepareBatch(run, statementBatch(s_.settings));
        if (end != StepEnd::Next) return end;
    } else if (run.mode == QLatin1String("GET")) {
        // An unattended GET still checks the site ID and builds the upload file. A mode that
        // matches none of these prepares no batch but does the same.
        dialOnly = !s_.state.Unattended;
    }

    if (!dialOnly) {
        // This check trims the account, so an account of only blanks passes the first check but
        // stops here.
        if (checkSiteIdAgain(run) != StepEnd::Next) return StepEnd::Finish;
        const StepEnd end = prepareUploadFile(run);
        if (end != StepEnd::Next) return end;
    }

    const StepEnd dialled = dialHost(run);
    if (dialled != StepEnd::Next) return dialled;

    // Unloading is checked only after dialling.
    if (s_.state.Unloading) return StepEnd::Leave;
    if (s_.followUp) {
        if (!s_.followUp->afterSession(run.mode, run.batch, run.outcome)) return StepEnd::Leave;
        // Reports are printed only when the download succeeded and the run is attended.
        if (run.outcome.downloadSucceeded && !s_.state.Unattended) s_.followUp->printDownloadedReports(run.outcome);
    }
    return StepEnd::Finish;
}

StepEnd SendProcedure::checkSiteIdAgain(SendRun& run)
{
    if (!platform::basic::Trim(s_.settings.Account()).isEmpty()) return StepEnd::Next;
    run.message(QStringLiteral("Please run \"Setup/Office\" and enter your site ID."), Icon::Exclamation);
    run.status(QString());
    return StepEnd::Finish;
}

void SendProcedure::finish(SendRun& run)
{
    // The call's own end says "Session Complete" meanwhile; the last word
    // must be that the batch may be on the host already.
    if (run.outcome.uploadUnconfirmed) s_.window.setStatus(unconfirmedUploadStatus(s_.settings.Name()));
    s_.window.releaseAfterSend(s_.settings.RepFormat(), run.outcome);
}

void SendProcedure::handleFault(const SendFault& fault)
{
    QString text;
    if (fault.error.number == runtime_errors::kModemInUse) {
        text = QStringLiteral("Your modem may be in use by another program");
        if (!fault.context.isEmpty()) text += QStringLiteral("\r\n") + fault.context;
        // What holds the modem stays in sight once the box is closed.
        s_.window.setStatus(fault.context.isEmpty() ? QStringLiteral("Unable to access modem")
                                                    : QStringLiteral("Unable to access modem: ") + fault.context);
    } else {
        // The number, description and context are joined with single spaces, for example "Error 5
        // text ctx".
        text = QStringLiteral("Error %1 %2 %3").arg(fault.error.number).arg(fault.error.description, fault.context);
        s_.window.setStatus(QString());
    }
    s_.prompter.message(QStringLiteral("ERROR: ") + text, platform::Buttons::Ok, Icon::Critical,
                        QString::fromLatin1(kProgramTitle));
}

} // namespace zeltwin
