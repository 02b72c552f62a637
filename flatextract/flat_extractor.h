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

// What a run says. Standard output carries the version line alone (when
// there is no command), so that a caller reading it is not disturbed; every
// other line goes to standard error: the usage line, the missing data
// folder, and a line for each failure.
struct RunOutput {
    QByteArray out;
    QByteArray errors;
    bool failed = false; // the request was not answered as asked: exit status 1
};

// Answers the command.
RunOutput runFlatExtract(const ExtractorRun& run);

} // namespace flat
