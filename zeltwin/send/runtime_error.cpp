/*
 * Builds the runtime's numbered errors. makeError pairs a number with its description,
 * isPassedOver picks the numbers a send skips past, and writeError turns a system error code from
 * a whole-file write into one of those numbers.
 */
#include "runtime_error.h"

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
    // Numbers without a description of their own, such as 2075, get the runtime's generic text.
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

RuntimeError writeError(const platform::FileError& error)
{
    if (error.code == ENOSPC || error.code == EDQUOT) return makeError(kDiskFull);
    if (error.code == ENOENT || error.code == ENOTDIR) return makeError(kPathNotFound);
    if (error.code == EACCES || error.code == EPERM || error.code == EROFS) return makeError(kPermissionDenied);
    // Any other code counts as a device I/O error (57).
    return makeError(kDeviceIo);
}

} // namespace zeltwin
