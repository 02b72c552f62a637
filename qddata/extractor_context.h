#pragma once
// What every request of the extractor works with: its folder, the clock,
// the prompter for the database error box, the console and the data source.
// Standard output carries only the program's fixed lines; every other line
// (what failed, what was skipped) goes to standard error, where a person
// sees it and a caller that reads standard output is not disturbed.

#include "common/append_file.h"
#include "qddata/database_error.h"
#include "qddata/marker_folder.h"
#include "qddata/practice_database.h"

#include <QStringList>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

namespace platform {
class Clock;
class Prompter;
} // namespace platform

namespace qddata {

// Points of a claims request at which a test stops the program as a kill
// would (the files and the database stay as they are at that moment).
enum class RequestStep {
    ClaimWritten,    // a claim is in the files, its batch not yet durable
    BatchDurable,    // a batch is durable in the files, not yet marked sent
    BatchCommitted,  // the database took the commit of a batch's marks
    BatchMarked,     // a batch is marked sent
    FilesClosed,     // every claim is in, the files are closed
    SelectionTaken,  // select.txt is gone, esclaim.txt not yet renamed
    HandedOver,      // ecsfile.txt is in place, esclaim.log not yet removed
    LogRemoved,      // esclaim.log is gone, actfile.txt not yet
};

struct ExtractorContext {
    MarkerFolder folder;
    platform::Clock& clock;
    platform::Prompter& prompter;
    std::ostream& console;
    std::ostream* errors = &std::cerr;
    QString dataSource = QString::fromLatin1(kDataSource);

    // The outcome of the request in hand, one line each: what failed
    // (complete.txt then reports failure) and what else the user must know
    // (listed after the success line). Each request starts with none.
    std::shared_ptr<QStringList> failures = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> notes = std::make_shared<QStringList>();

    // The request in hand, for its outcome.txt: its letter, and whether the
    // outcome has been put in place ahead of an answer file.
    struct Outcome {
        std::optional<char> request;
        bool announced = false;
    };
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

    // How the claims request makes its files durable (fdatasync when
    // empty) and closes them (close when empty); a failing call is said and
    // takes back what it did not make durable.
    std::function<int(int fd)> syncCall = nullptr;
    std::function<int(int fd)> closeCall = nullptr;
    // How the claims request writes its files (write when empty).
    common::AppendFile::WriteCall writeCall = nullptr;
    // How an answer file gets its final name (rename when empty).
    std::function<int(const char* from, const char* to)> renameCall = nullptr;
    // How many claims one sync makes durable and one short transaction
    // marks sent: the bound on the practice database's write lock (marking
    // them takes a fraction of a second), with the batch's age.
    // Each batch costs its syncs and a commit.
    std::size_t claimsPerBatch = 2500;
    // Called as the request reaches each step of its end, so that what a
    // stop between two steps leaves behind can be looked at step by step.
    std::function<void(RequestStep)> reached = nullptr;

    // One of the program's fixed lines, on standard output.
    void say(const QString& line) const;
    // A fixed line that reports a failure: on standard output, and recorded.
    void sayFailure(const QString& line) const;
    // A failure in the program's own words: on standard error, and recorded.
    void fail(const QString& line) const;
    // Something the user must know that is no failure: on standard error,
    // and recorded.
    void note(const QString& line) const;
    // A line for the user that is part of no outcome, on standard error.
    void tell(const QString& line) const;
    // Forgets the outcome of the previous request; `request` is the letter
    // of the new one ('\0' when the command could not be read).
    void startRequest(char request) const;

    // Puts outcome.txt in place for the answer file `answer`, just before
    // that file gets its final name.
    void announceAnswer(const QString& answer) const;
    // The announced answer file could not be given its name after all.
    void answerNotGiven() const;
    // The end of the request: an outcome not yet announced is put in place,
    // saying that no answer file follows.
    void finishRequest() const;

    // The database error box: OK only, the error's source as its title.
    void showError(const DatabaseError& error) const;
};

} // namespace qddata
