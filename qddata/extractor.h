#pragma once
// The run loop of the database claim extractor: each pass looks for a
// command in actfile.txt, answers it, and while continue.txt exists sleeps
// a moment and polls again. When the loop ends it writes complete.txt.

#include "qddata/extractor_context.h"

#include <optional>

namespace qddata {

// What qddata says first when it has nothing to do, and on --version.
inline constexpr const char* kVersionLine = "QDDATA Beta Version 1.0 Build 8";

// Seconds between passes while continue.txt exists.
inline constexpr double kPollSeconds = 1.0;

class Extractor {
public:
    explicit Extractor(ExtractorContext context) : context_(std::move(context)) {}

    // Runs passes until the loop ends.
    void run();

private:
    enum class PassEnd { Continue, Stop, StopWithoutComplete };

    PassEnd runPass();
    // The first byte of actfile.txt; nullopt when the file is absent, '\0'
    // when it is empty.
    std::optional<char> readAction();
    void writeComplete() const;

    ExtractorContext context_;
    // The command file read in this pass.
    std::optional<FileIdentity> command_;
};

} // namespace qddata
