/*
 * Splits a free-text name in passes. Each pass upper-cases the name and keeps only letters, blanks
 * and the marks - . , '. On the first pass it also removes suffixes, titles and degrees and joins
 * particles. The result is cut into at most ten words, and the words are assigned to first, middle
 * and last by the requested order. When the removals leave a single word, the original text is
 * processed again without removals, so "JR SMITH" is kept as the two words "JR" and "SMITH"
 * instead of the lone "SMITH".
 */
#include "name_formatter.h"

#include "platform/basic_runtime.h"
#include "platform/prompter.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

#include <array>

namespace zeltwin::listing {

using platform::basic::InStr;
using platform::basic::Left;
using platform::basic::Mid;
using platform::basic::Trim;
using StringFunctions::KeepChars;

namespace {

// clean drops every other character before any matching, so the removals only ever see upper-case
// letters, blanks and - . , '.
const QString kAccepted = QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXYZ-.,'");
const QString kSeparators = QStringLiteral(" ,.");
const QString kResultChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ-");
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
// Words beyond the tenth are merged into the tenth by tokenise.
constexpr int kMaxWords = 10;

QString clean(const QString& name) { return KeepChars(platform::basic::UCase(name), kAccepted); }

// " JR." everywhere (or else " JR") becomes blanks; else a leading "JR "
// or "JR." is dropped. True when something was removed.
bool removeSuffix(QString& name, const QString& suffix)
{
    // InStr gives a 1-based position, or 0 when absent. "SMITH JR. JOHN" has its " JR." replaced
    // by four blanks and becomes "SMITH    JOHN"; tokenise treats the run of blanks as one
    // separator.
    const QString spaced = QLatin1Char(' ') + suffix;
    if (InStr(name, spaced) > 0) {
        const QString dotted = spaced + QLatin1Char('.');
        const QString target = InStr(name, dotted) > 0 ? dotted : spaced;
        name.replace(target, QString(target.size(), QLatin1Char(' ')));
        name = Trim(name);
        return true;
    }
    if (name.startsWith(suffix + QLatin1Char(' ')) || name.startsWith(suffix + QLatin1Char('.'))) {
        // Mid from position 4 drops the three characters "JR " or "JR."; this works because both
        // suffixes are two letters long.
        name = Trim(Mid(name, 4));
        return true;
    }
    return false;
}

// before + joint + after, where before is the text left of the first
// occurrence and after the trimmed text right of it.
bool replaceFirst(QString& name, const QString& searched, const QString& joint)
{
    const qsizetype at = InStr(name, searched);
    if (at == 0) return false;
    // With "DR " found at 1 in "DR JOHN SMITH", Left(name, 0) is empty and the result is " JOHN
    // SMITH"; the caller left-trims it before splitting.
    name = Left(name, at - 1) + joint + Trim(Mid(name, at + searched.size()));
    return true;
}

// A particle joins the next word unless that word is a lone initial.
bool joinParticle(QString& name)
{
    // The first particle found decides the outcome: when the word after it is an initial, the
    // function returns at once and no later particle is tried.
    for (const QString& particle : {QStringLiteral("VAN "), QStringLiteral("VON "), QStringLiteral("MAC ")}) {
        const qsizetype at = InStr(name, particle);
        if (at == 0) continue;
        const QString after = Trim(Mid(name, at + particle.size()));
        const QString second = Mid(after, 2, 1);
        if (second == QLatin1String(" ") || second == QLatin1String(".")) return false;
        // Left keeps the name through the particle's last letter, so "JOHN VAN DYKE" (VAN at 6)
        // becomes "JOHN VAN" + "DYKE" = "JOHN VANDYKE", while "VAN D. SMITH" is left as it is.
        name = Left(name, at + particle.size() - 2) + after;
        return true;
    }
    return false;
}

bool applyRemovals(QString& name)
{
    bool removed = false;
    removed |= removeSuffix(name, QStringLiteral("JR"));
    removed |= removeSuffix(name, QStringLiteral("SR"));
    // Joins "MC DONALD" into "MCDONALD".
    removed |= replaceFirst(name, QStringLiteral("MC "), QStringLiteral("MC"));
    for (const QString& title : {QStringLiteral("MR "), QStringLiteral("MR."), QStringLiteral("MRS "),
                                QStringLiteral("MRS."), QStringLiteral("DR "), QStringLiteral("DR.")})
        removed |= replaceFirst(name, title, QStringLiteral(" "));
    for (const QString& degree : {QStringLiteral(" MD"), QStringLiteral(" M.D.")}) {
        // "JOHN SMITH MD" becomes "JOHN SMITH " and is then trimmed.
        if (replaceFirst(name, degree, QStringLiteral(" "))) {
            name = Trim(name);
            removed = true;
        }
    }
    // This change is not counted as a removal, so it never triggers the second pass; it also drops
    // blanks after the apostrophe, so "O' BRIEN" becomes "OBRIEN".
    replaceFirst(name, QStringLiteral("O'"), QStringLiteral("O"));
    removed |= joinParticle(name);
    return removed;
}

// Each word is a run of characters with the separators behind it; the
// ends of the words, the tenth running to the end of the name.
struct Words {
    QString name;
    // end[k] is the 1-based position of the last character of word k, its trailing separators
    // included, and end[0] stays 0. This is why word() results are trimmed by their users.
    std::array<qsizetype, kMaxWords + 1> end{};
    int count = 0;

