#include "zip_archive.h"
#include "platform/system_error.h"

#include <QFile>
#include <QFileInfo>

#include "platform/whole_file.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace zeltwin {

namespace {

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

bool addOne(zip_t* archive, const QString& source, QString& error)
{
    const QByteArray path = QFile::encodeName(source);
    zip_source_t* data = zip_source_file(archive, path.constData(), 0, -1);
    if (!data) {
        error = QStringLiteral("%1: %2").arg(source, QString::fromLocal8Bit(zip_strerror(archive)));
        return false;
    }
    const QByteArray entry = QFileInfo(source).fileName().toUtf8();
    if (zip_file_add(archive, entry.constData(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(data);
        error = QStringLiteral("%1: %2").arg(source, QString::fromLocal8Bit(zip_strerror(archive)));
        return false;
    }
    return true;
}

// The archive being written: a name of its own beside the archive, which
// starts as a second link to the earlier archive (so that the archiver
// reads it there and replaces only that link), and is synced and renamed
// over the archive when complete.
class ArchiveUnderWay {
public:
    explicit ArchiveUnderWay(const QString& archivePath)
        : archive_(archivePath), path_(archivePath + QStringLiteral(".~adding"))
    {
    }
    ~ArchiveUnderWay()
    {
        if (!placed_) QFile::remove(path_);
    }

    const QString& path() const { return path_; }

    // The error number when the earlier archive cannot be taken up.
    std::optional<int> start() const
    {
        const QByteArray from = QFile::encodeName(archive_), to = QFile::encodeName(path_);
        ::unlink(to.constData()); // left by a send that was cut short
        if (::link(from.constData(), to.constData()) == 0 || errno == ENOENT) return std::nullopt;
        // A file system without links: a copy of the earlier archive.
        if (const auto error = platform::copyWholeFile(archive_, path_)) return error->code;
        return std::nullopt;
    }

    // Syncs the archive written and renames it over the earlier one.
    platform::FileResult putInPlace()
    {
        const QByteArray written = QFile::encodeName(path_);
        const int fd = ::open(written.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return platform::FileError{errno, path_, platform::systemErrorText(errno)};
        const int synced = ::fdatasync(fd) == 0 ? 0 : errno;
        const int closed = ::close(fd) == 0 ? 0 : errno;
        if (const int code = synced ? synced : closed)
            return platform::FileError{code, path_, platform::systemErrorText(code)};
        if (::rename(written.constData(), QFile::encodeName(archive_).constData()) != 0)
            return platform::FileError{errno, archive_, platform::systemErrorText(errno)};
        placed_ = true;
        return platform::syncFolderOf(archive_);
    }

private:
    QString archive_;
    QString path_;
    bool placed_ = false;
};

} // namespace

ZipResult addAndMove(const QString& archivePath, const QStringList& sources)
{
    ZipResult result;
    const auto failed = [&result](const QString& what, const QString& why) {
        result.error = QStringLiteral("%1: %2").arg(what, why);
        return result;
    };
    // The archive is written under a name of its own and put in place only
    // once it is on the disk: the earlier archive may hold the only copy of
    // files an earlier send moved into it.
    ArchiveUnderWay underWay(archivePath);
    if (const auto code = underWay.start()) return failed(archivePath, platform::systemErrorText(*code));

    // An empty file at the archive's place (an emptied earlier archive)
    // is started afresh; any other file there must be a zip archive.
    const QFileInfo existing(archivePath);
    int flags = ZIP_CREATE;
    if (existing.exists() && existing.size() == 0) flags |= ZIP_TRUNCATE;

    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(underWay.path()).constData(), flags, &code);
    if (!archive) return failed(archivePath, zipErrorText(code));
    for (const QString& source : sources) {
        if (!addOne(archive, source, result.error)) {
            zip_discard(archive);
            return result;
        }
    }
    if (zip_close(archive) < 0) {
        failed(archivePath, QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return result;
    }
    if (const auto error = underWay.putInPlace()) return failed(error->path, error->text);
    for (const QString& source : sources) QFile::remove(source);
    result.ok = true;
    return result;
}

} // namespace zeltwin
