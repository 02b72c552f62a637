/*
 * Converts between Windows-1252 bytes and QString, one character per byte. Decoding maps
 * 0x80..0x9F through a table and every other byte to itself. Encoding searches the same table
 * backwards and writes '?' where no byte fits. The checks for unstorable characters use the same
 * exact encoder, so what they accept is what appendAnsi writes unchanged.
 */
#include "ansi_text.h"

#include <array>
#include <optional>

namespace platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t decode(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80];
    return b;
}

std::optional<char> encodeExactly(char16_t c)
{
    // Below 0x80 and in 0xA0..0xFF a character equals its byte; anything else needs a linear
    // search of the 32 table entries.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

char encode(char16_t c) { return encodeExactly(c).value_or('?'); }

qsizetype firstNonAnsiIndex(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!encodeExactly(text[i].unicode())) return i;
    return -1;
}

} // namespace

QString fromAnsi(QByteArrayView bytes)
{
    QString out;
    fromAnsi(bytes, out);
    return out;
}

void fromAnsi(QByteArrayView bytes, QString& into)
{
    // Sized once to the byte count, one QChar per byte, overwriting whatever the string held.
    into.resize(bytes.size());
    QChar* dst = into.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(decode(static_cast<unsigned char>(bytes[i])));
}

QByteArray toAnsi(QStringView text)
{
    QByteArray out;
    appendAnsi(out, text);
    return out;
}

void appendAnsi(QByteArray& into, QStringView text)
{
    const qsizetype start = into.size();
    into.resize(start + text.size());
    char* bytes = into.data() + start;
    const QChar* characters = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = characters[i].unicode();
        // ASCII is taken directly, skipping the table search that encode would do.
        bytes[i] = c < 0x80 ? char(c) : encode(c);
    }
}

bool isAnsiText(QStringView text) { return firstNonAnsiIndex(text) < 0; }

QString firstNonAnsiCharacter(QStringView text)
{
    const qsizetype at = firstNonAnsiIndex(text);
    if (at < 0) return QString();
    // A lone surrogate is reported alone; a valid pair is returned whole, so the message shows one
    // character.
    const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    return text.mid(at, pair ? 2 : 1).toString();
}

QString cannotStoreMessage(const QString& field, const QString& character)
{
    return QStringLiteral("%1: the character \"%2\" cannot be saved. Only the characters of the Western "
                          "European character set (Windows-1252) can be stored here; please change the entry.")
        .arg(field, character);
}

} // namespace platform
