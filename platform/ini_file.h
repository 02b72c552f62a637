#pragma once
// Private-profile INI files with the rules the practice's programs expect
// of them: sections and keys compare without regard to case, values are
// trimmed (and one pair of enclosing quotes dropped), the file keeps its
// order, comments and any line we do not understand, and is written back
// whole with CR LF line ends through a temporary file and a rename.
//
// The bytes are Windows-1252, except in a file a user edited in UTF-8 (the
// Linux default): a file that is valid UTF-8 and holds bytes above 127 is
// read as UTF-8, and every file is written back in the encoding it was read
// in, unless that would read back as other text (see serialize()). Lines
// may end in CR LF, CR or LF.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

enum class IniEncoding { Windows1252, Utf8 };

// The parsed lines of one INI file. Every line is kept as it was read;
// only the lines a change touches are written anew.
class IniDocument {
public:
    // UTF-8 when the bytes are valid UTF-8 and not all ASCII (a leading
    // byte-order mark is kept), else Windows-1252.
    static IniDocument parse(QByteArrayView bytes);

    // The whole document in its encoding, every line ending in CR LF; as
    // UTF-8 with a byte-order mark when its own encoding's bytes would be
    // read back as other text.
    QByteArray serialize() const;

    IniEncoding encoding() const { return encoding_; }

    // Whether the text survives a write in the document's encoding.
    bool canStore(QStringView text) const;

    bool hasSection(QStringView section) const;

    // The value of the first matching key of the first matching section,
    // trimmed; nullopt when either is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;

    // Key names of the first matching section, in file order, as spelled.
    QStringList keys(QStringView section) const;

    // Replaces the value in place (the key keeps its spelling), or adds the
    // key after the last entry of the section, or adds the section at the
    // end. The caller has checked the texts with isValidName/isValidValue.
    void setValue(const QString& section, const QString& key, const QString& value);

    // Adds an empty section at the end when it is missing; true when added.
    bool addSection(const QString& section);

    // Removes the first matching key line; false when there was none.
    bool removeKey(QStringView section, QStringView key);

    // Removes the first matching section with all its lines.
    bool removeSection(QStringView section);

    // Whether a text can be a section or key name / a value without
    // breaking the file's structure (no line breaks, no '=' in a key, no
    // ']' in a section, no empty key).
    static bool isValidSectionName(QStringView section);
    static bool isValidKeyName(QStringView key);
    static bool isValidValue(QStringView value);

private:
    struct Line {
        enum class Kind { Blank, Comment, Section, Entry, Other };
        Kind kind = Kind::Other;
        QString text; // the line as read (or written), without its line end
        QString name; // section or key name, trimmed
    };
    struct Range {
        qsizetype header; // index of the section line
        qsizetype end;    // one past the section's last line
    };

    static Line classify(QString text);
    QByteArray encode(IniEncoding encoding, bool byteOrderMark) const;
    // Whether `bytes` parse into exactly this document's lines.
    bool readsBackAsItself(QByteArrayView bytes) const;
    std::optional<Range> findSection(QStringView section) const;
    std::optional<qsizetype> findKey(const Range& range, QStringView key) const;

    std::vector<Line> lines_;
    IniEncoding encoding_ = IniEncoding::Windows1252;
    bool byteOrderMark_ = false;
};

// The private-profile calls over one file on disk.
class IniFile {
public:
    explicit IniFile(QString path);
    const QString& path() const { return path_; }

    // GetPrivateProfileString: the trimmed value, or `defaultValue` with its
    // trailing blanks removed when the file, the section or the key is
    // missing or the file cannot be read.
    QString readString(QStringView section, QStringView key,
                       const QString& defaultValue = QString()) const;

    // The value when the key exists.
    std::optional<QString> find(QStringView section, QStringView key) const;

    bool hasSection(QStringView section) const;
    QStringList keys(QStringView section) const;

    // WritePrivateProfileString: creates the file, the section or the key
    // when missing, replaces the value in place otherwise. False (with
    // lastError()) when the texts cannot be stored (also a character the
    // file's encoding lacks) or the file cannot be read or written; the file
    // on disk is then unchanged.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // Creates the section when missing (and the file with it).
    bool ensureSection(const QString& section);

    // Removes one key / one whole section; false when it was not there or
    // the file could not be rewritten.
    bool removeKey(QStringView section, QStringView key);
    bool removeSection(QStringView section);

    // False when the text holds a character the file's encoding lacks (a
    // missing file would be Windows-1252).
    bool canStore(QStringView text) const;

    const QString& lastError() const { return lastError_; }

private:
    // The document on disk: empty when the file is missing, nullopt when it
    // exists but cannot be read (writing would lose its contents).
    std::optional<IniDocument> load() const;
    bool save(const IniDocument& document);
    bool fail(const QString& why);
    // False (with lastError()) when the document cannot hold the text.
    bool checkStorable(const IniDocument& document, QStringView text);

    QString path_;
    QString lastError_;
};

} // namespace platform
