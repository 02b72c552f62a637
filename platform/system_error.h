#pragma once
// The system's own words for a failed call, as users are told them.

#include <QString>

namespace platform {

// The text for an errno value ("No such file or directory").
QString systemErrorText(int code);
// "<what>: <the text for the current errno>".
QString systemErrorText(const QString& what);

} // namespace platform
