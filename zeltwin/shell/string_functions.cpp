/*
 * Text helpers over QString and one file-cleaning routine. Most return a new string and leave the
 * input alone; ReplaceLoneCR and BlankWildcardMatches edit the text in place. CleanLoneCRInFile
 * reports each failure through the prompter under the program title instead of returning it.
 * ReadUntilDelimiter reads one byte at a time through ReadUntilDelimiterFrom, so the byte source
 * can be replaced by any callable.
 */
#include "string_functions.h"

#include "platform/ansi_text.h"
#include "platform/prompter.h"
#include "platform/whole_file.h"
#include "shell_texts.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QStandardPaths>

namespace StringFunctions {

QString GetAppDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The result is empty when there is no such location or the folder cannot be created.
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    return folder;
}

// Allowed characters are kept from the whole text. A disallowed character before the 1-based
// `position` is skipped, and the first one at or after it stops the scan. Example: "a-b-c" with
// allowed "abc" and position 3 gives "ab". A text shorter than `position` gives the empty text.
QString ExtractCharSet(const QString& text, const QString& allowed, int position)
{
    if (text.size() < position) return QString();
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (allowed.contains(text[i])) {
            out += text[i];
        } else if (i + 1 >= position) {
            break;
        }
    }
    return out;
}

QString GetDelimitedField(const QString& text, int n, QChar delimiter)
{
    // Fields are counted from 1, and n below 1 reads as 1. Example: "a,b,,c" gives "" for field 3
    // and also for field 5, which does not exist.
    const int wanted = n < 1 ? 1 : n;
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == delimiter) {
            if (++count == wanted) return text.mid(start, i - start);
            start = i + 1;
        }
    }
    return QString();
}

QString KeepChars(const QString& text, const QString& allowed)
{
    QString out;
    for (QChar c : text)
        if (allowed.contains(c)) out += c;
    return out;
}

QString TrimAfterLast(const QString& text, const QString& character)
{
    // Example: "C:/x/y.txt" with "/" gives "C:/x/". The result is empty when the character is
    // absent or `character` is not exactly one character.
    if (character.size() != 1) return QString();
    const qsizetype at = text.lastIndexOf(character[0]);
    return at < 0 ? QString() : text.left(at + 1);
}

QString ReverseString(const QString& text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

// Gives the first unbroken run of allowed characters. Example: "ab12cd34" with the digits allowed
// gives "12".
QString ExtractFirstRun(const QString& text, const QString& allowed)
{
    qsizetype i = 0;
    while (i < text.size() && !allowed.contains(text[i])) ++i;
    qsizetype end = i;
    while (end < text.size() && allowed.contains(text[end])) ++end;
    return text.mid(i, end - i);
}

QString RemoveChars(const QString& text, const QString& characters)
{
    QString out;
    for (QChar c : text)
        if (!characters.contains(c)) out += c;
    return out;
}

void ReplaceLoneCR(QString& text)
{
    // A CR not followed by LF becomes a space, so a CR LF pair survives.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')))
            text[i] = QLatin1Char(' ');
}

namespace {

bool matchesAt(const QString& text, qsizetype at, const QString& pattern)
{
    if (at + pattern.size() > text.size()) return false;
    for (qsizetype k = 0; k < pattern.size(); ++k)
        if (pattern[k] != QLatin1Char('?') && pattern[k] != text[at + k]) return false;
    return true;
}

} // namespace

// '?' in the pattern matches any one character. The search key is the part before the first '?',
// or the whole pattern when '?' is first or absent. Each full match becomes as many spaces. The
// search resumes one past each hit, so overlapping matches are tried too.
void BlankWildcardMatches(QString& text, const QString& pattern)
{
    if (pattern.isEmpty()) return;
    const qsizetype q = pattern.indexOf(QLatin1Char('?'));
    const QString key = q <= 0 ? pattern : pattern.left(q);
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = text.indexOf(key, from);
        if (p < 0) return;
        if (matchesAt(text, p, pattern))
            for (qsizetype k = 0; k < pattern.size(); ++k) text[p + k] = QLatin1Char(' ');
        from = p + 1;
    }
}

void CleanLoneCRInFile(const QString& path, platform::Prompter& prompter)
{
    auto fail = [&](const QString& why) {
        prompter.message(why, platform::Buttons::Ok, platform::Icon::Exclamation, QString::fromLatin1(kProgramTitle));
    };
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(in.errorString());
        return;
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        fail(in.errorString());
        return;
    }
    in.close();
    // An empty file is left untouched and gets no line ending.
    if (bytes.isEmpty()) return;

    // Work on bytes: the file's characters are one byte each.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) bytes[i] = ' ';
    // A file not ending in LF gets a closing CR LF.
    if (!bytes.endsWith('\n')) bytes.append("\r\n");

    if (const auto error = platform::writeWholeFile(path, bytes)) fail(platform::describe(*error));
}

QString CollapseSpaces(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Only the plain space collapses; runs of tabs stay.
        if (c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' '))) continue;
        out += c;
    }
    return out;
}

QString ReadUntilDelimiter(QIODevice& file, const QString& delimiter)
{
    return ReadUntilDelimiterFrom([&file](char& byte) { return file.getChar(&byte); }, delimiter);
}

QString ReadUntilDelimiterFrom(const std::function<bool(char&)>& nextByte, const QString& delimiter)
{
    QString out;
    char byte = 0;
    while (nextByte(byte)) {
        out += platform::fromAnsi(QByteArrayView(&byte, 1));
        // Each byte is decoded as ANSI on its own. Reading stops once the text ends with the
        // delimiter, which is dropped; an empty delimiter reads to the end. All CR and LF
        // characters are then removed, including any inside the delimiter.
        if (!delimiter.isEmpty() && out.endsWith(delimiter)) {
            out.chop(delimiter.size());
            break;
        }
    }
    return RemoveChars(out, QStringLiteral("\r\n"));
}

} // namespace StringFunctions
