// SIGIO, with which the system asks a lease holder to let go, neither ends
// the program nor stays ignored in the programs it starts.

#include "platform/lease_break_signal.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The SigIgn mask of a program started from this one.
unsigned long long ignoredInAChild()
{
    FILE* child = ::popen("grep SigIgn: /proc/self/status", "r");
    if (!child) return ~0ULL;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, child) != nullptr;
    ::pclose(child);
    return read ? std::stoull(std::string(line).substr(7), nullptr, 16) : ~0ULL;
}

TEST(LeaseBreakSignal, CaughtHereAndAtItsDefaultInProgramsStartedLater)
{
    platform::catchLeaseBreakSignal();
    ::raise(SIGIO); // would end the test program at its default
    const unsigned long long ignored = ignoredInAChild();
    ASSERT_NE(ignored, ~0ULL) << "the child's signal mask could not be read";
    EXPECT_EQ(ignored & (1ULL << (SIGIO - 1)), 0ULL) << "a started program inherits SIGIO ignored";
}

} // namespace
