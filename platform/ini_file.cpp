/*
 * Parses INI bytes into a list of classified lines, edits that list and encodes it back.
 * IniDocument::parse picks the encoding once, and every later write keeps it unless serialize
 * finds the bytes would read back as other text. IniFile wraps one path: each call loads the
 * document afresh, reads or changes it, and the writing calls save the whole document again. The
 * reason for any refusal is kept in lastError_, and names are trimmed and checked before the file
 * is read, so a refused change never touches the disk.
 */
#include "ini_file.h"

#include "platform/ansi_text.h"
#include "platform/file_resolver.h"
#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {
namespace {

bool isBlankChar(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Only spaces and tabs count as blanks; other white space stays part of the text.
QString trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankChar(text[first])) ++first;
    while (last > first && isBlankChar(text[last - 1])) --last;
    return text.mid(first, last - first).toString();
}

QString trimTrailingBlanks(const QString& text)
{
    qsizetype last = text.size();
    while (last > 0 && isBlankChar(text[last - 1])) --last;
    return text.left(last);
}

// A value enclosed in a matching pair of quotes loses them.
QString unquote(const QString& value)
{
    // A lone quote character is left alone; 'a b' becomes a b, but a value that opens with ' and
    // closes with " keeps both.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasLineBreak(QStringView text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Splits at CR LF, CR or LF; a final line end does not start another line.
QList<QByteArrayView> splitLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Example: a CR LF b LF LF c gives the lines a, b, an empty one and c; the empty line
        // between the two LFs is a blank line.
        if (c != '\r' && c != '\n') continue;
        lines.append(bytes.sliced(start, i - start));
        // CR LF is one break, not a break followed by an empty line.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.append(bytes.sliced(start));
    return lines;
}

constexpr QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF");

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of valid UTF-8 bytes; nullopt when they are not valid UTF-8.
// A byte-order mark at the start is text like any other here: the caller
// has already taken off the file's own.
std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // Any malformed sequence rejects the whole input instead of replacing bytes.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Whether a surrogate stands without its partner: no encoding can write it.
bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a valid pair and is skipped as one character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate()) return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- document

IniDocument::Line IniDocument::classify(QString text)
{
    Line line;
    const QString trimmed = trimBlanks(text);
    line.text = std::move(text);
    // Lines none of these tests recognise, such as [abc with no ] or =x with no key, keep the kind
    // Other and are written back as they were read.
    if (trimmed.isEmpty()) {
        line.kind = Line::Kind::Blank;
    } else if (trimmed.startsWith(QLatin1Char(';'))) {
        line.kind = Line::Kind::Comment;
    } else if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Kind::Section;
            // Only the text between [ and the first ] names the section; anything after the ] is
            // ignored.
            line.name = trimBlanks(QStringView(trimmed).mid(1, close - 1));
        }
    } else if (const qsizetype eq = trimmed.indexOf(QLatin1Char('=')); eq > 0) {
        line.name = trimBlanks(QStringView(trimmed).left(eq));
        if (!line.name.isEmpty()) line.kind = Line::Kind::Entry;
    }
    return line;
}

IniDocument IniDocument::parse(QByteArrayView bytes)
{
    IniDocument document;
    const bool marked = bytes.startsWith(kUtf8ByteOrderMark);
    const QByteArrayView body = marked ? bytes.sliced(kUtf8ByteOrderMark.size()) : bytes;
    // All-ASCII bytes without a mark are read as Windows-1252; a mark or any byte above 127 makes
    // the file UTF-8 only when the whole body decodes strictly.
    const bool utf8 = (marked || !isAscii(body)) && strictUtf8(body).has_value();
    document.encoding_ = utf8 ? IniEncoding::Utf8 : IniEncoding::Windows1252;
    // A mark on bytes that are not valid UTF-8 is not dropped: the lines then come from all the
    // bytes, mark included, read as Windows-1252 text.
    document.byteOrderMark_ = utf8 && marked;
    // Each line of valid UTF-8 is valid UTF-8: a line break is never part
    // of a longer sequence. Windows-1252 keeps every byte as it was.
    for (QByteArrayView raw : splitLines(utf8 ? body : bytes))
        document.lines_.push_back(classify(utf8 ? *strictUtf8(raw) : fromAnsi(raw)));
    return document;
}

QByteArray IniDocument::encode(IniEncoding encoding, bool byteOrderMark) const
{
    QByteArray bytes;
    // Every line, the last one too, ends in CR LF; an empty document encodes as nothing, or as the
    // mark alone.
    if (byteOrderMark) bytes += kUtf8ByteOrderMark;
    for (const Line& line : lines_) {
        bytes += encoding == IniEncoding::Utf8 ? line.text.toUtf8() : toAnsi(line.text);
        bytes += "\r\n";
    }
    return bytes;
}

