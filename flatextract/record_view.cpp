#include "record_view.h"

namespace flat {

quint8 RecordView::byteAt(qsizetype offset) const
{
    if (offset < 0 || offset >= size_) return 0;
    return static_cast<quint8>(data_[offset]);
}

quint8 RecordView::u8(qsizetype offset) const { return byteAt(offset); }

qint8 RecordView::i8(qsizetype offset) const { return static_cast<qint8>(byteAt(offset)); }

quint16 RecordView::u16(qsizetype offset) const
{
    return static_cast<quint16>(byteAt(offset) | (byteAt(offset + 1) << 8));
}

qint16 RecordView::i16(qsizetype offset) const { return static_cast<qint16>(u16(offset)); }

qint32 RecordView::i32(qsizetype offset) const
{
    // Low 16-bit half first, then the high half: plain little-endian.
    const quint32 value = quint32(u16(offset)) | (quint32(u16(offset + 2)) << 16);
    return static_cast<qint32>(value);
}

QByteArray RecordView::text(qsizetype offset, qsizetype width) const
{
    if (offset < 0 || offset >= size_ || width <= 0) return {};
    const qsizetype room = qMin(width, size_ - offset);
    const char* start = data_ + offset;
    qsizetype length = 0;
    while (length < room && start[length] != '\0') ++length;
    return QByteArray(start, length);
}

} // namespace flat
