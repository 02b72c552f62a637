/*
 * Installs, once per program, a do-nothing SIGIO handler with SA_RESTART, so interrupted calls
 * resume.
 */
#include "lease_break_signal.h"

#include <csignal>

namespace platform {

namespace {

void letPass(int) {}

} // namespace

void catchLeaseBreakSignal()
{
    static const bool done = [] {
        struct sigaction current {};
        // Any setting but the default, SIG_IGN included, is kept as it is, as is a failed query.
        if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return true;
        struct sigaction action {};
        action.sa_handler = letPass;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGIO, &action, nullptr);
        return true;
    }();
    (void)done;
}

} // namespace platform
