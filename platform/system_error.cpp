/*
 * Gives the C library's text for an errno value, with an optional label before it.
 */
#include "system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

QString systemErrorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString systemErrorText(const QString& what)
{
    // errno is saved before building strings that could change it.
    const int code = errno;
    return what + QStringLiteral(": ") + systemErrorText(code);
}

} // namespace platform
