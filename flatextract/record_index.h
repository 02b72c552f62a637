#pragma once
// Where the records of each key value lie in a fixed-record file, built by
// one streaming pass the first time a lookup asks for it, so a run reads a
// data file through once instead of once per lookup. The index only
// narrows the search: a lookup still tests its whole rule on the records
// of its key, in file order, so the first match it answers is the one a
// scan from the start would find.

#include "record_file.h"

#include <span>
#include <vector>

namespace flat {

class KeyIndex {
public:
    using KeyOf = qint32 (*)(const RecordView&);

    KeyIndex(FixedRecordFile& file, KeyOf keyOf) : file_(file), keyOf_(keyOf) {}

    // The first record of the file whose key is `key` and that `matches`.
    template <class Match>
    std::optional<RecordView> findFirst(qint32 key, Match&& matches)
    {
        qint32 from = 0;
        return findFrom(from, key, matches);
    }

    // The first record at or after record number `from` whose key is `key`
    // and that `matches`; `from` then points after it, or past the last
    // record when there is none, as a scan that went on from there would.
    template <class Match>
    std::optional<RecordView> findFrom(qint32& from, qint32 key, Match&& matches)
    {
        const std::span<const qint32> numbers = recordsAtOrAfter(key, from);
        for (size_t i = 0; i < numbers.size(); ++i) {
            const qint32 number = numbers[i];
            auto record = file_.readRecord(number, followingInFile(numbers, i));
            if (!record) break;
            if (matches(*record)) {
                from = number + 1;
                return record;
            }
        }
        from = recordCount();
        return std::nullopt;
    }

private:
    // How many of the records after numbers[i] lie right behind it in the
    // file, so that they are read together.
    static qint32 followingInFile(std::span<const qint32> numbers, size_t i);

    // Record numbers of `key` from `from` on, in file order.
    std::span<const qint32> recordsAtOrAfter(qint32 key, qint32 from);
    qint32 recordCount();
    void build();

    FixedRecordFile& file_;
    KeyOf keyOf_;
    bool built_ = false;
    qint32 records_ = 0;
    // Sorted by key, then by record number: the key of every whole record
    // and, at the same place, its record number.
    std::vector<qint32> keys_;
    std::vector<qint32> numbers_;
    std::optional<qint32> lastKey_;
    std::span<const qint32> lastRecords_;  // of lastKey_
};

} // namespace flat
