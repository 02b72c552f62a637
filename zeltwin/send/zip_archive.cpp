#include "zip_archive.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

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

} // namespace

ZipResult addAndMove(const QString& archivePath, const QStringList& sources)
{
    ZipResult result;
    // An empty file at the archive's place (an emptied earlier archive)
    // is started afresh; any other file there must be a zip archive.
    const QFileInfo existing(archivePath);
    int flags = ZIP_CREATE;
    if (existing.exists() && existing.size() == 0) flags |= ZIP_TRUNCATE;

    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), flags, &code);
    if (!archive) {
        result.error = QStringLiteral("%1: %2").arg(archivePath, zipErrorText(code));
        return result;
    }
    for (const QString& source : sources) {
        if (!addOne(archive, source, result.error)) {
            zip_discard(archive);
            return result;
        }
    }
    if (zip_close(archive) < 0) {
        result.error = QStringLiteral("%1: %2").arg(archivePath, QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return result;
    }
    for (const QString& source : sources) QFile::remove(source);
    result.ok = true;
    return result;
}

} // namespace zeltwin
