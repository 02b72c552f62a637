/*
 * Builds each Failure the front end reports by pairing a number constant from failure.h with its
 * fixed description. Each function returns a new value, so a caller may keep or change it without
 * touching any other caller's copy.
 */
#include "failure.h"

namespace qdecp::failures {

Failure subscriptOutOfRange() { return {kSubscriptOutOfRange, QStringLiteral("Subscript out of range")}; }
Failure typeMismatch() { return {kTypeMismatch, QStringLiteral("Type mismatch")}; }
Failure fileNotFound() { return {kFileNotFound, QStringLiteral("File not found")}; }
Failure fileAlreadyExists() { return {kFileAlreadyExists, QStringLiteral("File already exists")}; }
Failure diskFull() { return {kDiskFull, QStringLiteral("Disk full")}; }
Failure permissionDenied() { return {kPermissionDenied, QStringLiteral("Permission denied")}; }
Failure pathFileAccessError() { return {kPathFileAccessError, QStringLiteral("Path/File access error")}; }
Failure pathNotFound() { return {kPathNotFound, QStringLiteral("Path not found")}; }
Failure invalidPropertyValue() { return {kInvalidPropertyValue, QStringLiteral("Invalid property value")}; }

} // namespace qdecp::failures
