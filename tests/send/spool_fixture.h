#pragma once
// Spool files as the practice software prints them, what the capture makes
// of them, and a send harness set up for the capture.

#include "send_fakes.h"

#include <QByteArray>
#include <initializer_list>

namespace send_test {

// Lines joined with CR LF.
QByteArray crlf(std::initializer_list<const char*> lines);

// One claim: patient at y 200 x 100, payer at y 200 x 300, date at y 400
// x 100, total in angle brackets at y 400 x 500.
QByteArray claimPage(const char* patient, const char* payer, const char* date, const char* total);

// The claim lines the capture makes of claimPage() (without the separator).
QByteArray claimItems(const char* patient, const char* payer, const char* date, const char* total);

// A claim send (and statement send) whose format is the spool capture, the
// spool folder "Spool" in the program folder, one claim per spool file.
struct CaptureHarness : SendHarness {
    CaptureHarness();
};

} // namespace send_test
