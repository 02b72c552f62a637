#pragma once
// The claim picker's command file. The extractor takes it by renaming
// actfile.txt to a name of its own as soon as it reads it, so the picker's
// next command (it removes the old file, writes acttemp.txt and renames it
// to actfile.txt) is always a file of its own that the extractor never
// deletes with the answered one. A command taken but not answered (the
// program was stopped) is found under the taken name at the next start.

#include <QString>
#include <optional>

namespace platform {
class FolderLock;
}

namespace common {

inline const QString kCommandFile = QStringLiteral("actfile.txt");

// One extractor works in a working folder at a time: it holds the lock on
// this file there (platform/folder_lock.h) from its first step with work to
// its end.
inline const QString kExtractorLock = QStringLiteral("extractor.lock");

// Takes that lock for `program`; when another holds it (or it cannot be
// taken), the line that tells the user so.
std::optional<QString> lockWorkingFolder(platform::FolderLock& lock, const QString& folder, const QString& program);

class TakenCommand {
public:
    // `takenName`: the extractor's own name for a command it has taken.
    TakenCommand(QString folder, QString takenName);

    // Whether a command waits: actfile.txt, or one taken and not answered.
    bool waiting() const;

    // The first byte of the command ('\0' for an empty file); a command
    // taken earlier and not answered comes first. nullopt when there is
    // none, or when actfile.txt could not be taken: errorCode() is then
    // its errno.
    std::optional<char> take();
    int errorCode() const { return error_; }

    // The command is answered: the taken file goes.
    void done();
    // The command could not be answered: it is actfile.txt again, for the
    // next start, unless the picker has written a new one meanwhile.
    void giveBack();

private:
    QString takenPath() const;

    QString folder_;
    QString takenName_;
    int error_ = 0;
};

} // namespace common
