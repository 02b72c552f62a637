#pragma once
// Reads text lines from a device as the old text files are written: lines
// end with CR LF, CR or LF; bytes are Windows-1252.

#include <QIODevice>
#include <QString>

namespace zeltwin {

class LineReader {
public:
    explicit LineReader(QIODevice& device) : device_(device) {}

    bool atEnd() const { return device_.atEnd(); }
    // The next line without its line end; empty at the end of the device.
    QString readLine();

private:
    QIODevice& device_;
};

} // namespace zeltwin
