#pragma once
// What every request of the extractor works with: its folder, the clock,
// the prompter for the database error box, the console and the data source.

#include "qddata/database_error.h"
#include "qddata/marker_folder.h"
#include "qddata/practice_database.h"

#include <ostream>

namespace platform {
class Clock;
class Prompter;
} // namespace platform

namespace qddata {

struct ExtractorContext {
    MarkerFolder folder;
    platform::Clock& clock;
    platform::Prompter& prompter;
    std::ostream& console;
    QString connectionString = QString::fromLatin1(kConnectionString);

    // One line on the console.
    void say(const QString& line) const;

    // The database error box: OK only, the error's source as its title.
    void showError(const DatabaseError& error) const;
};

} // namespace qddata
