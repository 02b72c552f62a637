#pragma once
// Dialling the clearinghouse host: the number, the dial through the
// telephony control, the wait of up to 900 seconds while the call and the
// host session run, and the redial of a busy line after 20 seconds.

#include "send_run.h"

#include <QString>

namespace zeltwin {

inline constexpr double kCallWaitSeconds = 900;
inline constexpr double kRedialPauseSeconds = 20;

// The number to dial for the settings `Number` and `Phone`: the built-in
// local number when `Number` holds "LOCAL" in any case, else the toll-free
// one; a `Phone` of exactly 7 or 11 digits overrides both. Laid out as
// "###-####" or "#-###-###-####".
QString numberToDial(const QString& numberSetting, const QString& phone);

// How many redials a busy line may cause: `DialAttempts` as a whole
// number; 0, a negative number or a text that is not a number give 1.
int redialsAllowed(const QString& dialAttempts);

StepEnd dialHost(SendRun& run);

} // namespace zeltwin
