#pragma once
// The system tells the holder of a file lease that another process wants
// the file with SIGIO, which would end the program. The signal is caught
// and let pass (the opener simply waits for the release, which comes within
// moments) rather than ignored: an ignored signal stays ignored in every
// program started afterwards (the transfer programs, the browser), while a
// caught one is back to its default there.

namespace platform {

// Catches SIGIO for the whole program, once, unless something else has
// taken it already.
void catchLeaseBreakSignal();

} // namespace platform
