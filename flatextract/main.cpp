// flatextract: answers one command of the claim picker per start, from the
// practice's fixed-record data files, in the current folder.
//
// It runs no event loop and needs no application object: setting one up
// (event dispatcher, plugins, arguments) cost a fair share of a short run
// such as the claim list. The user's locale is taken up as such an object
// would, so that system error texts read as before.

#include "flat_extractor.h"
#include "platform/info_request.h"

#include <QDir>
#include <clocale>
#include <cstdio>
#include <string>

namespace {

const char* const kUsage =
    "Usage: flatextract\n"
    "\n"
    "Answers one request of QDECP, the claim picker, from the fixed-record data\n"
    "files of the practice system, and ends. The request is actfile.txt in the\n"
    "current folder; the data folder is the value PATH in registry.ini in\n"
    "$XDG_CONFIG_HOME/ZeltWin (else ~/.config/ZeltWin).\n"
;

} // namespace

int main(int argc, char** argv)
{
    const std::string version = std::string("flatextract ") + flat::kVersionLine;
    if (platform::answerInfoRequest(argc, argv, {kUsage, version.c_str()})) return 0;
    std::setlocale(LC_ALL, "");
    const platform::RegistryStore registry = platform::RegistryStore::forCurrentUser();
    flat::ExtractorRun run;
    run.workFolder = QDir::currentPath();
    run.registry = &registry;
    run.now = QDateTime::currentDateTime();
    const flat::RunOutput output = flat::runFlatExtract(run);
    std::fwrite(output.out.constData(), 1, size_t(output.out.size()), stdout);
    std::fwrite(output.errors.constData(), 1, size_t(output.errors.size()), stderr);
    return output.failed ? 1 : 0;
}
