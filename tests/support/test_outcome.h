#pragma once
// How a test program ends, so that ctest can tell a skip from a pass.
//
// A program whose cases all passed but some skipped exits with
// kSkippedExitCode, which the test registration declares as ctest's skip
// code: the summary then lists it as skipped instead of counting it passed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

inline constexpr int kSkippedExitCode = 77;

// Runs every registered case and turns the result into the exit code.
int runAllTestsReportingSkips();

// True where the run must not skip what the machine is set up for: under CI
// (which runs as root with every package installed).
inline bool skipsAreFailures()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

} // namespace testing_support

// Skips the current case with `reason` where the machine cannot run it; under
// CI, where it can and must run, the same situation fails the case instead.
#define SKIP_UNLESS_REQUIRED(reason)                                                               \
    do {                                                                                           \
        if (testing_support::skipsAreFailures())                                                   \
            FAIL() << "must run under CI but cannot: " << (reason);                                \
        GTEST_SKIP() << (reason);                                                                  \
    } while (0)
