/*
 * Maps marker names to files in one folder. existing looks a name up through
 * platform::findExisting and accepts only a regular file. exists, remove and rename all go through
 * it, so they act on the file whatever the case of its name, while pathFor gives the spelling for
 * a new file.
 */
#include "marker_folder.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace qddata {

QString MarkerFolder::pathFor(const QString& name) const
{
    return platform::joinPath(folder_, name);
}

QString MarkerFolder::existing(const QString& name) const
{
    const auto found = platform::findExisting(pathFor(name));
    // A directory that has a marker's name counts as absent.
    return found && QFileInfo(*found).isFile() ? *found : QString();
}

bool MarkerFolder::remove(const QString& name) const
{
    const QString found = existing(name);
    return !found.isEmpty() && QFile::remove(found);
}

std::optional<int> MarkerFolder::rename(const QString& from, const QString& to) const
{
    const QString source = existing(from);
    if (source.isEmpty()) return ENOENT;
    // rename(2) would silently replace an existing target, so a target in any case is refused with
    // EEXIST; every failure comes back as an errno value.
    if (exists(to)) return EEXIST;
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(pathFor(to)).constData()) != 0) return errno;
    return std::nullopt;
}

QString MarkerFolder::freeNameBeside(const QString& name, const QString& stamp) const
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName() + QLatin1Char('-') + stamp;
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = base + suffix;
    // With stamp "S", "ecsfile.txt" gives ecsfile-S.txt, then ecsfile-S-2.txt, ecsfile-S-3.txt,
    // until a name is free.
    for (int n = 2; exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

} // namespace qddata
