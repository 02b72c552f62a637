// ZeltWin's entry point: the real platform parts handed to the program's
// composition root, which reads the command line, shows the main window or
// runs the unattended send.

#include "platform/clock.h"
#include "platform/info_request.h"
#include "platform/launcher.h"
#include "platform/printer.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "zeltwin/app/start_up_windows.h"
#include "zeltwin/app/zelt_application.h"
#include "zeltwin/shell/product_info.h"
#include "zeltwin/shell/string_functions.h"
#include "zeltwin/window/tapi_comm.h"

#include <QApplication>
#include <QPrinterInfo>

namespace {

const char* const kUsage =
    "Usage: ZeltWin [SHOW | S]\n"
    "\n"
    "  ZeltWin          prepares the claim batch, prints its listing and hands the batch\n"
    "                   to the clearinghouse web site in the browser (the unattended\n"
    "                   claim send; it never dials)\n"
    "  ZeltWin S        the same for the patient statements\n"
    "  ZeltWin SHOW     opens the main window\n"
    "\n"
    "The practice software starts ZeltWin without an argument, or with S; the menu\n"
    "entry \"Zelt claims\" starts ZeltWin SHOW. Any other argument also runs the\n"
    "unattended claim send. The very first start, with no settings yet, opens the\n"
    "main window whatever the argument.\n";

} // namespace

int main(int argc, char** argv)
{
    // Before anything else: asking what the program is must send nothing.
    const QByteArray version = zeltwin::product::productName().toUtf8();
    if (platform::answerInfoRequest(argc, argv, {kUsage, version.constData()})) return 0;

    QApplication qtApp(argc, argv);
    // The window class (X11) and the application id (Wayland) by which the
    // desktop pairs the window with the menu entry zelt-claims.desktop.
    QApplication::setApplicationName(QStringLiteral("ZeltWin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelt-claims"));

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
