#include "claim_scrambler.h"

#include "common/extract_dates.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace common {

int CRuntimeRandom::next()
{
    state_ = state_ * 214013u + 2531011u;
    return int((state_ >> 16) & 0x7FFF);
}

LinePermutation drawLinePermutation(std::uint32_t seed)
{
    constexpr int rows = ClaimPage::kRows;
    CRuntimeRandom random(seed);
    LinePermutation drawn{};
    std::array<bool, rows> drawnSomewhere{};
    for (int i = 0; i < rows; ++i) {
        drawn[i] = std::uint8_t(random.next() % (rows - 1));
        drawnSomewhere[drawn[i]] = true;
    }

    std::array<std::uint8_t, rows> unused{};
    int unusedCount = 0;
    for (int value = 0; value < rows; ++value)
        if (!drawnSomewhere[value]) unused[unusedCount++] = std::uint8_t(value);

    std::array<bool, rows> taken{};
    int nextUnused = 0;
    for (int i = 0; i < rows; ++i) {
        if (taken[drawn[i]]) drawn[i] = unused[nextUnused++];
        taken[drawn[i]] = true;
    }
    return drawn;
}

QByteArray ClaimScrambler::start(std::uint32_t seed)
{
    permutation_ = drawLinePermutation(seed);
    keyIndex_ = 0;
    started_ = true;
    QByteArray header(ClaimPage::kRows, '\0');
    for (int i = 0; i < ClaimPage::kRows; ++i)
        header[i] = char(style_ == HeaderStyle::Masked ? permutation_[i] ^ kScrambleMask
                                                       : permutation_[i]);
    return header;
}

QByteArray ClaimScrambler::encodeClaim(const ClaimPage& page)
{
    QByteArray out;
    if (!started_) return out;
    out.resize(ClaimPage::kCells + 2 * ClaimPage::kRows);
    // Locals, so that writing the output cannot make the compiler read the
    // order and the key index again for every byte.
    const LinePermutation order = permutation_;
    int key = keyIndex_;
    char* next = out.data();
    const auto encode = [&](std::uint8_t c) {
        *next++ = char(std::uint8_t(c + order[key] + 64) ^ kScrambleMask);
        if (++key == ClaimPage::kRows) key = 0;
    };
    for (int f = 0; f < ClaimPage::kRows; ++f) {
        const QByteArrayView row = page.row(order[f]);
        const int length = trimmedLineLength(row);
        for (int i = 0; i < length; ++i) encode(std::uint8_t(row[i]));
        encode('\r');
        encode('\n');
    }
    keyIndex_ = key;
    out.truncate(next - out.data());
    return out;
}

ScrambledClaimFile::~ScrambledClaimFile()
{
    close();
}

bool ScrambledClaimFile::fail(int error)
{
    error_ = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool ScrambledClaimFile::create(const QString& path)
{
    close();
    damaged_ = false;
    headerWritten_ = false;
    length_ = 0;
    durable_ = {};
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ >= 0 || fail(errno);
}

bool ScrambledClaimFile::cutBackTo(const Mark& mark)
{
    int result = 0;
    do {
        result = ::ftruncate(fd_, mark.length);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || ::lseek(fd_, mark.length, SEEK_SET) != mark.length) {
        damaged_ = true;
        return false;
    }
    length_ = mark.length;
    scrambler_.setKeyIndex(mark.keyIndex);
    return true;
}

bool ScrambledClaimFile::append(const QByteArray& bytes)
{
    if (fd_ < 0 || damaged_) return false;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        data += n;
        left -= n;
        length_ += n;
    }
    return true;
}

bool ScrambledClaimFile::start(std::uint32_t seed)
{
    if (fd_ < 0) return false;
    const Mark before = here();
    headerWritten_ = append(scrambler_.start(seed));
    if (!headerWritten_) cutBackTo(before);
    return headerWritten_;
}

bool ScrambledClaimFile::appendClaim(const ClaimPage& page)
{
    if (fd_ < 0 || !headerWritten_) return false;
    const Mark before = here();
    if (append(scrambler_.encodeClaim(page))) return true;
    cutBackTo(before);
    return false;
}

bool ScrambledClaimFile::sync()
{
    if (fd_ < 0 || damaged_) return false;
    const auto syncNow = [this] { return syncCall_ ? syncCall_(fd_) : ::fdatasync(fd_); };
    if (syncNow() == 0) {
        durable_ = here();
        return true;
    }
    fail(errno);
    // What the failed sync left on disk is unknown: keep only what an
    // earlier sync made durable, and make that cut itself durable.
    if (cutBackTo(durable_) && syncNow() != 0) damaged_ = true;
    return false;
}

void ScrambledClaimFile::startWriteBack()
{
    if (fd_ >= 0 && length_ > durable_.length)
        ::sync_file_range(fd_, durable_.length, length_ - durable_.length, SYNC_FILE_RANGE_WRITE);
}

bool ScrambledClaimFile::close()
{
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || fail(errno);
}

} // namespace common
