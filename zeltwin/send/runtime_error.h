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
    QString context; // the file operation under way, may be empty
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

// The error a failed open of `path` (for reading, or for writing) stands for.
RuntimeError openError(const QString& path, bool forWriting);

// A path we must not create or open: it still holds a date token
// ("<LDATE>", "SDATE>") or a wildcard. On other systems such a name is
// refused by the file system; here it would be a legal name.
bool holdsTokenOrWildcard(const QString& path);

// File operations with the runtime's error numbers; nullopt on success.
std::optional<RuntimeError> removeFile(const QString& path);
// Copies `from` over `to`: the old target is removed first, so a failed
// copy never leaves an older file looking like the new one; the copy counts
// only once it reads back from the disk as the source. `digest`, when
// given, receives every byte copied.
std::optional<RuntimeError> copyReplacing(const QString& from, const QString& to,
                                          QCryptographicHash* digest = nullptr);

// Copies `from` over `to` in one step: the copy is written whole beside the
// target and only then takes its place, so until it is complete on the disk
// the old target stays as it was.
std::optional<RuntimeError> copyInOneStep(const QString& from, const QString& to);

// The runtime's error for a failed write of a whole file.
RuntimeError writeError(const platform::FileError& error);

} // namespace zeltwin
