/*
 * Wraps one QFile opened read-only and turns its failures into listing errors: 53 when it will not
 * open, 57 on a read or seek failure, and 62 when a required line is missing.
 */
#include "line_reader.h"

#include "listing_error.h"

namespace zeltwin::listing {

LineReader::LineReader(const QString& path) : file_(path)
{
    if (!file_.open(QIODevice::ReadOnly)) throw makeListingError(listing_errors::kFileNotFound);
}

bool LineReader::atEnd() { return file_.atEnd(); }

std::optional<QString> LineReader::next()
{
    auto line = platform::readTextLine(file_, kMaxLineBytes);
    // Checked after every read, so a device failure is not taken for the end of the file.
    if (file_.error() != QFileDevice::NoError) throw makeListingError(listing_errors::kDeviceIo);
    return line;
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
}

} // namespace zeltwin::listing
