#include "line_reader.h"

#include "listing_error.h"
#include "platform/ansi_text.h"

namespace zeltwin::listing {

LineReader::LineReader(const QString& path) : file_(path)
{
    if (!file_.open(QIODevice::ReadOnly)) throw makeListingError(listing_errors::kFileNotFound);
}

bool LineReader::fill()
{
    if (position_ < buffer_.size()) return true;
    buffer_ = file_.read(64 * 1024);
    position_ = 0;
    if (buffer_.isEmpty() && file_.error() != QFileDevice::NoError)
        throw makeListingError(listing_errors::kDeviceIo);
    return !buffer_.isEmpty();
}

int LineReader::peekByte() { return fill() ? static_cast<unsigned char>(buffer_[position_]) : -1; }

int LineReader::takeByte()
{
    const int byte = peekByte();
    if (byte >= 0) ++position_;
    return byte;
}

bool LineReader::atEnd() { return peekByte() < 0; }

std::optional<QString> LineReader::next()
{
    if (atEnd()) return std::nullopt;
    QByteArray line;
    for (;;) {
        const int byte = takeByte();
        if (byte < 0 || byte == '\n') break;
        if (byte == '\r') {
            if (peekByte() == '\n') takeByte();
            break;
        }
        line.append(static_cast<char>(byte));
        if (line.size() >= kMaxLineBytes) break;
    }
    return platform::fromAnsi(line);
}

QString LineReader::nextOrFail()
{
    auto line = next();
    if (!line) throw makeListingError(listing_errors::kPastEndOfFile);
    return *line;
}

void LineReader::rewind()
{
    if (!file_.seek(0)) throw makeListingError(listing_errors::kDeviceIo);
    buffer_.clear();
    position_ = 0;
}

} // namespace zeltwin::listing
