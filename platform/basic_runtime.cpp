/*
 * Implements the old runtime's string and number rules on QString. These cover 1-based slicing and
 * searching with clamped arguments, and blank-only trimming. They also cover a Val that strips
 * whitespace before reading a leading number, and conversions that round halves to even and check
 * the range. The rest are number text without a leading zero, mask-driven number and date
 * formatting, and upper casing done per character. The functions keep no shared state; each works
 * only on its arguments.
 */
#include "basic_runtime.h"

#include <algorithm>

#include <cmath>
#include <limits>

namespace platform::basic {

QString Mid(const QString& text, qsizetype start, qsizetype length)
{
    // A start below 1 is treated as 1, so Mid("abc", 0, 2) gives "ab"; a start of 4 on "abc" gives
    // empty.
    if (start < 1) start = 1;
    if (start > text.size()) return QString();
    if (length < 0) return text.mid(start - 1);
    return text.mid(start - 1, length);
}

QString Left(const QString& text, qsizetype length)
{
    // The guard matters because QString::left and right return the whole text for a negative
    // count, where the runtime gives empty.
    return length <= 0 ? QString() : text.left(length);
}

QString Right(const QString& text, qsizetype length)
{
    return length <= 0 ? QString() : text.right(length);
}

QString LTrim(const QString& text)
{
    // Only U+0020 counts as a blank; tabs survive, so LTrim of a tab followed by " a" is
    // unchanged.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    return text.mid(i);
}

QString RTrim(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' ')) --n;
    return text.left(n);
}

QString Trim(const QString& text) { return LTrim(RTrim(text)); }

qsizetype InStr(const QString& text, const QString& what, qsizetype start)
{
    if (start < 1) start = 1;
    // Start may be one past the end, where an empty `what` is found: InStr("ab", "", 3) is 3,
    // while InStr("ab", "", 4) is 0.
    if (start > text.size() + 1) return 0;
    if (what.isEmpty()) return start;
    // indexOf is 0-based, hence start - 1 going in and + 1 coming out: InStr("abcabc", "c", 4)
    // searches from index 3, finds 5 and answers 6.
    const qsizetype at = text.indexOf(what, start - 1);
    return at < 0 ? 0 : at + 1;
}

namespace {

bool isSkipped(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// A non-digit gets its value from its code relative to 'A'; a negative value or one not below the
// base ends the digits, so "&H1FZ" reads 31.
double radixValue(const QString& digits, int base)
{
    double v = 0;
    for (QChar c : digits) {
        const int d = c.isDigit() ? c.digitValue() : (c.toUpper().unicode() - 'A' + 10);
        if (d < 0 || d >= base) break;
        v = v * base + d;
    }
    return v;
}

} // namespace

double Val(const QString& text)
{
    QString s;
    // Whitespace is dropped everywhere, not only at the ends, so "1 2 3" reads 123.
    for (QChar c : text)
        if (!isSkipped(c)) s.append(c);

    // The prefix is tested after stripping, so "& H 10" also reads 16.
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) return radixValue(s.mid(2), 16);
    if (s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) return radixValue(s.mid(2), 8);

    qsizetype i = 0;
    QString number;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) number.append(s[i++]);
    bool digits = false;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) { number.append(s[i++]); digits = true; }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        number.append(s[i++]);
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) { number.append(s[i++]); digits = true; }
    }
    // A sign or point with no digit after it, as in "-." or "abc", reads as no number.
    if (!digits) return 0;
    if (i < s.size() && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e') ||
                         s[i] == QLatin1Char('D') || s[i] == QLatin1Char('d'))) {
        QString exp = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))) exp.append(s[j++]);
        bool expDigits = false;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) { exp.append(s[j++]); expDigits = true; }
        if (expDigits) number.append(exp);
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0;
}

namespace {

template <typename Int>
std::optional<Int> roundHalfEven(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    // The range is checked on the rounded value, so 32767.4 fits a 16-bit integer while 32767.5
    // rounds to 32768 and does not.
    if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}

} // namespace

std::optional<int> CInt(double value)
{
    // CInt(2.5) is 2 and CInt(-0.5) is 0, because halves go to the even neighbour.
    auto v = roundHalfEven<qint16>(value);
    if (!v) return std::nullopt;
    return int(*v);
}

std::optional<qint32> CLng(double value) { return roundHalfEven<qint32>(value); }

QString CStr(double value)
{
    // Zero, including -0.0, prints as "0" without a sign.
    if (value == 0) return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // The old runtime writes E+NN; keep the mantissa as Qt gives it.
        s.replace(QLatin1Char('e'), QLatin1Char('E'));
    }
    // The zero before the point is dropped: 0.5 gives ".5" and -0.25 gives "-.25".
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}

QString Str(double value)
{
    const QString s = CStr(value);
    // Str(3) is " 3", Str(0) is " 0" and Str(-3) is "-3".
    return value < 0 ? s : QLatin1Char(' ') + s;
}

namespace {

// A comma follows a digit whenever a nonzero multiple of three digits remain after it: "1234567"
// gives "1,234,567".
QString groupDigits(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out.append(digits[i]);
        const qsizetype left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out.append(QLatin1Char(','));
    }
    return out;
}

} // namespace

