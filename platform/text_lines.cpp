#include "text_lines.h"

#include "ansi_text.h"

namespace platform {

std::optional<QString> readTextLine(QIODevice& device, qsizetype maxBytes)
{
    if (device.atEnd()) return std::nullopt;
    QByteArray line;
    char c = 0;
    while (line.size() < maxBytes && device.getChar(&c)) {
        if (c == '\n') break;
        if (c == '\r') {
            char next = 0;
            if (device.peek(&next, 1) == 1 && next == '\n') device.getChar(&next);
            break;
        }
        line.append(c);
    }
    return fromAnsi(line);
}

} // namespace platform
