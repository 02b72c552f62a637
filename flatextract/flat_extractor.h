#pragma once
// One start of the flat-file extractor: answers the one command that the
// claim picker left in `actfile.txt` of the working folder, reading the
// practice data files from the folder named in the registry.

#include "platform/registry_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace flat {

inline constexpr const char* kVersionLine = "Version 1.0.2  A D9/EZ2\n";

// The line after the version line: what the program waits for, and where.
QByteArray usageLine(const QString& workFolder);

// What a command without a practice data folder prints: the value that is
// missing, under which keys and in which file it is looked up.
QByteArray missingDataFolderLine(const platform::RegistryStore* registry, bool easyDentalOnly);

struct ExtractorRun {
    QString workFolder;                     // the extractor working folder
    const platform::RegistryStore* registry = nullptr;
    QDateTime now;                          // today, and the seconds that seed the claim file
};

// Answers the command; returns what goes to standard output: the version
// and usage lines when there is no command, the missing data folder when no
// registry key names one, a line for each write that failed, else nothing.
QByteArray runFlatExtract(const ExtractorRun& run);

} // namespace flat
