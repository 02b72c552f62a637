/*
 * Cuts a text field out of a record, clipped to the record's end.
 */
#include "record_view.h"

#include <cstring>

namespace flat {

QByteArrayView RecordView::textView(qsizetype offset, qsizetype width) const
{
    if (offset < 0 || offset >= size_ || width <= 0) return {};
    const qsizetype room = qMin(width, size_ - offset);
    const char* start = data_ + offset;
    // Width 10 at offset 95 of a 100-byte record scans 5 bytes; a zero byte ends the field sooner.
    const void* zero = std::memchr(start, '\0', size_t(room));
    return QByteArrayView(start, zero ? static_cast<const char*>(zero) - start : room);
}

} // namespace flat
