#pragma once
// One fixed-length record of a practice data file, read field by field.
// Every read is bounded by the record: a field that reaches past its end
// reads as zero (numbers) or stops there (texts), so a damaged or short
// record can never make us read outside it.

#include <QByteArray>
#include <QtGlobal>

namespace flat {

class RecordView {
public:
    RecordView() = default;
    RecordView(const char* data, qsizetype size) : data_(data), size_(size) {}

    qsizetype size() const { return size_; }

    // Little-endian integers; signed unless the name says otherwise.
    qint8 i8(qsizetype offset) const;
    quint8 u8(qsizetype offset) const;
    qint16 i16(qsizetype offset) const;
    quint16 u16(qsizetype offset) const;
    qint32 i32(qsizetype offset) const;

    // The text at `offset`: its bytes up to the first zero byte, at most
    // `width` of them, and never past the end of the record.
    QByteArray text(qsizetype offset, qsizetype width) const;

    // Raw bytes, zero past the end of the record.
    quint8 byteAt(qsizetype offset) const;

private:
    const char* data_ = nullptr;
    qsizetype size_ = 0;
};

} // namespace flat
