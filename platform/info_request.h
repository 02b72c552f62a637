#pragma once
// "--help" and "--version" for every program of the suite: answered from
// the raw arguments before any window system, settings or marker file is
// touched, so that asking a program what it is never starts its work.

namespace platform {

enum class InfoRequest { None, Help, Version };

// "--help" or "-h", "--version" or "-v" among the arguments after the
// program name, in any case; the first one counts.
InfoRequest infoRequest(int argc, const char* const* argv);

struct ProgramInfo {
    // The usage text, from "Usage: " on, ending in a line break; the lines
    // of --help and --version follow it.
    const char* usage;
    // The program's own version line.
    const char* version;
};

// Prints the usage, or the version line and the suite's version, on
// standard output when the arguments ask for one; true when it did, and
// the program then ends with 0.
bool answerInfoRequest(int argc, const char* const* argv, const ProgramInfo& info);

} // namespace platform
