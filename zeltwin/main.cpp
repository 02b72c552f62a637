// ZeltWin's entry point: the real platform parts handed to the program's
// composition root, which reads the command line, shows the main window or
// runs the unattended send.

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/printer.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "zeltwin/app/start_up_windows.h"
#include "zeltwin/app/zelt_application.h"
#include "zeltwin/shell/string_functions.h"
#include "zeltwin/window/tapi_comm.h"

#include <QApplication>
#include <QPrinterInfo>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZeltWin"));

    const platform::ProgramFolder folder = platform::ProgramFolder::ofRunningProgram();
    platform::QtPrompter prompter;
    platform::ProcessLauncher launcher;
    // Where no printer is installed, listings and reports become PDF files.
    platform::SystemPrinter printer(folder.file(QStringLiteral("Printouts")));
    auto positions = zeltwin::openPositionStore();
    zeltwin::app::BatchUploadDialogQuestion uploadQuestion;

    zeltwin::app::ZeltApplication zeltWin(
        {prompter, platform::systemClock(), launcher, printer, *positions, uploadQuestion, folder,
         StringFunctions::GetAppDataFolder(), QPrinterInfo::defaultPrinterName()},
        QApplication::arguments().mid(1));
    prompter.setParent(&zeltWin.window());
    zeltWin.endSessionOnTerminationSignals();
    if (!zeltWin.start()) return 0;
    return qtApp.exec();
}
