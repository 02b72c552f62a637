// ZeltWin's entry point: reads the command line, decides between an
// interactive run and an unattended one, and shows the main window.
//
// The unattended send (a command line without "SHOW" and a settings file
// that is not empty) is not part of this version: the program says so and
// ends without sending, unless the main window finds no web login and turns
// the run into an interactive one.

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "zeltwin/shell/info_boxes.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/string_functions.h"
#include "zeltwin/shell/tapi_comm.h"

#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <cstdio>

namespace {

// The command line upper-cased and reduced to the letters A to Z, so that
// "-show" and "/SHOW" both read "SHOW".
QString commandLineOf(const QStringList& arguments)
{
    const QString text = arguments.mid(1).join(QLatin1Char(' ')).toUpper();
    return StringFunctions::KeepChars(text, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).trimmed();
}

// Creates the settings file when missing and answers its length, or -1
// when it cannot be opened.
qint64 settingsFileLength(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::Append)) return -1;
    return file.size();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZeltWin"));

    ProgramState state;
    state.setStartupValues();
    const platform::ProgramFolder folder = platform::ProgramFolder::ofRunningProgram();
    const QString settingsPath = folder.file(QStringLiteral("Zelt.cfg"));
    const QString commandLine = commandLineOf(QApplication::arguments());

    const qint64 length = settingsFileLength(settingsPath);
    if (length == 0) {
        // The first run, or a file the first run left empty.
        QFile::remove(settingsPath);
        state.Unattended = false;
    } else if (commandLine.contains(QLatin1String("SHOW"))) {
        state.Unattended = false;
    } else if (commandLine == QLatin1String("S")) {
        state.StatementsOnly = true;
    }

    platform::QtPrompter prompter;
    auto positions = zelt::openPositionStore();
    zelt::TapiComm window({state, prompter, platform::systemClock(), folder, *positions,
                           StringFunctions::GetAppDataFolder(), QPrinterInfo::defaultPrinterName()});
    prompter.setParent(&window);

    std::unique_ptr<zelt::Splash> splash;
    if (!state.Unattended) {
        splash = std::make_unique<zelt::Splash>();
        splash->Display();
    }
    window.Display();
    splash.reset();

    if (state.Unattended) {
        std::fputs("ZeltWin: the unattended send is not available in this version; "
                   "start with SHOW to use the main window.\n", stderr);
        window.close();
        return 2;
    }
    return app.exec();
}
