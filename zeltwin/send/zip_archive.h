#pragma once
// Adding files to a zip archive and removing them once they are safely in
// it: the archiver's "-add -move -nozipextension" done in-process. Entries
// carry the bare file names; the archive is written under exactly the path
// given (no ".zip" added); an entry of the same name is replaced; a source
// file is removed only after the archive has been written completely.

#include <QString>
#include <QStringList>

namespace zeltwin {

struct ZipResult {
    bool ok = false;
    QString error; // what failed, for the log of a failed send
};

ZipResult addAndMove(const QString& archivePath, const QStringList& sources);

} // namespace zeltwin
