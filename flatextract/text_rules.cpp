#include "text_rules.h"

#include <cstring>

namespace flat {

namespace {

// Whether one of the eight bytes of `word` is below 14 (TAB, LF and CR are
// 9, 10 and 13).
bool holdsByteBelow14(quint64 word)
{
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    return ((word - 14 * kOnes) & ~word & kHighBits) != 0;
}

void copyEightBlankingBreaks(const char* from, char* to)
{
    quint64 word;
    std::memcpy(&word, from, sizeof word);
    if (!holdsByteBelow14(word)) {
        std::memcpy(to, &word, sizeof word);
        return;
    }
    for (int i = 0; i < 8; ++i) to[i] = blankForBreak(from[i]);
}

} // namespace

QByteArray withBlanksForBreaks(QByteArray text)
{
    copyBlankingBreaks(text.constData(), text.size(), text.data());
    return text;
}

char* copyBlankingBreaks(const char* from, qsizetype size, char* to)
{
    // Eight bytes at a time, and byte by byte only where a word holds a
    // byte that may be a break: the claim list copies every entry text
    // through here, and texts rarely hold one. The last eight bytes are
    // copied as a word too, over some already copied: the same bytes again.
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) to[i] = blankForBreak(from[i]);
        return to + size;
    }
    for (qsizetype at = 0; at + 8 <= size; at += 8) copyEightBlankingBreaks(from + at, to + at);
    copyEightBlankingBreaks(from + size - 8, to + size - 8);
    return to + size;
}

} // namespace flat
