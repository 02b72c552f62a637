// qddata: answers the claim requests that arrive as marker files in its
// current folder, from the practice database behind the data source "MyData".
#include "platform/clock.h"
#include "platform/prompter.h"
#include "qddata/console_prompter.h"
#include "qddata/extractor.h"

#include <QApplication>
#include <QDir>
#include <iostream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qddata::platformsToTry(qgetenv("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                                                      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")));
    QApplication app(argc, argv);
    const bool screen = qddata::showsBoxes(QGuiApplication::platformName());

    platform::QtPrompter boxes;
    qddata::ConsolePrompter lines(std::cerr);
    platform::Prompter& prompter = screen ? static_cast<platform::Prompter&>(boxes) : lines;

    qddata::Extractor extractor(
        {qddata::MarkerFolder(QDir::currentPath()), platform::systemClock(), prompter, std::cout});
    extractor.run();
    return 0;
}
