// QDECP: the window in which the user picks the claims the extractor turns
// into the next batch.
#include "platform/clock.h"
#include "platform/info_request.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "qdecp/claim_list_controller.h"
#include "qdecp/config_dialog.h"
#include "qdecp/error_reporter.h"
#include "qdecp/list_claims_window.h"
#include "qdecp/qdecp_settings.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <string>

namespace {
// How long a start waits for the copy that holds the lock to answer.
constexpr int kFindRunningMilliseconds = 5000;

// The usage text and version line go to answerInfoRequest. When it reports that it answered a
// request, main returns 0 before any Qt object is made.
const char* const kUsage =
    "Usage: qdecp\n"
    "\n"
    "Opens QDECP, the claim picker: the window in which the claims of the next batch\n"
    "are chosen. qddata answers its requests in the working folder set under\n"
    "Configuration (qdecp.ini in the program folder); the finished batch is left as\n"
    "ecsfile.txt with report.zlt in the program folder for ZeltWin. One copy runs\n"
    "per program folder.\n"
;
} // namespace

int main(int argc, char** argv)
{
    const std::string version = std::string("QDECP ") + qdecp::kVersion;
    if (platform::answerInfoRequest(argc, argv, {kUsage, version.c_str()})) return 0;

    QApplication app(argc, argv);
    qdecp::FrontEndState state(platform::ProgramFolder::ofRunningProgram());
    // A second window on the same folders would list, and send, claims the
    // first one has already processed.
    const platform::RuntimeFolder runtime = platform::userRuntimeFolder();
    // An empty path means there is nowhere to keep the single-instance lock. The reason goes to
    // stderr and to a dialog, and the program ends with 1.
    if (runtime.path.isEmpty()) {
        const QString text = QStringLiteral("QDECP cannot make sure that it runs only once: %1.").arg(runtime.problem);
        std::fprintf(stderr, "qdecp: %s\n", qPrintable(text));
        platform::QtPrompter().message(text, platform::Buttons::Ok, platform::Icon::Critical,
                                       QStringLiteral("QD Electronic Claims Processing"));
        return 1;
    }
    // The lock name includes the program folder, so copies started from different program folders
    // do not block each other.
    const QString instanceName = platform::instanceName(QStringLiteral("qdecp"), state.programFolder.path());
    platform::SingleInstance instance(instanceName);
    if (!instance.claim()) {
        // A second start asks the running copy to come to the front, waiting up to 5000 ms for it,
        // and exits with 0 whether or not that worked.
        const bool raised = platform::raiseRunningInstance(instanceName, kFindRunningMilliseconds);
        std::fprintf(stderr, "qdecp: already running from %s%s\n", qPrintable(state.programFolder.path()),
                     raised ? "; brought that window to the front" : "");
        return 0;
    }
    platform::QtPrompter prompter;
    // The reporter, settings, controller and window all take references to state and to one
    // another. Making them in this order as locals of main keeps each referenced object alive for
    // as long as anything uses it.
    qdecp::ErrorReporter reporter(state, prompter, platform::systemClock());
    qdecp::QdecpSettings settings(state, reporter);
    qdecp::ClaimListController controller(state, settings, reporter, platform::systemClock());
    qdecp::ListClaimsWindow window(controller);
    // A later start's raise request brings this window to the front.
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &window,
                     &qdecp::ListClaimsWindow::bringToFront);
    prompter.setParent(&window);
    // The controller opens the settings dialog through this callback. The dialog runs modally, is
    // destroyed on return, and the callback answers whether the user accepted it.
    controller.setConfigDialogOpener([&] {
        qdecp::ConfigDialog dialog(state, settings, reporter, prompter, &window);
        return dialog.exec() == QDialog::Accepted;
    });
    // The window is centred on its screen's available area before it is first shown.
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    // formLoad runs once the window is visible. If it closes the window during loading, main
    // returns 0 without entering the event loop.
    controller.formLoad();
    if (controller.isClosed()) return 0;
    return app.exec();
}
