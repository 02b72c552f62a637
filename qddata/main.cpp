// qddata: answers the claim requests that arrive as marker files in its
// current folder, from the practice database behind the data source "MyData".
#include "platform/clock.h"
#include "platform/info_request.h"
#include "platform/prompter.h"
#include "qddata/boxes_module.h"
#include "qddata/console_prompter.h"
#include "qddata/extractor.h"

#include <QCoreApplication>
#include <QDir>
#include <dlfcn.h>
#include <malloc.h>
#include <iostream>
#include <memory>
#include <unistd.h>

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

// The folder of this program, before Qt can tell it.
QByteArray programFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const QByteArray program(path, length);
    return program.left(program.lastIndexOf('/'));
}

struct Start {
    std::unique_ptr<QCoreApplication> application;
    std::unique_ptr<platform::Prompter> boxes; // null: the console says everything
};

// A desktop program with message boxes, from the module beside the program;
// without the module the console says everything.
Start startWithBoxes(int& argc, char** argv)
{
    const QByteArray module = programFolder() + '/' + kBoxesModule;
    void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    const auto start = handle ? reinterpret_cast<StartWithBoxes>(::dlsym(handle, kStartWithBoxes)) : nullptr;
    if (!start) {
        std::cerr << "No message box can be shown (" << (handle ? "the module is damaged" : ::dlerror())
                  << "): everything is said here.\n";
        return {std::make_unique<QCoreApplication>(argc, argv), nullptr};
    }
    platform::Prompter* boxes = nullptr;
    std::unique_ptr<QCoreApplication> application(start(&argc, argv, &boxes));
    return {std::move(application), std::unique_ptr<platform::Prompter>(boxes)};
}

} // namespace

int main(int argc, char** argv)
{
    // A request reads and frees the rows of thousands of statements: the
    // heap keeps its room between them instead of handing it back to the
    // system and asking for it again.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (platform::answerInfoRequest(argc, argv, {kUsage, qddata::kVersionLine})) return 0;
    const QByteArray platforms = qddata::platformsToTry(qgetenv("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
                                                        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    qputenv("QT_QPA_PLATFORM", platforms);
    // With no desktop to show a box on, no window system is started: the
    // console says everything, and the program starts sooner.
    const Start start = qddata::mayShowBoxes(platforms) ? startWithBoxes(argc, argv)
                                                        : Start{std::make_unique<QCoreApplication>(argc, argv), nullptr};
    qddata::ConsolePrompter lines(std::cerr);
    platform::Prompter& prompter = start.boxes ? *start.boxes : static_cast<platform::Prompter&>(lines);

    qddata::Extractor extractor(
        {qddata::MarkerFolder(QDir::currentPath()), platform::systemClock(), prompter, std::cout});
    // A failed request ends with status 1, as complete.txt says "Action Failed".
    return extractor.run() ? 0 : 1;
}
