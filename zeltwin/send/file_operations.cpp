/*
 * File operations that report a runtime error number instead of raising one. Each first checks the
 * paths for date tokens and wildcards, then works out the error from what the file system shows.
 * openError and removeFile test the parent folder, the file and its kind in a fixed order. The
 * copies go through copyOver, which turns a failure on the source into an open error and any other
 * failure into a write error.
 */
#include "file_operations.h"

#include "platform/basic_runtime.h"
#include "platform/whole_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace zeltwin {

using namespace runtime_errors;

RuntimeError openError(const QString& path, bool forWriting)
{
    // Because the checks run in this order, reading a missing file in an existing folder gives 53,
    // writing there gives 70, and a missing parent folder gives 76 either way.
    if (holdsTokenOrWildcard(path)) return makeError(kBadFileName);
    const QFileInfo info(path);
    if (!QFileInfo(info.path()).isDir()) return makeError(kPathNotFound);
    if (info.isDir()) return makeError(kPathFileAccess);
    if (info.exists() || forWriting) return makeError(kPermissionDenied);
    return makeError(kFileNotFound);
}

bool holdsTokenOrWildcard(const QString& path)
{
    const QString upper = platform::basic::UCase(path);
    // Tokens match in any letter case, and "SDATE>" also covers "<SDATE>".
    return upper.contains(QLatin1String("<LDATE>")) || upper.contains(QLatin1String("SDATE>")) ||
           path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
}

std::optional<RuntimeError> removeFile(const QString& path)
{
    if (holdsTokenOrWildcard(path)) return makeError(kBadFileName);
    const QFileInfo info(path);
    if (!QFileInfo(info.path()).isDir()) return makeError(kPathNotFound);
    // A symbolic link whose target is gone still counts as present, so the link itself is removed.
    if (!info.exists() && !info.isSymLink()) return makeError(kFileNotFound);
    if (info.isDir()) return makeError(kPathFileAccess);
    if (!QFile::remove(path)) return makeError(kPermissionDenied);
    return std::nullopt;
}

namespace {

std::optional<RuntimeError> copyOver(const QString& from, const QString& to, QCryptographicHash* digest,
                                     qint64 offset = 0)
{
    if (!QFileInfo(from).isFile()) return openError(from, false);
    if (const auto error = platform::copyWholeFile(from, to, digest, offset))
        return error->path == from ? openError(from, false) : writeError(*error);
    return std::nullopt;
}

} // namespace

std::optional<RuntimeError> copyReplacing(const QString& from, const QString& to, QCryptographicHash* digest)
{
    if (holdsTokenOrWildcard(from) || holdsTokenOrWildcard(to)) return makeError(kBadFileName);
    const QFileInfo target(to);
    // When source and target are the same file, nothing is copied, but a digest still receives
    // every byte read from it.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(from).canonicalFilePath()) {
        if (!digest) return std::nullopt; // the file is in place already
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly) || !digest->addData(&in)) return openError(from, false);
        return std::nullopt;
    }
    if (target.exists() && !QFile::remove(to)) return makeError(kPermissionDenied);
    return copyOver(from, to, digest);
}

std::optional<RuntimeError> copyInOneStep(const QString& from, const QString& to)
{
    // This is copyUnsentPart from offset 0 with no digest.
    return copyUnsentPart(from, 0, to);
}

std::optional<RuntimeError> copyUnsentPart(const QString& from, qint64 offset, const QString& to,
                                           QCryptographicHash* digest)
{
    if (holdsTokenOrWildcard(from) || holdsTokenOrWildcard(to)) return makeError(kBadFileName);
    return copyOver(from, to, digest, offset);
}

} // namespace zeltwin