bool IniDocument::readsBackAsItself(QByteArrayView bytes) const
{
    const IniDocument again = parse(bytes);
    // Compares the number of lines and their texts only; the kinds follow from the texts.
    return std::equal(lines_.begin(), lines_.end(), again.lines_.begin(), again.lines_.end(),
                      [](const Line& a, const Line& b) { return a.text == b.text; });
}

// Windows-1252 bytes that happen to be valid UTF-8 (RENÉ’S is C9 92, also
// the UTF-8 of ɒ) would be read back as other text; such a file is
// written as UTF-8 with a byte-order mark, which reads back unchanged.
QByteArray IniDocument::serialize() const
{
    // The first encoding is kept whenever its bytes parse back to the same line texts, so an
    // untouched file keeps its encoding and its mark.
    QByteArray bytes = encode(encoding_, byteOrderMark_);
    if (readsBackAsItself(bytes)) return bytes;
    return encode(IniEncoding::Utf8, true);
}

bool IniDocument::canStore(QStringView text) const
{
    // An unpaired surrogate fails in either encoding; otherwise a UTF-8 document takes any text,
    // and a Windows-1252 one only text that isAnsiText accepts.
    if (hasUnpairedSurrogate(text)) return false;
    return encoding_ == IniEncoding::Utf8 || isAnsiText(text);
}

