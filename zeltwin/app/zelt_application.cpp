#include "zelt_application.h"

#include "busy_pointer.h"
#include "command_line.h"
#include "modem_line.h"
#include "platform/termination_signals.h"
#include "unattended_run.h"
#include "zeltwin/listing/listings.h"
#include "zeltwin/line/receive_folders.h"
#include "zeltwin/send/runtime_error.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/window/tapi_comm_send_window.h"
#include "zeltwin/setup/setup_dialogs.h"
#include "zeltwin/shell/accessible_roles.h"
#include "zeltwin/shell/info_boxes.h"
#include "zeltwin/shell/product_info.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/claimfile/upload_mark.h"
#include "zeltwin/window/tapi_comm.h"

#include <QDir>

namespace zeltwin::app {

namespace {

// The dialling's view of the modem line; the line itself lives as long
// as the application.
class LineCalls final : public zeltwin::CallControl {
public:
    explicit LineCalls(ModemLine& line) : line_(line) {}
    zeltwin::PlaceCallResult placeCall(const QString& number, const PreparedBatch& batch) override
    {
        return line_.placeCall(number, batch);
    }
    SessionOutcome sessionOutcome() const override { return line_.sessionOutcome(); }
    bool holdsCall() const override { return line_.holdsCall(); }
    void hangUp() override { line_.hangUp(); }

private:
    ModemLine& line_;
};

} // namespace

ZeltApplication::ZeltApplication(AppSeams seams, const QStringList& arguments)
    : seams_(std::move(seams)), commandLine_(reduceCommandLine(arguments))
{
    zeltwin::installAccessibleRoles();
    window_ = std::make_unique<zeltwin::TapiComm>(zeltwin::TapiCommContext{
        state_, seams_.prompter, seams_.clock, seams_.programFolder, seams_.positions, seams_.appDataFolder,
        seams_.printerName});
    sendWindow_ = std::make_unique<zeltwin::TapiCommSendWindow>(*window_);
    attachLine();
    buildListings();
    // The outside preparer's wait compares the command line taken whole,
    // not the letters-only form that chooses the run: "/spool" is not
    // "spool" there.
    sender_ = std::make_unique<zeltwin::SendProcedure>(zeltwin::SendServices{
        window_->service(), state_, *sendWindow_, *calls_, seams_.prompter, seams_.clock, seams_.launcher,
        seams_.programFolder, arguments.join(QLatin1Char(' ')), listings_.get()});
    buildSetupDialogs();
    commands_ = std::make_unique<MainWindowCommands>(CommandServices{
        *window_, state_, seams_.prompter, seams_.clock, seams_.launcher, seams_.programFolder, *sender_,
        *listings_, *setup_});
    commands_->wire();
}

// The printer outlives the window that shows where its printouts went.
ZeltApplication::~ZeltApplication() { seams_.printer.setSentNotice({}); }

void ZeltApplication::endSessionOnTerminationSignals()
{
    terminationSignals_ = std::make_unique<platform::TerminationSignals>([this](int signal) {
        modemLine_->endForExit();
        platform::TerminationSignals::endBy(signal);
    });
}

void ZeltApplication::attachLine()
{
    modemLine_ = std::make_unique<ModemLine>(*window_, state_, seams_.clock, seams_.prompter);
    modemLine_->attach();
    setupTelephony_ = modemLine_.get();
    calls_ = std::make_unique<LineCalls>(*modemLine_);
}

void ZeltApplication::buildListings()
{
    zeltwin::TapiComm* window = window_.get();
    listings_ = std::make_unique<zeltwin::listing::Listings>(zeltwin::listing::ListingServices{
        window_->service(), state_, seams_.printer, seams_.prompter, seams_.clock, seams_.launcher,
        seams_.programFolder, [window] { window->DoHangup(); }, showBusyPointer,
        [window](const QString& text) { window->PDQComm1().disp(text); }});
    // Every printout, the listings', the reports' and the test page's, says
    // where it really went: a PDF file is otherwise hard to find, and a
    // removed queue sends the job elsewhere. The terminal keeps each one;
    // the end of a session stays in the status bar, as the reports printed
    // after it would otherwise replace it.
    seams_.printer.setSentNotice([this, window](const QString& where, bool pdfFile) {
        const QString said = pdfFile ? QStringLiteral("Printout saved as %1").arg(QDir::toNativeSeparators(where))
                                     : QStringLiteral("Printout sent to %1").arg(where);
        if (window->panelText(QStringLiteral("Status")) != QLatin1String(kSessionComplete))
            window->setPanelText(QStringLiteral("Status"), said);
        window->PDQComm1().disp(QStringLiteral("\r\n") + said + QStringLiteral("\r\n"));
        // An unattended run shows neither: a file nobody would look for is
        // named in a box.
        if (state_.Unattended && pdfFile)
            seams_.prompter.message(said, platform::Buttons::Ok, platform::Icon::Information,
                                    QString::fromLatin1(kProgramTitle));
    });
}

void ZeltApplication::buildSetupDialogs()
{
    zeltwin::TapiComm* window = window_.get();
    zeltwin::SetupContext context{
        .prompter = seams_.prompter,
        .launcher = seams_.launcher,
        .programFolder = seams_.programFolder,
        .reportsFolder = seams_.programFolder.existing(QStringLiteral("Reports")),
        .appDataFolder = seams_.appDataFolder,
        .mainWindow = window,
        .telephony = setupTelephony_,
        .printer = &seams_.printer,
        .makeHostPassword = zeltwin::MakeHostPassword,
        .setPreparePicture = [window](bool shown, const QString& caption) { window->setPreparePicture(shown, caption); },
        .productName = product::productName(),
    };
    setup_ = std::make_unique<zeltwin::SetupDialogs>(std::move(context));
}

bool ZeltApplication::start()
{
    // A ZeltWin killed during a receive could not clear its folder away.
    zeltwin::removeStaleReceiveFolders(QDir::tempPath());
    state_.setStartupValues();
    const QString settingsPath = seams_.programFolder.existing(QStringLiteral("Zelt.cfg"));
    const RunChoice choice = chooseRun(commandLine_, settingsPath);
    state_.Unattended = choice.unattended;
    state_.StatementsOnly = choice.statementsOnly;

    std::unique_ptr<Splash> splash;
    if (!state_.Unattended) {
        splash = std::make_unique<Splash>();
        splash->Display();
    }
    window_->Display();
    showBusyPointer(false);
    if (!state_.Unattended) {
        listings_->finishEarlierClearings();
        tellUnsettledUploads();
        return true;
    }
    return runUnattendedSend();
}

// An upload that the last run did not live to settle is told as one the
// host never confirmed: the batch may be on the host.
void ZeltApplication::tellUnsettledUploads()
{
    if (state_.BackupFolder.isEmpty()) return;
    for (const bool statements : {false, true}) {
        const auto mark = readUploadMark(zeltwin::uploadMarkPath(state_.BackupFolder, statements));
        if (!mark) continue;
        window_->PDQComm1().disp(QStringLiteral("\r\n") + zeltwin::unsettledUploadText(*mark, statements)
                                 + QStringLiteral("\r\n"));
        window_->setPanelText(QStringLiteral("Status"), unconfirmedUploadStatus(window_->service().Name()));
    }
}

bool ZeltApplication::runUnattendedSend()
{
    zeltwin::TapiComm* window = window_.get();
    const auto send = [this] {
        sender_->DoScript();
        return sender_->lastBatch();
    };
    const UnattendedServices services{
        state_, seams_.prompter, seams_.clock, seams_.launcher, seams_.programFolder, seams_.uploadQuestion,
        window_->settingsFilePath(), send, [window] { window->show(); },
        [window] { return window->isVisible(); }};
    if (runUnattended(services) == RunEnd::Interactive) return true;
    window_->close();
    return false;
}

} // namespace zeltwin::app
