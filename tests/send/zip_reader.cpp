/*
 * Reads a zip with libzip into a map from entry name to contents. The archive is opened read-only;
 * any entry that cannot be stat'ed or opened is skipped, and an archive that cannot be opened
 * gives an empty map.
 */
#include "zip_reader.h"

#include <QFile>
#include <zip.h>

namespace send_test {

std::map<QString, QByteArray> readZip(const QString& path)
{
    std::map<QString, QByteArray> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0) continue;
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) continue;
        // The buffer is sized from the stat'ed uncompressed size, so zip_fread fills it in one
        // call.
        QByteArray data(qsizetype(st.size), '\0');
        zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        // Names are decoded as UTF-8; if two entries share a name, the later one's contents are
        // kept.
        entries[QString::fromUtf8(st.name)] = data;
    }
    zip_close(archive);
    return entries;
}

} // namespace send_test
