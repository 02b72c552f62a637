// QDECP: the window in which the user picks the claims the extractor turns
// into the next batch.
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "qdecp/claim_list_controller.h"
#include "qdecp/config_dialog.h"
#include "qdecp/error_reporter.h"
#include "qdecp/list_claims_window.h"
#include "qdecp/qdecp_settings.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qdecp::FrontEndState state(platform::ProgramFolder::ofRunningProgram());
    platform::QtPrompter prompter;
    qdecp::ErrorReporter reporter(state, prompter, platform::systemClock());
    qdecp::QdecpSettings settings(state, reporter);
    qdecp::ClaimListController controller(state, settings, reporter, platform::systemClock());
    qdecp::ListClaimsWindow window(controller);
    prompter.setParent(&window);
    controller.setConfigDialogOpener([&] {
        qdecp::ConfigDialog dialog(state, settings, reporter, prompter, &window);
        return dialog.exec() == QDialog::Accepted;
    });
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    controller.formLoad();
    if (controller.isClosed()) return 0;
    return app.exec();
}
