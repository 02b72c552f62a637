#pragma once
// The run loop of the database claim extractor: each pass looks for a
// command in actfile.txt, answers it, and while continue.txt exists sleeps
// a moment and polls again. When the loop ends it writes complete.txt.
// One extractor works in a folder at a time: it holds a lock there from its
// first pass with work to its end.

#include "common/taken_command.h"
#include "platform/folder_lock.h"
#include "qddata/extractor_context.h"

#include <optional>

namespace qddata {

// What qddata says first when it has nothing to do, and on --version.
inline constexpr const char* kVersionLine = "QDDATA Beta Version 1.0 Build 8";

// Seconds between passes while continue.txt exists.
inline constexpr double kPollSeconds = 1.0;

// qddata's name for a command it has taken.
inline const QString kTakenCommand = QStringLiteral("qddata-command.txt");

class Extractor {
public:
    explicit Extractor(ExtractorContext context);

    // Runs passes until the loop ends. False when the last request failed
    // (complete.txt says so) or another extractor holds the folder.
    bool run();

private:
    enum class PassEnd { Continue, Stop, StopWithoutComplete };

    PassEnd runPass();
    // False when another extractor works in the folder; that is said.
    bool lockFolder();
    void writeComplete() const;
    // actfile.txt is there but could not be taken.
    void refuseCommand();

    ExtractorContext context_;
    common::TakenCommand command_;
    platform::FolderLock lock_;
    int lastTakeError_ = 0; // the cause last told of a command that could not be taken
    bool refused_ = false;  // another extractor holds the folder
};

} // namespace qddata
