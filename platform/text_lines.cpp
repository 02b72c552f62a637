#include "text_lines.h"

#include "ansi_text.h"

namespace platform {

namespace {

// After a CR: a LF right behind it belongs to the same line end.
void takeLineFeedAfterReturn(QIODevice& device)
{
    char next = 0;
    if (device.peek(&next, 1) == 1 && next == '\n') device.getChar(&next);
}

// Takes a line end (CR LF, CR or LF) when one comes next.
void takeLineEnd(QIODevice& device)
{
    char c = 0;
    if (device.peek(&c, 1) != 1 || (c != '\n' && c != '\r')) return;
    device.getChar(&c);
    if (c == '\r') takeLineFeedAfterReturn(device);
}

} // namespace

std::optional<QString> readTextLine(QIODevice& device, qsizetype maxBytes)
{
    if (device.atEnd()) return std::nullopt;
    QByteArray line;
    char c = 0;
    while (line.size() < maxBytes) {
        if (!device.getChar(&c) || c == '\n') return fromAnsi(line);
        if (c == '\r') {
            takeLineFeedAfterReturn(device);
            return fromAnsi(line);
        }
        line.append(c);
    }
    // A piece that ends exactly at the limit owns the line end behind it:
    // it must not come back as an empty line of its own.
    takeLineEnd(device);
    return fromAnsi(line);
}

} // namespace platform
