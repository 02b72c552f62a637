/*
 * Finds a folder for per-user runtime files that only the effective user can enter.
 * privateFolderProblem inspects a path and returns a reason text, or an empty one when the folder
 * passes. userRuntimeFolder tries XDG_RUNTIME_DIR first, then creates or reuses a uid-named folder
 * in the temporary folder, and accepts either only after the same check.
 */
#include "runtime_folder.h"
#include "platform/system_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString privateFolderProblem(const QString& path)
{
    struct stat info {};
    // lstat judges the link itself, so a symbolic link is refused even when it points at a private
    // folder.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1: %2").arg(path, platform::systemErrorText(errno));
    if (S_ISLNK(info.st_mode)) return QStringLiteral("%1 is a symbolic link").arg(path);
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder").arg(path);
    if (info.st_uid != ::geteuid()) return QStringLiteral("%1 belongs to another account").arg(path);
    // Any group or other permission bit fails the check: mode 0750 is refused, 0700 passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("%1 may be entered by other accounts").arg(path);
    return {};
}

RuntimeFolder userRuntimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An XDG_RUNTIME_DIR that fails the check is passed over without reporting why.
    if (!xdg.isEmpty() && privateFolderProblem(xdg).isEmpty()) return {QDir::cleanPath(xdg), {}};

    // The uid in the name keeps accounts apart, e.g. the folder for uid 1000 ends in "-1000".
    const QString fallback = QDir(QDir::tempPath()).filePath(QStringLiteral("zelt-runtime-%1").arg(::geteuid()));
    // An existing one is only used after the same check.
    if (::mkdir(QFile::encodeName(fallback).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {{}, QStringLiteral("%1: %2").arg(fallback, platform::systemErrorText(errno))};
    // EEXIST from mkdir is accepted, and whoever made that folder, this check alone decides
    // whether it is used.
    const QString problem = privateFolderProblem(fallback);
    if (!problem.isEmpty()) return {{}, problem};
    return {fallback, {}};
}

} // namespace platform
