/*
 * Carries out the front end's file steps and turns each Qt or system error into a Failure the
 * reporter can show. A StepResult of nullopt means the step succeeded. Existing names are always
 * looked up through platform::findExisting. New files go through platform::pathForWriting and are
 * written whole by the platform layer. readLines streams a file in fixed chunks and hands each
 * decoded line to the caller's callback.
 */
#include "file_steps.h"

#include "platform/ansi_text.h"
#include "platform/file_resolver.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace qdecp::files {
namespace {

// Longest line kept from a file the extractor wrote; the rest is cut.
constexpr qsizetype kMaxLineBytes = 64 * 1024;
// This is the read size per pass in readLines. A line may straddle two chunks, and the line state
// kept between chunks joins its parts.
constexpr qint64 kChunkBytes = 64 * 1024;

// The test is on the folder that would hold `path`, not on `path` itself. For example,
// /w/a/out.txt checks whether /w/a is a folder.
bool folderExists(const QString& path) { return QFileInfo(QFileInfo(path).absolutePath()).isDir(); }

// Why a file could not be created or opened for writing.
Failure writeFailure(const QString& path)
{
    // If the parent folder is missing, the path itself is wrong (Path not found). Otherwise the
    // folder is there but the file could not be made (Path/File access error).
    return folderExists(path) ? failures::pathFileAccessError() : failures::pathNotFound();
}

// Why an existing file could not be opened for reading.
Failure readFailure(const QFileDevice& file)
{
    return file.error() == QFileDevice::PermissionsError ? failures::permissionDenied()
                                                         : failures::pathFileAccessError();
}

// Why a file could not be written whole to `path`.
Failure writeFailure(const QString& path, const platform::FileError& error)
{
    // A full disk and an exhausted quota both read as Disk full. Any other write error falls back
    // to the folder test above.
    if (error.code == ENOSPC || error.code == EDQUOT) return failures::diskFull();
    return writeFailure(path);
}

StepResult writeBytes(const QString& path, const QByteArray& bytes)
{
    if (const auto error = platform::writeWholeFile(platform::pathForWriting(path), bytes))
        return writeFailure(path, *error);
    return std::nullopt;
}

} // namespace

bool exists(const QString& path) { return platform::findExisting(path).has_value(); }

bool isFile(const QString& path)
{
    const auto found = platform::findExisting(path);
    return found && QFileInfo(*found).isFile();
}

qint64 sizeOf(const QString& path)
{
    const auto found = platform::findExisting(path);
    // A missing name, a folder and an empty file all give 0.
    return found && QFileInfo(*found).isFile() ? QFileInfo(*found).size() : 0;
}

StepResult remove(const QString& path, bool forced)
{
    const auto found = platform::findExisting(path);
    if (!found) return std::nullopt;
    const QFileInfo info(*found);
    // A folder under that name is not removed.
    if (!info.isFile()) return failures::pathFileAccessError();
    if (!info.isWritable()) {
        if (!forced) return failures::permissionDenied();
        // A forced delete first adds owner write permission. The result of setPermissions is not
        // checked, so QFile::remove alone decides whether the step fails.
        QFile::setPermissions(*found, info.permissions() | QFileDevice::WriteOwner);
    }
    if (!QFile::remove(*found)) return failures::permissionDenied();
    return std::nullopt;
}

StepResult writeLine(const QString& path, const QString& line) { return writeLines(path, {line}); }

StepResult writeLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    // Each line is converted to ANSI and ends with CR LF. An empty list hands zero bytes to
    // writeWholeFile.
    for (const QString& line : lines) bytes += platform::toAnsi(line) + "\r\n";
    return writeBytes(path, bytes);
}

StepResult rename(const QString& from, const QString& to)
{
    const auto source = platform::findExisting(from);
    if (!source) return failures::fileNotFound();
    // The target is also found whatever its case, so a name that differs from an existing one only
    // in case blocks the rename.
    if (platform::findExisting(to)) return failures::fileAlreadyExists();
    if (!QFile::rename(*source, platform::pathForWriting(to))) return writeFailure(to);
    return std::nullopt;
}

StepResult copyReplacing(const QString& from, const QString& to)
{
    const auto source = platform::findExisting(from);
    if (!source) return failures::fileNotFound();
    if (!QFileInfo(*source).isFile()) return failures::pathFileAccessError();
    if (const auto error = platform::copyWholeFile(*source, platform::pathForWriting(to))) {
        // The error carries the path it happened on. An error on the source counts as a read
        // problem, and any other error is put down to the target.
        if (error->path == *source)
            return error->code == EACCES ? failures::permissionDenied() : failures::pathFileAccessError();
        return writeFailure(to, *error);
    }
    return std::nullopt;
}

bool sameFile(const QString& a, const QString& b)
{
    const auto first = platform::findExisting(a);
    const auto second = platform::findExisting(b);
    if (!first || !second) return false;
    struct stat one {};
    struct stat two {};
    // Both names are resolved first, so different spellings compare by the files found. A failed
    // stat gives false rather than a failure.
    if (::stat(QFile::encodeName(*first).constData(), &one) != 0) return false;
    if (::stat(QFile::encodeName(*second).constData(), &two) != 0) return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

StepResult readLines(const QString& path, const std::function<void(const QString&)>& onLine)
{
    const auto found = platform::findExisting(path);
    if (!found) return failures::fileNotFound();
    QFile file(*found);
    // A folder under that name fails here instead of being opened and read.
    if (!QFileInfo(*found).isFile()) return failures::pathFileAccessError();
    if (!file.open(QIODevice::ReadOnly)) return readFailure(file);

    QByteArray line;
    bool pending = false;     // bytes of an unfinished line were seen
    bool afterCr = false;     // the last byte ended a line with CR
    const auto finishLine = [&] {
        onLine(platform::fromAnsi(line));
        line.clear();
        pending = false;
    };
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunkBytes);
        // An empty read before atEnd can only mean an error or the end. Only a reported error
        // becomes a failure.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) return failures::pathFileAccessError();
            break;
        }
        for (const char c : chunk) {
            // The LF of a CR LF pair was already handled by its CR, so it is skipped instead of
            // giving an empty line. afterCr survives across chunks, so a pair split between two
            // reads also works. For example, "a\r\nb" gives "a" and "b", while "a\n\nb" gives "a",
            // "" and "b".
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                finishLine();
                continue;
            }
            pending = true;
            // Bytes past kMaxLineBytes are dropped but still mark the line pending, so an
            // over-long line comes out cut to its first 65536 bytes.
            if (line.size() < kMaxLineBytes) line.append(c);
        }
    }
    // A last line with no CR or LF is still delivered. A file that ends with its line break adds
    // no empty line.
    if (pending) finishLine();
    return std::nullopt;
}

} // namespace qdecp::files
