#pragma once
// The string and number rules of the runtime the practice's programs were
// written for, kept in one place so every caller behaves alike:
// 1-based Mid, trimming of blanks only, Val, CInt with halves to even,
// Str with its sign blank, and Format masks without locale.

#include <QDateTime>
#include <QString>
#include <optional>

namespace platform::basic {

// Mid(text, start[, length]): start counts from 1; a start past the end
// gives ""; a negative length means "to the end".
QString Mid(const QString& text, qsizetype start, qsizetype length = -1);
QString Left(const QString& text, qsizetype length);
QString Right(const QString& text, qsizetype length);

// Remove blanks (character 32 only) from the ends.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);

// 1-based position of `what` in `text` from `start`, 0 when absent.
qsizetype InStr(const QString& text, const QString& what, qsizetype start = 1);

// The number at the start of the text: blanks, tabs and line feeds are
// ignored everywhere, then an optional sign, digits, one decimal point and
// an exponent; "&H" and "&O" prefixes read hexadecimal and octal. Anything
// else ends the number; no number gives 0.
double Val(const QString& text);

// Rounds halves to the even neighbour; nullopt when the result does not fit
// a 16-bit integer (the old runtime's overflow).
std::optional<int> CInt(double value);

// Same rounding into 32 bits (CLng).
std::optional<qint32> CLng(double value);

// A number as text with a leading blank for zero and positive values, as
// the old runtime prints it (no trailing ".0", up to 15 significant digits).
QString Str(double value);

// Same without the sign blank (CStr).
QString CStr(double value);

// Format(value, mask) for numeric masks made of literal text, '0' and '#'
// digit places, ',' grouping and one '.': "#,##0.00", "$ #,##0.00",
// "00000000000". Rounding is half away from zero.
QString FormatNumber(double value, const QString& mask);

// Format(date, mask) with the tokens yyyy, yy, mm, m, dd, d, hh, h, nn, n,
// ss, s; other characters are copied.
QString FormatDate(const QDateTime& when, const QString& mask);

// UCase/LCase: letters of Windows-1252 change case, others stay.
QString UCase(const QString& text);
// UCase of one character: UCase(text)[i] is UCaseChar(text[i]). Called
// on every character of a spool file: ASCII, nearly always, is done here
// without a character lookup.
inline QChar UCaseChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return u >= 'a' && u <= 'z' ? QChar(char16_t(u - 'a' + 'A')) : c;
    return c.toUpper();
}
// Whether UCase(text) contains `upper`, without making the copy.
bool UCaseContains(QStringView text, QStringView upper);
QString LCase(const QString& text);

} // namespace platform::basic
