#pragma once
// The send procedure's failures carry the numbers and descriptions of the
// runtime the practice's programs were written for, because its messages
// show them ("ERROR: Error 57 Device I/O error Line 265: Open cClaimFile").
// File operations report such an error instead of raising it, so every
// caller decides on the spot what a failed operation means for its file.

#include "platform/whole_file.h"

#include <QString>
#include <optional>

namespace zeltwin {

struct RuntimeError {
    int number = 0;
    QString description;
};

// Raised out of a step into the send procedure's one error handler.
struct SendFault {
    RuntimeError error;
    QString context; // the file operation under way, or who holds the modem; may be empty
};

namespace runtime_errors {
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kModemInUse = 2075;
} // namespace runtime_errors

RuntimeError makeError(int number);

// Errors of a file operation that the send passes over: the operation is
// skipped and the send goes on (file not found, file already open,
// permission denied, path not found, path or file access error).
bool isPassedOver(const RuntimeError& error);

// The runtime's error for a failed write of a whole file.
RuntimeError writeError(const platform::FileError& error);

} // namespace zeltwin