QString FormatNumber(double value, const QString& mask)
{
    // Split the mask into its literal prefix, the number part and a suffix.
    auto isNumberChar = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    qsizetype first = 0;
    while (first < mask.size() && !isNumberChar(mask[first])) ++first;
    qsizetype last = mask.size();
    while (last > first && !isNumberChar(mask[last - 1])) --last;
    const QString prefix = mask.left(first);
    const QString numberMask = mask.mid(first, last - first);
    const QString suffix = mask.mid(last);

    const qsizetype dot = numberMask.indexOf(QLatin1Char('.'));
    const QString intMask = dot < 0 ? numberMask : numberMask.left(dot);
    const QString fracMask = dot < 0 ? QString() : numberMask.mid(dot + 1);
    const bool grouping = intMask.contains(QLatin1Char(','));
    // Only '0' places set a minimum: "#,##0.00" asks for one integer digit and exactly two
    // decimals, while "0.0#" allows one or two decimals.
    const int minIntDigits = int(intMask.count(QLatin1Char('0')));
    const int fracDigits = int(fracMask.count(QLatin1Char('0')) + fracMask.count(QLatin1Char('#')));
    const int minFracDigits = int(fracMask.count(QLatin1Char('0')));

    // The value is scaled to a whole count of its last decimal place and rounded there. For
    // example, 2.675 times 100 is 267.49999999999997 in binary, and the added 1e-9 makes it round
    // to 268.
    const double scale = std::pow(10.0, fracDigits);
    // Half away from zero, on the decimal text to avoid binary surprises.
    double scaled = std::round(std::fabs(value) * scale + 1e-9 * (std::fabs(value) * scale > 0 ? 1 : 0));
    // The count is printed as plain digits, then zero-padded until an integer digit precedes the
    // decimals: 5 with two decimals becomes "005", split into "0" and "05".
    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= fracDigits) digits.prepend(QLatin1Char('0'));
    QString intPart = digits.left(digits.size() - fracDigits);
    QString fracPart = digits.right(fracDigits);
    while (fracPart.size() > minFracDigits && fracPart.endsWith(QLatin1Char('0'))) fracPart.chop(1);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0'))) intPart.remove(0, 1);
    // With no '0' before the point, a zero integer part disappears: "#.00" formats 0.5 as ".50".
    if (intPart == QLatin1String("0") && minIntDigits == 0) intPart.clear();
    while (intPart.size() < minIntDigits) intPart.prepend(QLatin1Char('0'));
    if (grouping) intPart = groupDigits(intPart);

    // The sign follows the rounded count, so -0.001 with "0.00" gives "0.00", not "-0.00". The
    // sign goes before any prefix: mask "$ #,##0.00" gives "-$ 5.00".
    const bool negative = value < 0 && (scaled != 0);
    QString number = intPart;
    // The point is written when decimals remain, or when the mask has no digit places after it:
    // "0.#" turns 3 into "3", but "0." gives "3.".
    if (dot >= 0 && (!fracPart.isEmpty() || fracDigits == 0)) number += QLatin1Char('.') + fracPart;
    QString out = prefix + number + suffix;
    if (negative) out.prepend(QLatin1Char('-'));
    return out;
}

QString FormatDate(const QDateTime& when, const QString& mask)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    qsizetype i = 0;
    auto take = [&](const char* token) {
        const QLatin1String tok(token);
        if (mask.mid(i, tok.size()).compare(tok, Qt::CaseInsensitive) == 0) {
            i += tok.size();
            return true;
        }
        return false;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Tokens match case-insensitively at the current position, longer forms first, so "mm" wins
    // over "m" and "MM" is months too; minutes need "n", and "yyy" gives a two-digit year followed
    // by a literal "y".
    while (i < mask.size()) {
        if (take("yyyy")) out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        else if (take("yy")) out += two(d.year() % 100);
        else if (take("mm")) out += two(d.month());
        else if (take("m")) out += QString::number(d.month());
        else if (take("dd")) out += two(d.day());
        else if (take("d")) out += QString::number(d.day());
        else if (take("hh")) out += two(t.hour());
        else if (take("h")) out += QString::number(t.hour());
        else if (take("nn")) out += two(t.minute());
        else if (take("n")) out += QString::number(t.minute());
        else if (take("ss")) out += two(t.second());
        else if (take("s")) out += QString::number(t.second());
        else out += mask[i++];
    }
    return out;
}

// Character by character, so a text keeps its length ('ß' stays 'ß').
QString UCase(const QString& text)
{
    // A text with nothing to change is returned without a copy.
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return UCaseChar(c) != c; });
    if (first == text.cend()) return text;
    QString out = text;
    // Conversion starts at the first changed character, because all before it already equal their
    // upper case.
    for (auto c = out.begin() + (first - text.cbegin()); c != out.end(); ++c) *c = UCaseChar(*c);
    return out;
}

bool UCaseContains(QStringView text, QStringView upper)
{
    if (upper.isEmpty()) return true;
    // An ASCII character other than a letter comes from no other character
    // (a dotless i gives I): a key that begins with one is looked for where
    // that character itself stands.
    const bool jump = upper[0].unicode() < 0x80 && !upper[0].isLetter();
    for (qsizetype at = 0; at + upper.size() <= text.size(); ++at) {
        // With the jump, `at` moves straight to the next occurrence of the key's first character.
        // Otherwise every start is compared, because the matching text character may differ from
        // upper[0].
        if (jump && (at = text.indexOf(upper[0], at)) < 0) return false;
        // Needed after a jump, because the found position may leave too little text for the key.
        if (at + upper.size() > text.size()) return false;
        qsizetype i = 0;
        while (i < upper.size() && UCaseChar(text[at + i]) == upper[i]) ++i;
        if (i == upper.size()) return true;
    }
    return false;
}

QString LCase(const QString& text)
{
    // Unlike UCase, lowers every character with QChar::toLower, ASCII included, with no fast path.
    QString out = text;
    for (QChar& c : out) c = c.toLower();
    return out;
}

} // namespace platform::basic
