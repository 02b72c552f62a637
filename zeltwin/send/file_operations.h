#pragma once
// The send procedure's file operations: each answers the runtime error a
// failure stands for (nullopt on success), so every caller decides on the
// spot what a failed operation means for its file.

#include "runtime_error.h"

#include <QString>
#include <optional>

class QCryptographicHash;

namespace zeltwin {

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
// only once the disk has synced it. `digest`, when given, receives every
// byte copied as it passes.
std::optional<RuntimeError> copyReplacing(const QString& from, const QString& to,
                                          QCryptographicHash* digest = nullptr);

// Copies `from` over `to` in one step: the copy is written whole beside the
// target and only then takes its place, so until it is complete on the disk
// the old target stays as it was.
std::optional<RuntimeError> copyInOneStep(const QString& from, const QString& to);

// The same for the part of `from` that begins at `offset` (all of it at 0),
// read once: `digest`, when given, takes the bytes as they pass.
std::optional<RuntimeError> copyUnsentPart(const QString& from, qint64 offset, const QString& to,
                                           QCryptographicHash* digest = nullptr);

} // namespace zeltwin
