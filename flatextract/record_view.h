#pragma once
// One fixed-length record of a practice data file, read field by field.
// Every read is bounded by the record: a field that reaches past its end
// reads as zero (numbers) or stops there (texts), so a damaged or short
// record can never make us read outside it.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace flat {

class RecordView {
public:
    RecordView() = default;
    RecordView(const char* data, qsizetype size) : data_(data), size_(size) {}

    qsizetype size() const { return size_; }

    // Little-endian integers; signed unless the name says otherwise. Read
    // for every record of every scan, so they are inline.
    qint8 i8(qsizetype offset) const { return static_cast<qint8>(byteAt(offset)); }
    quint8 u8(qsizetype offset) const { return byteAt(offset); }
    qint16 i16(qsizetype offset) const { return static_cast<qint16>(u16(offset)); }
    quint16 u16(qsizetype offset) const
    {
        return static_cast<quint16>(byteAt(offset) | (byteAt(offset + 1) << 8));
    }
    qint32 i32(qsizetype offset) const
    {
        if (offset >= 0 && offset <= size_ - 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(data_ + offset);
            return static_cast<qint32>(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
        }
        return static_cast<qint32>(quint32(u16(offset)) | (quint32(u16(offset + 2)) << 16));
    }

    // The text at `offset`: its bytes up to the first zero byte, at most
    // `width` of them, and never past the end of the record.
    QByteArray text(qsizetype offset, qsizetype width) const { return textView(offset, width).toByteArray(); }
    // The same bytes, without a copy: valid as long as the record is.
    QByteArrayView textView(qsizetype offset, qsizetype width) const;

    // Raw bytes, zero past the end of the record.
    quint8 byteAt(qsizetype offset) const
    {
        if (offset < 0 || offset >= size_) return 0;
        return static_cast<quint8>(data_[offset]);
    }

private:
    const char* data_ = nullptr;
    qsizetype size_ = 0;
};

} // namespace flat
