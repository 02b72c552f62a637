#pragma once
// Hands a finished answer file over under its final name in the same
// folder: one rename(2), never a copy (a copy deletes the source while its
// last bytes may still be on the way, and is itself never synced), then a
// sync of the folder, so that the new name survives a power loss. A reader
// that waits for the final name sees the file whole or not at all.

#include <QString>
#include <functional>
#include <optional>

namespace common {

struct HandOverError {
    enum class Step { Rename, FolderSync };
    Step step;
    int code;            // errno
    QString text() const; // the system's description of `code`
};

// The system calls of a hand-over; empty ones are rename(2) and fsync(2).
// Tests put in ones that fail.
struct HandOverCalls {
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(int fd)> syncFolder;
};

// Renames `from` to `to` (replacing a file named `to`) and syncs the
// folder. After a failed folder sync the rename has been made but may not
// survive a power loss.
std::optional<HandOverError> handOverFile(const QString& from, const QString& to, const HandOverCalls& calls = {});

} // namespace common
