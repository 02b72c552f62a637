/*
 * Renames a finished file to its final name, using the injected rename when one is set, then syncs
 * the target's folder. A failure reports the step that failed and its errno.
 */
#include "hand_over.h"
#include "platform/system_error.h"

#include "platform/whole_file.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace common {

QString HandOverError::text() const
{
    return platform::systemErrorText(code);
}

std::optional<HandOverError> handOverFile(const QString& from, const QString& to, const HandOverCalls& calls)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int renamed = calls.rename ? calls.rename(source.constData(), target.constData())
                                     : ::rename(source.constData(), target.constData());
    // The errno is taken straight after the rename fails, before any later call can overwrite it.
    if (renamed != 0) return HandOverError{HandOverError::Step::Rename, errno};
    if (const auto error = platform::syncFolderOf(to, calls.syncFolder))
        return HandOverError{HandOverError::Step::FolderSync, error->code};
    return std::nullopt;
}

} // namespace common
