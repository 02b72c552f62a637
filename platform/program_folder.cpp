/*
 * Builds paths inside a program folder. The constructor drops trailing separators but keeps a lone
 * "/". file joins a name on with joinPath, and existing hands that joined path to pathForWriting.
 */
#include "program_folder.h"

#include "file_resolver.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

ProgramFolder ProgramFolder::ofRunningProgram()
{
    return ProgramFolder(QCoreApplication::applicationDirPath());
}

ProgramFolder::ProgramFolder(QString path) : path_(std::move(path))
{
    while (path_.size() > 1 && path_.endsWith(QLatin1Char(kSeparator))) path_.chop(1);
}

QString ProgramFolder::file(const QString& name) const { return joinPath(path_, name); }

QString ProgramFolder::existing(const QString& name) const { return pathForWriting(file(name)); }

QString joinPath(const QString& folder, const QString& name)
{
    // An empty folder leaves the name untouched; otherwise "data/" with "/a.cfg" gives
    // "data/a.cfg", never a doubled separator.
    if (folder.isEmpty()) return name;
    QString n = name;
    while (n.startsWith(QLatin1Char(kSeparator))) n.remove(0, 1);
    if (folder.endsWith(QLatin1Char(kSeparator))) return folder + n;
    return folder + QLatin1Char(kSeparator) + n;
}

} // namespace platform
