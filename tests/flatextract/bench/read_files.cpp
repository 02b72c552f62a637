// The flatextract benchmark's anchor: reads each file named on the command
// line once, from start to end, in 64 KB blocks. Given `--write FILE BYTES`
// pairs first, it then writes each such file with that many bytes in 64 KB
// blocks, fdatasyncs each one and fsyncs the folder of the last: the syncs a
// claims request makes durable its answer with, on files of the same size.
// It links the same libraries as the extractor, so both pay the same cost
// to start.
//
//   flatextract_bench_reader [--write FILE BYTES]... FILE...

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

char block[64 * 1024];

bool writeSynced(const char* path, long long bytes)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (long long left = bytes; ok && left > 0;) {
        const ssize_t n = ::write(fd, block, size_t(std::min<long long>(left, sizeof block)));
        ok = n > 0;
        left -= n;
    }
    ok = ok && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool syncFolderOf(const char* path)
{
    const QByteArray folder = QFile::encodeName(QFile::decodeName(path).section(QLatin1Char('/'), 0, -2));
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    struct Written {
        const char* path;
        long long bytes;
    };
    std::vector<Written> writes;
    int i = 1;
    for (; i + 2 < argc && std::strcmp(argv[i], "--write") == 0; i += 3) writes.push_back({argv[i + 1], atoll(argv[i + 2])});
    for (; i < argc; ++i) {
        QFile file(QFile::decodeName(argv[i]));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return 1;
        while (file.read(block, sizeof block) > 0) {}
    }
    std::memset(block, 'x', sizeof block);
    for (const Written& w : writes)
        if (!writeSynced(w.path, w.bytes)) return 1;
    if (!writes.empty() && !syncFolderOf(writes.back().path)) return 1;
    return 0;
}