std::optional<IniDocument::Range> IniDocument::findSection(QStringView section) const
{
    // The first header with a matching name wins; its range runs up to the next header of any name
    // or to the end, so a later duplicate section is never seen.
    const auto count = static_cast<qsizetype>(lines_.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (lines_[i].kind != Line::Kind::Section || !sameName(lines_[i].name, section)) continue;
        qsizetype end = i + 1;
        while (end < count && lines_[end].kind != Line::Kind::Section) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> IniDocument::findKey(const Range& range, QStringView key) const
{
    for (qsizetype i = range.header + 1; i < range.end; ++i)
        if (lines_[i].kind == Line::Kind::Entry && sameName(lines_[i].name, key)) return i;
    return std::nullopt;
}

bool IniDocument::hasSection(QStringView section) const { return findSection(section).has_value(); }

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const auto index = findKey(*range, key);
    if (!index) return std::nullopt;
    const QString& text = lines_[*index].text;
    // The value is everything after the first =, trimmed and then stripped of one pair of quotes:
    // Name = "a b" gives a b.
    return unquote(trimBlanks(QStringView(text).mid(text.indexOf(QLatin1Char('=')) + 1)));
}

QStringList IniDocument::keys(QStringView section) const
{
    QStringList names;
    if (const auto range = findSection(section))
        for (qsizetype i = range->header + 1; i < range->end; ++i)
            if (lines_[i].kind == Line::Kind::Entry) names.append(lines_[i].name);
    return names;
}

bool IniDocument::addSection(const QString& section)
{
    if (hasSection(section)) return false;
    // A blank line keeps a hand-edited file readable.
    if (!lines_.empty() && lines_.back().kind != Line::Kind::Blank) lines_.push_back(classify(QString()));
    lines_.push_back(classify(QLatin1Char('[') + section + QLatin1Char(']')));
    return true;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    addSection(section);
    // addSection has just made sure the section exists, so the lookup finds it.
    const Range range = *findSection(section);
    if (const auto index = findKey(range, key)) {
        Line& line = lines_[*index];
        // The line is rebuilt as name=value with the key's stored, trimmed spelling; the spacing
        // around = in the old line is not kept.
        line = classify(line.name + QLatin1Char('=') + value);
        return;
    }
    // After the section's last non-blank line, so blank lines that part it
    // from the next section stay where they are.
    qsizetype at = range.end;
    while (at > range.header + 1 && lines_[at - 1].kind == Line::Kind::Blank) --at;
    lines_.insert(lines_.begin() + at, classify(key + QLatin1Char('=') + value));
}

bool IniDocument::removeKey(QStringView section, QStringView key)
{
    const auto range = findSection(section);
    if (!range) return false;
    const auto index = findKey(*range, key);
    if (!index) return false;
    // Only the first matching line goes; a duplicate key later in the section stays.
    lines_.erase(lines_.begin() + *index);
    return true;
}

bool IniDocument::removeSection(QStringView section)
{
    const auto range = findSection(section);
    if (!range) return false;
    // The erase runs through the section's trailing blank lines and comments, up to the next
    // header.
    lines_.erase(lines_.begin() + range->header, lines_.begin() + range->end);
    return true;
}

bool IniDocument::isValidSectionName(QStringView section)
{
    return !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

bool IniDocument::isValidKeyName(QStringView key)
{
    const QString trimmed = trimBlanks(key);
    // A key starting with ; or [ would read back as a comment or a section line, and blanks around
    // it would be trimmed away on reading.
    return !trimmed.isEmpty() && trimmed == key && !hasLineBreak(key) &&
           !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char(';')) &&
           !key.startsWith(QLatin1Char('['));
}

bool IniDocument::isValidValue(QStringView value) { return !hasLineBreak(value); }

// -------------------------------------------------------------------- file

IniFile::IniFile(QString path) : path_(std::move(path)) {}

std::optional<IniDocument> IniFile::load() const
{
    // The file is found whatever the case of its name.
    QFile file(pathForWriting(path_));
    // A missing file is an empty Windows-1252 document, so the first write creates it.
    if (!file.exists()) return IniDocument();
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return IniDocument::parse(file.readAll());
}

bool IniFile::fail(const QString& why)
{
    lastError_ = why;
    return false;
}

bool IniFile::save(const IniDocument& document)
{
    // The path is resolved again here, so an existing file keeps its own spelling whatever the
    // case of path_.
    if (const auto error = writeWholeFile(pathForWriting(path_), document.serialize())) return fail(describe(*error));
    lastError_.clear();
    return true;
}

QString IniFile::readString(QStringView section, QStringView key, const QString& defaultValue) const
{
    if (const auto found = find(section, key)) return *found;
    return trimTrailingBlanks(defaultValue);
}

std::optional<QString> IniFile::find(QStringView section, QStringView key) const
{
    const auto document = load();
    if (!document) return std::nullopt;
    // Section and key are trimmed before the lookup, like the names stored in the lines.
    return document->value(trimBlanks(section), trimBlanks(key));
}

bool IniFile::hasSection(QStringView section) const
{
    const auto document = load();
    return document && document->hasSection(trimBlanks(section));
}

QStringList IniFile::keys(QStringView section) const
{
    const auto document = load();
    return document ? document->keys(trimBlanks(section)) : QStringList();
}

bool IniFile::checkStorable(const IniDocument& document, QStringView text)
{
    if (document.canStore(text)) return true;
    // A UTF-8 document refuses only unpaired surrogates, so that is the only reason left to give.
    if (document.encoding() == IniEncoding::Utf8) return fail(QStringLiteral("the text is not valid Unicode"));
    return fail(QStringLiteral("\"%1\" cannot be stored in %2, a Windows-1252 file")
                    .arg(firstNonAnsiCharacter(text), path_));
}

bool IniFile::canStore(QStringView text) const
{
    // A file that cannot be read is the write's failure, not the text's.
    const auto document = load();
    return !document || document->canStore(text);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    // Every check runs before the file is loaded, so an invalid name or value never causes a read
    // or a write.
    if (!IniDocument::isValidSectionName(sectionName)) return fail(QStringLiteral("invalid section name"));
    if (!IniDocument::isValidKeyName(keyName)) return fail(QStringLiteral("invalid key name"));
    if (!IniDocument::isValidValue(value)) return fail(QStringLiteral("a value cannot hold a line break"));
    auto document = load();
    if (!document) return fail(QStringLiteral("cannot read ") + path_);
    // Section, key and value are checked as one text; any character the encoding lacks refuses the
    // whole write.
    if (!checkStorable(*document, sectionName + keyName + value)) return false;
    document->setValue(sectionName, keyName, value);
    return save(*document);
}

bool IniFile::ensureSection(const QString& section)
{
    const QString sectionName = trimBlanks(section);
    if (!IniDocument::isValidSectionName(sectionName)) return fail(QStringLiteral("invalid section name"));
    auto document = load();
    if (!document) return fail(QStringLiteral("cannot read ") + path_);
    if (!checkStorable(*document, sectionName)) return false;
    // A section that was already there, in a file that exists, needs no write: the file is left
    // untouched and the call succeeds.
    if (!document->addSection(sectionName) && findExisting(path_).has_value()) return true;
    return save(*document);
}

bool IniFile::removeKey(QStringView section, QStringView key)
{
    auto document = load();
    if (!document) return fail(QStringLiteral("cannot read ") + path_);
    // A missing key fails with lastError set, and nothing is written.
    if (!document->removeKey(trimBlanks(section), trimBlanks(key))) return fail(QStringLiteral("no such key"));
    return save(*document);
}

bool IniFile::removeSection(QStringView section)
{
    auto document = load();
    if (!document) return fail(QStringLiteral("cannot read ") + path_);
    if (!document->removeSection(trimBlanks(section))) return fail(QStringLiteral("no such section"));
    return save(*document);
}

} // namespace platform
