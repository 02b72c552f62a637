#include "runtime_error.h"

#include "platform/basic_runtime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace zeltwin {

using namespace runtime_errors;

RuntimeError makeError(int number)
{
    switch (number) {
    case kBadFileName: return {number, QStringLiteral("Bad file name or number")};
    case kFileNotFound: return {number, QStringLiteral("File not found")};
    case kFileAlreadyOpen: return {number, QStringLiteral("File already open")};
    case kDeviceIo: return {number, QStringLiteral("Device I/O error")};
    case kDiskFull: return {number, QStringLiteral("Disk full")};
    case kPermissionDenied: return {number, QStringLiteral("Permission denied")};
    case kPathFileAccess: return {number, QStringLiteral("Path/File access error")};
    case kPathNotFound: return {number, QStringLiteral("Path not found")};
    default: return {number, QStringLiteral("Application-defined or object-defined error")};
    }
}

bool isPassedOver(const RuntimeError& error)
{
    switch (error.number) {
    case kFileNotFound:
    case kFileAlreadyOpen:
    case kPermissionDenied:
    case kPathFileAccess:
    case kPathNotFound:
        return true;
    default:
        return false;
    }
}

RuntimeError openError(const QString& path, bool forWriting)
{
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
    return upper.contains(QLatin1String("<LDATE>")) || upper.contains(QLatin1String("SDATE>")) ||
           path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
}

std::optional<RuntimeError> removeFile(const QString& path)
{
    if (holdsTokenOrWildcard(path)) return makeError(kBadFileName);
    const QFileInfo info(path);
    if (!QFileInfo(info.path()).isDir()) return makeError(kPathNotFound);
    if (!info.exists() && !info.isSymLink()) return makeError(kFileNotFound);
    if (info.isDir()) return makeError(kPathFileAccess);
    if (!QFile::remove(path)) return makeError(kPermissionDenied);
    return std::nullopt;
}

RuntimeError writeError(const platform::FileError& error)
{
    if (error.code == ENOSPC || error.code == EDQUOT) return makeError(kDiskFull);
    if (error.code == ENOENT || error.code == ENOTDIR) return makeError(kPathNotFound);
    if (error.code == EACCES || error.code == EPERM || error.code == EROFS) return makeError(kPermissionDenied);
    return makeError(kDeviceIo);
}

namespace {

std::optional<RuntimeError> copyOver(const QString& from, const QString& to, QCryptographicHash* digest)
{
    if (!QFileInfo(from).isFile()) return openError(from, false);
    if (const auto error = platform::copyWholeFile(from, to, digest))
        return error->path == from ? openError(from, false) : writeError(*error);
    return std::nullopt;
}

} // namespace

std::optional<RuntimeError> copyReplacing(const QString& from, const QString& to, QCryptographicHash* digest)
{
    if (holdsTokenOrWildcard(from) || holdsTokenOrWildcard(to)) return makeError(kBadFileName);
    const QFileInfo target(to);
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
    if (holdsTokenOrWildcard(from) || holdsTokenOrWildcard(to)) return makeError(kBadFileName);
    return copyOver(from, to, nullptr);
}

} // namespace zeltwin
