#pragma once
// A practice data file of fixed-length records after a fixed header, read
// as a stream: each scan starts over after the header and reads the records
// in file order through one buffer, so a file of any size costs only the
// buffer. A last record that the file cuts short is never returned.

#include "record_view.h"

#include <QFile>
#include <QString>
#include <optional>
#include <vector>

namespace flat {

// Reads up to `bytes` at `offset` of the open file without moving its
// position; how many it got (fewer at the end of the file or on an error).
qint64 readAt(QFile& file, qint64 offset, char* into, qint64 bytes);

struct RecordLayout {
    const char* fileName;
    qint64 headerBytes;
    qsizetype recordBytes;
};

class FixedRecordFile {
public:
    explicit FixedRecordFile(const RecordLayout& layout);

    // Opens the layout's file in `folder`, whatever the case of its name.
    bool open(const QString& folder);
    bool isOpen() const { return file_.isOpen(); }
    void close();
    const RecordLayout& layout() const { return layout_; }

    // How many whole records the file holds.
    qint32 recordCount() const;

    // Back to the first record.
    void rewind();

    // The next whole record, or nullopt at the end of the file. The view
    // stays valid until the next call to next() or rewind().
    std::optional<RecordView> next();

    // Record number `number` (0 is the first after the header), read
    // without moving the scan; nullopt when the file holds no whole record
    // there. `ahead` records that follow it are read with it in one go
    // (within a bound), for a caller that will ask for them next. The view
    // stays valid until the next readRecord().
    std::optional<RecordView> readRecord(qint32 number, qint32 ahead = 0);

    // The first record from the current position on that `matches`.
    template <class Match>
    std::optional<RecordView> findNext(Match&& matches)
    {
        while (auto record = next())
            if (matches(*record)) return record;
        return std::nullopt;
    }

    // The first record of the file that `matches`: the first match wins.
    template <class Match>
    std::optional<RecordView> findFirst(Match&& matches)
    {
        rewind();
        return findNext(matches);
    }

private:
    bool refill();

    RecordLayout layout_;
    QFile file_;
    std::vector<char> buffer_;
    std::vector<char> window_;     // whole records read by readRecord()
    qint32 windowFirst_ = 0;        // the record number of its first record
    qint32 windowCount_ = 0;
    qsizetype filled_ = 0;
    qsizetype position_ = 0;
    bool atEnd_ = true;
};

} // namespace flat
