/*
 * Resolves paths against the file system without regard to case, and matches names against
 * wildcard patterns. findExisting walks a path one part at a time, asking findEntry for each
 * part's real spelling inside the folder resolved so far. pathForWriting and findMatching build on
 * it so that an existing file or folder keeps its own spelling. findMatching applies the
 * case-folded matcher wildcardMatch to each regular file of the resolved folder.
 */
#include "file_resolver.h"

#include "program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {
namespace {

// The entry of `folder` named `name` whatever its case.
std::optional<QString> findEntry(const QString& folder, const QString& name)
{
    const QString exact = joinPath(folder, name);
    if (QFileInfo::exists(exact)) return exact;
    // An empty folder stands for the current directory when its entries are listed.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return joinPath(folder, entry);
    return std::nullopt;
}

} // namespace

std::optional<QString> findExisting(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    // An exact hit skips the walk; otherwise each part takes the spelling found on disk, so
    // /Data/FILE.txt resolves through the entries data and file.TXT when those are how they are
    // spelled.
    if (QFileInfo::exists(path)) return path;
    const bool absolute = path.startsWith(QLatin1Char(kSeparator));
    const QStringList parts = path.split(QLatin1Char(kSeparator), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        // Dot parts are kept as written and never looked up in a listing.
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            current = current.isEmpty() ? part : joinPath(current, part);
            continue;
        }
        const auto next = findEntry(current, part);
        if (!next) return std::nullopt;
        current = *next;
    }
    return current;
}

QString pathForWriting(const QString& path)
{
    if (auto existing = findExisting(path)) return *existing;
    const QFileInfo info(path);
    const QString folder = info.path();
    // A missing file in a folder that exists under another case gets the folder's real spelling
    // and the file name as given.
    if (auto existingFolder = findExisting(folder)) return joinPath(*existingFolder, info.fileName());
    return path;
}

bool wildcardMatch(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    // Iterative match with backtracking over the last '*'.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                   pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            // Remember the star and where in the name it began; on a later mismatch the star
            // swallows one more character and matching resumes just after it.
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
    // "NAME.*" also matches "NAME" with no extension.
    if (p + 1 == pattern.size() && pattern[p] == QLatin1Char('.') ) return false;
    // Example: name README with pattern README.* ends at p = 6 with .* left over, so it matches.
    if (p + 2 == pattern.size() && pattern[p] == QLatin1Char('.') && pattern[p + 1] == QLatin1Char('*')) return true;
    return p == pattern.size();
}

bool hasWildcard(const QString& text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

QStringList findMatching(const QString& folder, const QString& pattern)
{
    const auto realFolder = findExisting(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!realFolder) return {};
    const QDir dir(*realFolder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList out;
    for (const QString& name : names)
        if (wildcardMatch(name, pattern)) out << joinPath(*realFolder, name);
    return out;
}

} // namespace platform
