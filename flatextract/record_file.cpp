/*
 * Reads fixed-length records from a file with a header, in two ways that do not disturb each
 * other. next() streams records in order through a 64 KiB buffer filled with file reads, for full
 * scans after rewind(). readRecord() fetches record N by absolute offset with pread into a
 * separate window, which leaves the stream's file position untouched, so lookups can run in the
 * middle of a scan. Views returned by either point into the object's buffers and last only until
 * the next call that refills them.
 */
#include "record_file.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace flat {
namespace {

// Big enough that a scan costs few system calls, small enough to stay in
// the cache.
constexpr qsizetype kBufferBytes = 64 * 1024;

// What a lookup reads at least, when the record it asks for was not among
// those read last.
constexpr qsizetype kReadAheadBytes = 0;

} // namespace

qint64 readAt(QFile& file, qint64 offset, char* into, qint64 bytes)
{
    qint64 got = 0;
    while (got < bytes) {
        // pread takes the offset itself and leaves the file position alone, which next() relies
        // on.
        const ssize_t n = ::pread(file.handle(), into + got, size_t(bytes - got), off_t(offset + got));
        // An interrupted read is tried again; end of file or an error ends the loop and returns
        // the bytes got so far, possibly fewer than asked.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    return got;
}

FixedRecordFile::FixedRecordFile(const RecordLayout& layout) : layout_(layout)
{
    // The buffer holds whole records only: with 300-byte records, 65536 / 300 = 218 records, 65400
    // bytes; a record over 64 KiB still gets room for one.
    const qsizetype records = qMax<qsizetype>(1, kBufferBytes / layout_.recordBytes);
    buffer_.resize(static_cast<size_t>(records * layout_.recordBytes));
}

bool FixedRecordFile::open(const QString& folder)
{
    close();
    const auto path = platform::findExisting(platform::joinPath(folder, QString::fromLatin1(layout_.fileName)));
    if (!path) return false;
    file_.setFileName(*path);
    // Unbuffered, so QFile adds no copy of its own on top of the record buffer.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    rewind();
    return true;
}

void FixedRecordFile::close()
{
    if (file_.isOpen()) file_.close();
    windowCount_ = 0;
    filled_ = position_ = 0;
    atEnd_ = true;
}

qint32 FixedRecordFile::recordCount() const
{
    if (!file_.isOpen()) return 0;
    // The header and any trailing partial record do not count: header 512, size 10562, 100-byte
    // records gives 100; a file shorter than its header gives 0.
    const qint64 records = qMax<qint64>(0, file_.size() - layout_.headerBytes) / layout_.recordBytes;
    return qint32(qMin<qint64>(records, std::numeric_limits<qint32>::max()));
}

void FixedRecordFile::rewind()
{
    filled_ = position_ = 0;
    atEnd_ = !file_.isOpen() || !file_.seek(layout_.headerBytes);
}

bool FixedRecordFile::refill()
{
    const qsizetype leftover = filled_ - position_;
    // A partial record left at the end moves to the front, so after the read the record spanning
    // the old buffer's end lies in one piece.
    if (leftover > 0) std::memmove(buffer_.data(), buffer_.data() + position_, static_cast<size_t>(leftover));
    filled_ = leftover;
    position_ = 0;
    while (!atEnd_ && filled_ < static_cast<qsizetype>(buffer_.size())) {
        const qint64 got = file_.read(buffer_.data() + filled_, static_cast<qint64>(buffer_.size()) - filled_);
        if (got <= 0) {
            atEnd_ = true;
            break;
        }
        filled_ += got;
    }
    // True only when one whole record is ready; a short tail at the end of the file is never
    // returned.
    return filled_ - position_ >= layout_.recordBytes;
}

std::optional<RecordView> FixedRecordFile::next()
{
    // Refilling moves the buffer's bytes, so a view from an earlier next() is no longer valid.
    if (filled_ - position_ < layout_.recordBytes && !refill()) return std::nullopt;
    RecordView record(buffer_.data() + position_, layout_.recordBytes);
    position_ += layout_.recordBytes;
    return record;
}

std::optional<RecordView> FixedRecordFile::readRecord(qint32 number, qint32 ahead)
{
    if (!file_.isOpen() || number < 0) return std::nullopt;
    if (number < windowFirst_ || number >= windowFirst_ + windowCount_) {
        // Lookups mostly go forward through a file, as the claims of a
        // request lie in the order of the list: the records just after the
        // one asked for come with it.
        const qint32 most = qint32(buffer_.size() / layout_.recordBytes);
        // With the read-ahead at 0, this is always one record.
        const qint32 nearby = qint32(qMax<qsizetype>(1, kReadAheadBytes / layout_.recordBytes));
        // With ahead 10, 11 records are read, capped by what the scan buffer could hold.
        const qint32 wanted = qBound<qint32>(1, qMax(ahead + 1, nearby), most);
        window_.resize(size_t(wanted) * size_t(layout_.recordBytes));
        const qint64 start = layout_.headerBytes + qint64(number) * layout_.recordBytes;
        const qint64 got = readAt(file_, start, window_.data(), qint64(window_.size()));
        windowFirst_ = number;
        // A partial record at the end of the file is dropped from the window.
        windowCount_ = qint32(got / layout_.recordBytes);
        if (windowCount_ == 0) return std::nullopt;
    }
    const char* record = window_.data() + qsizetype(number - windowFirst_) * layout_.recordBytes;
    return RecordView(record, layout_.recordBytes);
}

} // namespace flat
