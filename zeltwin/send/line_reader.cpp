#include "line_reader.h"

#include "platform/ansi_text.h"

namespace zeltwin {

QString LineReader::readLine()
{
    QByteArray bytes;
    char c = 0;
    while (device_.getChar(&c)) {
        if (c == '\n') break;
        if (c == '\r') {
            char next = 0;
            if (device_.peek(&next, 1) == 1 && next == '\n') device_.getChar(&next);
            break;
        }
        bytes.append(c);
    }
    return platform::fromAnsi(bytes);
}

} // namespace zeltwin
