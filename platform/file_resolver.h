#pragma once
// File names compare without regard to case, as the practice's programs
// expect: an existing file is found whatever the case of its name, and
// wildcard searches ignore case. A file the suite creates keeps the
// spelling it is given.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The existing file or folder that `path` names, whatever the case of each
// of its parts; nullopt when there is none. An exact match wins.
std::optional<QString> findExisting(const QString& path);

// The path to use for a file the suite is about to write: the existing
// file's own spelling when one exists whatever the case, else `path`.
QString pathForWriting(const QString& path);

// Whether `name` matches `pattern` ('*' any run, '?' any one character),
// without regard to case. "*.*" also matches names without a dot.
bool wildcardMatch(const QString& name, const QString& pattern);

// Whether the text holds a wildcard character.
bool hasWildcard(const QString& text);

// The regular files in `folder` (found whatever its case) whose names match
// `pattern`, as full paths, sorted by name.
QStringList findMatching(const QString& folder, const QString& pattern);

} // namespace platform
