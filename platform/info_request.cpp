/*
 * Scans the command line for a help or version switch and, when one is there, prints the matching
 * text on standard output.
 */
#include "info_request.h"

#include <cstdio>
#include <string_view>
#include <strings.h>

#ifndef ZELT_VERSION
#error "ZELT_VERSION must come from the build"
#endif

namespace platform {
namespace {

bool is(const char* argument, const char* form) { return ::strcasecmp(argument, form) == 0; }

} // namespace

InfoRequest infoRequest(int argc, const char* const* argv)
{
    // Index 0 is the program name; the first switch found decides, so -v -h asks for the version.
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "--help") || is(argv[i], "-h")) return InfoRequest::Help;
        if (is(argv[i], "--version") || is(argv[i], "-v")) return InfoRequest::Version;
    }
    return InfoRequest::None;
}

bool answerInfoRequest(int argc, const char* const* argv, const ProgramInfo& info)
{
    switch (infoRequest(argc, argv)) {
    case InfoRequest::None: return false;
    case InfoRequest::Help:
        std::fputs(info.usage, stdout);
        std::fputs("\n  --help, -h       shows this text\n  --version, -v    shows the version\n", stdout);
        break;
    case InfoRequest::Version: {
        const std::string_view line = info.version;
        std::fputs(info.version, stdout);
        // A version line given without its line break gets one, so the suite's line starts on a
        // line of its own.
        if (!line.ends_with('\n')) std::fputc('\n', stdout);
        std::printf("Zelt claims suite %s\n", ZELT_VERSION);
        break;
    }
    }
    std::fflush(stdout);
    return true;
}

} // namespace platform
