#pragma once
// The program folder: where the executables live and where the programs
// keep their settings and work files. Tests point it at a temporary folder.

#include <QString>

namespace platform {

class ProgramFolder {
public:
    // The folder of the running executable.
    static ProgramFolder ofRunningProgram();
    explicit ProgramFolder(QString path);

    // Without a final separator.
    const QString& path() const { return path_; }

    // path() joined with `name` by the platform separator.
    QString file(const QString& name) const;

    // The file or folder `name` in the program folder as it exists,
    // whatever the case of its name (ZELT.CFG for "Zelt.cfg"); `name` as
    // given when there is none.
    QString existing(const QString& name) const;

private:
    QString path_;
};

// Joins a folder and a name with exactly one separator between them.
QString joinPath(const QString& folder, const QString& name);

// The platform's path separator, where the old system used a backslash.
inline constexpr char kSeparator = '/';

} // namespace platform
