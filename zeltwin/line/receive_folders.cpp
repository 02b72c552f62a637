/*
 * Names receive folders after the process that made them and clears away those whose process has
 * ended. receiveFolderTemplate writes the prefix, this process's id and a suffix for QTemporaryDir
 * to fill. removeStaleReceiveFolders reads that id back from each matching entry and removes the
 * folder recursively, unless the process still exists or the entry is not a folder owned by this
 * effective user.
 */
#include "receive_folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {
namespace {

const QString kPrefix = QStringLiteral("zelt-receive-");

// A process with this id exists (perhaps another user's: then the signal
// is refused, but the process is there).
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

bool ownedByThisUser(const QString& path)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder fails S_ISDIR and is left alone.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
}

} // namespace

QString receiveFolderTemplate(const QString& tempFolder)
{
    return QDir(tempFolder).filePath(kPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
}

int removeStaleReceiveFolders(const QString& tempFolder)
{
    // One to ten digits with no leading zero; for example, "zelt-receive-4127-aB3xYz" yields 4127.
    static const QRegularExpression name(QStringLiteral("^zelt-receive-([1-9][0-9]{0,9})-[^/]+$"));
    const QDir folder(tempFolder);
    int removed = 0;
    for (const QString& entry : folder.entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch()) continue;
        const qlonglong pid = match.captured(1).toLongLong();
        // Ids beyond pid_t's range are skipped, so the cast cannot wrap to another process's id.
        if (pid > std::numeric_limits<pid_t>::max() || processExists(static_cast<pid_t>(pid))) continue;
        const QString path = folder.filePath(entry);
        if (!ownedByThisUser(path)) continue;
        if (QDir(path).removeRecursively()) ++removed;
    }
    return removed;
}

} // namespace zeltwin