    QString word(int k) const { return Mid(name, end[k - 1] + 1, end[k] - end[k - 1]); }
    QString after(int k) const { return Mid(name, end[k] + 1); }
};

Words tokenise(const QString& name)
{
    Words w;
    w.name = platform::basic::LTrim(name);
    const auto isSeparator = [&](qsizetype p) { return kSeparators.contains(w.name[p - 1]); };
    const qsizetype length = w.name.size();
    qsizetype p = 1;
    int count = 0;
    while (p <= length) {
        ++count;
        // A separator at the start of a word ends that word at once, so a leading comma counts as
        // a word of its own.
        bool tookSeparator = isSeparator(p);
        ++p;
        while (!tookSeparator && p <= length) tookSeparator = isSeparator(p++);
        while (p <= length && isSeparator(p)) ++p;
        // Past ten words the count stays at 10 while end[10] keeps moving, so the tenth word
        // absorbs the rest of the name.
        if (count > kMaxWords) count = kMaxWords;
        w.end[count] = p - 1;
    }
    w.count = count;
    return w;
}

PatientNameParts assign(const Words& w, bool lastFirst)
{
    PatientNameParts parts;
    switch (w.count) {
    case 1:
        // A single word is always the first name, whatever the order.
        parts.first = w.name;
        return parts;
    case 2:
        (lastFirst ? parts.last : parts.first) = w.word(1);
        (lastFirst ? parts.first : parts.last) = w.after(1);
        return parts;
    case 4:
        if (lastFirst) {
            // Four words mean a two-word last name, joined here: FML "JOHN A DE LUCA" gives first
            // JOHN, middle A and last DELUCA.
            parts.last = Trim(w.word(1)) + Trim(w.word(2));
            parts.first = w.word(3);
            parts.middle = Trim(w.word(4));
        } else {
            parts.first = w.word(1);
            parts.middle = Trim(w.word(2));
            parts.last = Trim(w.word(3)) + Trim(w.word(4));
        }
        return parts;
    default:
        break;
    }
    // Three words, or five and more, use only words 1 to 3; any later words are ignored.
    if (lastFirst) {
        parts.last = w.word(1);
        parts.first = w.word(2);
        parts.middle = Trim(w.word(3));
    } else {
        parts.first = w.word(1);
        parts.middle = Trim(w.word(2));
        parts.last = w.word(3);
    }
    // A two-letter particle in the middle belongs to the last name.
    if (KeepChars(parts.middle, kLetters).size() == 2) {
        // FML "JOHN DE LUCA" has the middle "DE", which moves into the last name; normalise later
        // drops the blank and gives DELUCA.
        parts.last = parts.middle + parts.last;
        parts.middle.clear();
    }
    return parts;
}

PatientNameParts normalise(const PatientNameParts& raw)
{
    // The middle name keeps only its first letter or hyphen, and first and last lose separators,
    // so "SMITH," becomes "SMITH".
    return {Trim(KeepChars(raw.first, kResultChars)), Left(KeepChars(raw.middle, kResultChars), 1),
            Trim(KeepChars(raw.last, kResultChars))};
}

} // namespace

PatientNameParts FormatPatientName(QString& name, const QString& order, platform::Prompter& prompter)
{
    const QString received = name;
    bool removed = false;
    bool secondPass = false;
    Words words;
    for (;;) {
        name = clean(name);
        // Removals run on the first pass only; on the second pass removed is already true, so the
        // original text is only cleaned.
        if (!removed) removed = applyRemovals(name);
        name.remove(QLatin1Char('\''));
        // An empty name returns before the order is checked, so it gives empty parts without the
        // message box.
        if (name.isEmpty()) return {};
        name = platform::basic::LTrim(name);
        words = tokenise(name);
        if (words.count == 1 && removed && !secondPass) {
            secondPass = true;
            name = received;
            continue;
        }
        break;
    }
    // A name of blanks only passes the empty check above, but LTrim then empties it and it gives
    // no words.
    if (words.count == 0) return {};
    if (order != QLatin1String("LFM") && order != QLatin1String("FML")) {
        prompter.message(QStringLiteral("Error: An invalid name format was selected"), platform::Buttons::Ok,
                         platform::Icon::None, QString::fromLatin1(kProgramTitle));
        return {};
    }
    return normalise(assign(words, order == QLatin1String("LFM")));
}

} // namespace zeltwin::listing
