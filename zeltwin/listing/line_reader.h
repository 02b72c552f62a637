#pragma once
// Reads a text file line by line as it streams: a line ends at CR LF, CR
// or LF; the bytes are Windows-1252. A final line without a line end is
// still a line. Lines longer than kMaxLineBytes come back in pieces of that
// size, so no file can make a line take unbounded memory.

#include "platform/text_lines.h"

#include <QFile>
#include <QString>
#include <optional>

namespace zeltwin::listing {

class LineReader {
public:
    static constexpr qsizetype kMaxLineBytes = platform::kMaxTextLineBytes;

    // Opens `path`; throws ListingError (53) when it cannot be opened.
    explicit LineReader(const QString& path);

    // The next line, or nullopt at the end of the file. A read failure
    // throws ListingError (57).
    std::optional<QString> next();
    // The next line; reading past the end throws ListingError (62), as the
    // old runtime's line input does.
    QString nextOrFail();
    // True when no line is left.
    bool atEnd();
    // Back to the first line.
    void rewind();
    // Whether the file holds no bytes at all.
    bool isEmpty() const { return file_.size() == 0; }

private:
    QFile file_;
};

} // namespace zeltwin::listing
