// qddata: answers the claim requests that arrive as marker files in its
// current folder, from the practice database behind the data source "MyData".
#include "platform/clock.h"
#include "platform/info_request.h"
#include "platform/prompter.h"
#include "qddata/console_prompter.h"
#include "qddata/extractor.h"

#include <QApplication>
#include <QDir>
#include <iostream>
#include <memory>

namespace {

const char* const kUsage =
    "Usage: qddata\n"
    "\n"
    "Answers the requests of QDECP, the claim picker, from the practice database\n"
    "behind the ODBC data source \"MyData\". The requests arrive as marker files in\n"
    "the current folder, the working folder that Path in QDECP's qdecp.ini names:\n"
    "actfile.txt holds a request; while continue.txt is there, qddata keeps waiting\n"
    "for the next one. Delete continue.txt to stop it.\n"
;

} // namespace

int main(int argc, char** argv)
{
    if (platform::answerInfoRequest(argc, argv, {kUsage, qddata::kVersionLine})) return 0;
    const QByteArray platforms = qddata::platformsToTry(qgetenv("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                                                        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    qputenv("QT_QPA_PLATFORM", platforms);
    // With no desktop to show a box on, no window system is started: the
    // console says everything, and the program starts sooner.
    const bool desktop = qddata::mayShowBoxes(platforms);
    const std::unique_ptr<QCoreApplication> app =
        desktop ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    const bool screen = desktop && qddata::showsBoxes(QGuiApplication::platformName());

    platform::QtPrompter boxes;
    qddata::ConsolePrompter lines(std::cerr);
    platform::Prompter& prompter = screen ? static_cast<platform::Prompter&>(boxes) : lines;

    qddata::Extractor extractor(
        {qddata::MarkerFolder(QDir::currentPath()), platform::systemClock(), prompter, std::cout});
    // A failed request ends with status 1, as complete.txt says "Action Failed".
    return extractor.run() ? 0 : 1;
}
