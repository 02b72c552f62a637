#pragma once
// Small rules on the 8-bit texts of the practice data files. Case is
// ignored for the letters A to Z only, as the practice software does.

#include <QByteArray>
#include <QByteArrayView>

namespace flat {

// A letter A to Z in lower case; every other byte as it is.
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalIgnoringCase(QByteArrayView a, QByteArrayView b);
bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix);

// The text with every TAB, CR and LF turned into a blank, so that a value
// can never split a line or a field of the files we write.
QByteArray withBlanksForBreaks(QByteArray text);
// The same for one byte.
inline char blankForBreak(char c) { return (c == '\t' || c == '\r' || c == '\n') ? ' ' : c; }

} // namespace flat
