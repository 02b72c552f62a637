#include "claim_scrambler.h"

#include "common/extract_dates.h"

#include <QFile>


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

bool ClaimScrambler::resume(QByteArrayView header, int keyIndex)
{
    if (header.size() != ClaimPage::kRows || keyIndex < 0 || keyIndex >= ClaimPage::kRows) return false;
    LinePermutation order{};
    std::array<bool, ClaimPage::kRows> seen{};
    for (int i = 0; i < ClaimPage::kRows; ++i) {
        const std::uint8_t stored = std::uint8_t(header[i]);
        order[i] = style_ == HeaderStyle::Masked ? stored ^ kScrambleMask : stored;
        if (order[i] >= ClaimPage::kRows || seen[order[i]]) return false;
        seen[order[i]] = true;
    }
    permutation_ = order;
    keyIndex_ = keyIndex;
    started_ = true;
    return true;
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

bool ScrambledClaimFile::create(const QString& path)
{
    headerWritten_ = false;
    durableKeyIndex_ = 0;
    return file_.create(path);
}

bool ScrambledClaimFile::resume(const QString& path, qint64 length)
{
    if (length <= 0) return create(path);
    QFile file(path);
    if (length < ClaimPage::kRows || !file.open(QIODevice::ReadOnly)) return false;
    // Every byte after the header moved the key index on by one.
    const int keyIndex = int((length - ClaimPage::kRows) % ClaimPage::kRows);
    if (!scrambler_.resume(file.read(ClaimPage::kRows), keyIndex) || !file_.openAt(path, length)) return false;
    headerWritten_ = true;
    durableKeyIndex_ = keyIndex;
    return true;
}

void ScrambledClaimFile::rewindTo(const Mark& mark)
{
    scrambler_.setKeyIndex(mark.keyIndex);
    // Cut back before the end of the header, the file holds no header.
    if (mark.length < ClaimPage::kRows) headerWritten_ = false;
}

bool ScrambledClaimFile::start(std::uint32_t seed)
{
    if (!file_.isOpen()) return false;
    headerWritten_ = file_.append(scrambler_.start(seed));
    return headerWritten_;
}

bool ScrambledClaimFile::appendClaim(const ClaimPage& page)
{
    if (!file_.isOpen() || !headerWritten_) return false;
    const Mark before = mark();
    if (file_.append(scrambler_.encodeClaim(page))) return true;
    rewindTo(before);
    return false;
}

bool ScrambledClaimFile::sync()
{
    if (file_.sync()) {
        durableKeyIndex_ = scrambler_.keyIndex();
        return true;
    }
    rewindTo({file_.length(), durableKeyIndex_});
    return false;
}

void ScrambledClaimFile::startWriteBack()
{
    file_.startWriteBack();
}

bool ScrambledClaimFile::cutBackTo(const Mark& mark)
{
    if (!file_.cutBackTo(mark.length)) return false;
    rewindTo(mark);
    durableKeyIndex_ = mark.keyIndex;
    return true;
}

} // namespace common
