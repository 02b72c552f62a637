// flatextract: answers one command of the claim picker per start, from the
// practice's fixed-record data files, in the current folder.

#include "flat_extractor.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
