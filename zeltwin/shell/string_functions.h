#pragma once
// Small text and text-file helpers shared by the start-up, the send
// procedure, the listings and the setup dialogs. Places count from 1 and
// every comparison of characters is exact.

#include <QString>
#include <functional>

class QIODevice;
namespace platform { class Prompter; }

namespace StringFunctions {

// The user's application-data folder (created when missing), or empty.
QString GetAppDataFolder();

// Walks the text collecting characters of `allowed`; other characters are
// skipped before place `position` and end the walk at or after it.
QString ExtractCharSet(const QString& text, const QString& allowed, int position);

// Field n (from 1; n <= 1 gives the first) of a text split at `delimiter`;
// empty when there is no such field.
QString GetDelimitedField(const QString& text, int n, QChar delimiter);

QString KeepChars(const QString& text, const QString& allowed);

// The text up to and including the last `character`; empty when absent or
// when `character` is not one character.
QString TrimAfterLast(const QString& text, const QString& character);

QString ReverseString(const QString& text);

// The first run of characters of `allowed` in the text.
QString ExtractFirstRun(const QString& text, const QString& allowed);

QString RemoveChars(const QString& text, const QString& characters);

// Every carriage return not followed by a line feed becomes a blank.
void ReplaceLoneCR(QString& text);

// Overwrites with blanks every stretch of the text that matches `pattern`
// ('?' matches any one character).
void BlankWildcardMatches(QString& text, const QString& pattern);

// Replaces lone carriage returns in a file with blanks and ends it with
// CR LF when it has no final line end. Every other byte is kept; an empty
// file is left alone. A failure is shown through `prompter` with the
// exclamation icon and the program's title.
void CleanLoneCRInFile(const QString& path, platform::Prompter& prompter);

// Runs of two or more blanks become one blank.
QString CollapseSpaces(const QString& text);

// Reads the open device up to and including `delimiter` (which is consumed
// but not returned), or to its end; carriage returns and line feeds are
// removed from the result. The device stays open after what was read.
QString ReadUntilDelimiter(QIODevice& file, const QString& delimiter);

// The same from any byte source: `nextByte(char&)` gives the next byte, or
// false at the end.
QString ReadUntilDelimiterFrom(const std::function<bool(char&)>& nextByte, const QString& delimiter);

} // namespace StringFunctions
