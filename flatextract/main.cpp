// flatextract: answers one command of the claim picker per start, from the
// practice's fixed-record data files, in the current folder.
//
// It runs no event loop and needs no application object: setting one up
// (event dispatcher, plugins, arguments) cost a fair share of a short run
// such as the claim list. The user's locale is taken up as such an object
// would, so that system error texts read as before.

#include "flat_extractor.h"

#include <QDir>
#include <clocale>
#include <cstdio>

int main()
{
    std::setlocale(LC_ALL, "");
    const platform::RegistryStore registry = platform::RegistryStore::forCurrentUser();
    flat::ExtractorRun run;
    run.workFolder = QDir::currentPath();
    run.registry = &registry;
    run.now = QDateTime::currentDateTime();
    const flat::RunOutput output = flat::runFlatExtract(run);
    std::fwrite(output.out.constData(), 1, size_t(output.out.size()), stdout);
    std::fwrite(output.errors.constData(), 1, size_t(output.errors.size()), stderr);
    return 0;
}
