#pragma once
// A caught failure as the front end reports it: a number and a description.
// File not found is 53, the one number the reporter treats as fatal.

#include <QString>
#include <optional>

namespace qdecp {

struct Failure {
    int number = 0;
    QString description;
};

// The result of one step: nothing, or what went wrong.
using StepResult = std::optional<Failure>;

namespace failures {
constexpr int kSubscriptOutOfRange = 9;
constexpr int kTypeMismatch = 13;
constexpr int kFileNotFound = 53;
constexpr int kFileAlreadyExists = 58;
constexpr int kDiskFull = 61;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
constexpr int kInvalidPropertyValue = 380;

Failure subscriptOutOfRange();
Failure typeMismatch();
Failure fileNotFound();
Failure fileAlreadyExists();
Failure diskFull();
Failure permissionDenied();
Failure pathFileAccessError();
Failure pathNotFound();
Failure invalidPropertyValue();
} // namespace failures

} // namespace qdecp
