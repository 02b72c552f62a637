#pragma once
// The file steps of the front end, each answering the failure the reporter
// shows. Files are found whatever the case of their names; a file the
// front end creates gets the spelling it is given.

#include "qdecp/failure.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace qdecp::files {

// Whether something exists under that name, whatever its case (a folder
// in place of an awaited file counts, so that reading it fails loudly
// instead of waiting for ever).
bool exists(const QString& path);

// Whether a regular file exists under that name, whatever its case.
bool isFile(const QString& path);

// The file's size, 0 when it does not exist.
qint64 sizeOf(const QString& path);

// Deletes the file when it exists. `forced` also deletes a read-only file.
StepResult remove(const QString& path, bool forced);

// Creates the file (replacing any old one) holding `line` and CR LF.
StepResult writeLine(const QString& path, const QString& line);

// Creates the file (replacing any old one) holding each line with CR LF.
StepResult writeLines(const QString& path, const QStringList& lines);

// Renames a file; fails when the target exists.
StepResult rename(const QString& from, const QString& to);

// Copies a file over `to`, which appears complete or not at all: the copy
// counts only once the disk has synced it.
StepResult copyReplacing(const QString& from, const QString& to);

// Whether both names reach the same existing file (same device and inode,
// so also through a link or another spelling of the folder).
bool sameFile(const QString& a, const QString& b);

// Reads the file line by line (CR LF, CR or LF ends a line; a last line
// without its end counts), as Windows-1252 text. An over-long line is cut.
// The failure when the file cannot be opened or read.
StepResult readLines(const QString& path, const std::function<void(const QString&)>& onLine);

} // namespace qdecp::files
