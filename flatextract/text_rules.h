#pragma once
// Small rules on the 8-bit texts of the practice data files. Case is
// ignored for the letters A to Z only, as the practice software does.

#include <QByteArray>
#include <QByteArrayView>

namespace flat {

// A letter A to Z in lower case; every other byte as it is.
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Inline: the claim list checks a keyword and a prefix of every entry.
inline bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
    return true;
}
inline bool equalIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

// The text with every TAB, CR and LF turned into a blank, so that a value
// can never split a line or a field of the files we write.
QByteArray withBlanksForBreaks(QByteArray text);
// The same for one byte.
inline char blankForBreak(char c) { return (c == '\t' || c == '\r' || c == '\n') ? ' ' : c; }
// Copies `size` bytes to `to` with the same change (`to` may be `from`);
// answers the end of what it wrote.
char* copyBlankingBreaks(const char* from, qsizetype size, char* to);

} // namespace flat
