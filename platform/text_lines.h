#pragma once
// Reading the practice's text files line by line as they stream: a line
// ends at CR LF, CR or LF; bytes are Windows-1252; a final line without a
// line end is still a line. A line longer than the limit comes back in
// pieces, so no file can make one line take unbounded memory.

#include <QIODevice>
#include <QString>
#include <optional>

namespace platform {

inline constexpr qsizetype kMaxTextLineBytes = 1 << 20;

// The next line without its line end; nullopt at the end of the device.
std::optional<QString> readTextLine(QIODevice& device, qsizetype maxBytes = kMaxTextLineBytes);

} // namespace platform
