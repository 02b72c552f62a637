/*
 * Reads one id line from the selection stream byte by byte, up to a line feed or the end of the
 * stream.
 */
#include "selection_file.h"

#include <limits>

namespace flat {

std::optional<SelectionFile::Line> SelectionFile::next()
{
    char c = 0;
    if (!in_.getChar(&c)) return std::nullopt;
    qint64 value = 0;
    bool digits = false;
    bool tooLong = false;
    do {
        if (c == '\n') break;
        if (c < '0' || c > '9') continue;
        digits = true;
        value = value * 10 + (c - '0');
        // Past the 32-bit maximum the value restarts at zero but the line stays marked, so later
        // digits cannot yield an id.
        if (value > std::numeric_limits<qint32>::max()) {
            tooLong = true;
            value = 0;
        }
    } while (in_.getChar(&c));
    Line line;
    if (digits && !tooLong) line.id = qint32(value);
    return line;
}

} // namespace flat
