#include "record_index.h"

#include <algorithm>

namespace flat {

void KeyIndex::build()
{
    built_ = true;
    lastKey_.reset();
    // Key and record number packed into one number that sorts by key, then
    // by record number.
    std::vector<quint64> entries;
    entries.reserve(size_t(file_.recordCount()));
    qint32 number = 0;
    file_.rewind();
    while (const auto record = file_.next())
        entries.push_back((quint64(quint32(keyOf_(*record)) ^ 0x80000000u) << 32) | quint32(number++));
    records_ = number;
    // Files kept in the order of their own ids are sorted already.
    if (!std::is_sorted(entries.begin(), entries.end())) std::sort(entries.begin(), entries.end());
    keys_.resize(entries.size());
    numbers_.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        keys_[i] = qint32(quint32(entries[i] >> 32) ^ 0x80000000u);
        numbers_[i] = qint32(quint32(entries[i]));
    }
}

qint32 KeyIndex::followingInFile(std::span<const qint32> numbers, size_t i)
{
    // Far more than one claim has lines; the file bounds what it reads anyway.
    constexpr size_t kMostAhead = 1024;
    size_t last = i;
    while (last + 1 < numbers.size() && last - i < kMostAhead && numbers[last + 1] == numbers[last] + 1) ++last;
    return qint32(last - i);
}

qint32 KeyIndex::recordCount()
{
    if (!built_) build();
    return records_;
}

std::span<const qint32> KeyIndex::recordsAtOrAfter(qint32 key, qint32 from)
{
    if (!built_) build();
    // The procedure readers ask for the same key line after line.
    if (!lastKey_ || *lastKey_ != key) {
        const auto [first, last] = std::equal_range(keys_.begin(), keys_.end(), key);
        lastKey_ = key;
        lastRecords_ = {numbers_.data() + (first - keys_.begin()), size_t(last - first)};
    }
    return {std::lower_bound(lastRecords_.begin(), lastRecords_.end(), from), lastRecords_.end()};
}

} // namespace flat
