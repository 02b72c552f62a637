#pragma once
// The line the waiting benchmarks run on: the serial terminal control with
// a pty pair's device open, as during a send with the modem silent.

#include "support/pty_pair.h"
#include "zeltwin/line/serial_terminal.h"

#include <cstdio>

// Opens `terminal` on the pty; false, told on standard error, when it cannot.
inline bool openBenchLine(testing_support::PtyPair& pty, zeltwin::SerialTerminal& terminal)
{
    terminal.setCommPort(pty.devicePath());
    if (pty.ok() && terminal.setPortOpen(true)) return true;
    std::fprintf(stderr, "cannot open a pty pair\n");
    return false;
}
