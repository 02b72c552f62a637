#include "cancel_watch.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace common {
namespace {

constexpr qint64 kStampMoment = 100'000'000; // 0.1 s, in nanoseconds

qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

} // namespace

CancelWatch::CancelWatch(QString folder) : folder_(std::move(folder)) {}

std::optional<QString> CancelWatch::marker()
{
    const QString path = platform::joinPath(folder_, QStringLiteral("cancel.txt"));
    struct stat info {};
    if (::stat(QFile::encodeName(folder_).constData(), &info) != 0) return platform::findExisting(path);
    const qint64 changed = nanoseconds(info.st_mtim);
    if (changed != seenChange_ || listedAt_ - changed < kStampMoment) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        listedAt_ = nanoseconds(now);
        seenChange_ = changed;
        found_ = platform::findExisting(path);
    }
    return found_;
}

} // namespace common
