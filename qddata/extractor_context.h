#pragma once
// What every request of the extractor works with: its folder, the clock,
// the prompter for the database error box, the console and the data source.

#include "qddata/database_error.h"
#include "qddata/marker_folder.h"
#include "qddata/practice_database.h"

#include <QStringList>
#include <functional>
#include <memory>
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

    // What failed in this run, one line each; complete.txt reports these
    // instead of success.
    std::shared_ptr<QStringList> failures = std::make_shared<QStringList>();

    // How the claims request makes its files durable (fdatasync when
    // empty) and how many claims it makes durable and marks sent at once;
    // tests change both.
    std::function<int(int fd)> syncCall = nullptr;
    std::size_t claimsPerBatch = 1000;

    // One line on the console.
    void say(const QString& line) const;
    // A failure: said on the console and recorded.
    void fail(const QString& line) const;

    // The database error box: OK only, the error's source as its title.
    void showError(const DatabaseError& error) const;
};

} // namespace qddata
