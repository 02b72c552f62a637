#include "cancel_watch.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QFile>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace common {
namespace {

constexpr qint64 kStampMoment = 100'000'000; // 0.1 s, in nanoseconds
// Within that moment the folder is listed again at most this often: a
// claim takes far less, and a listing per claim would cost more than the
// claim where the folder changes often (a database journal beside it).
constexpr qint64 kRelistEvery = 5'000'000; // 5 ms, in nanoseconds
constexpr char kMarkerName[] = "cancel.txt";

qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool sameIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

} // namespace

CancelWatch::CancelWatch(QString folder) : folder_(std::move(folder)), encodedFolder_(QFile::encodeName(folder_)) {}

// The folder is known to exist: one pass over its entries answers, with no
// walk of the path above it. The watch may ask this once per claim.
std::optional<QString> CancelWatch::listFolder() const
{
    DIR* dir = ::opendir(encodedFolder_.constData());
    if (!dir) return platform::findExisting(platform::joinPath(folder_, QString::fromLatin1(kMarkerName)));
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (sameIgnoringAsciiCase(entry->d_name, kMarkerName)) {
            found = platform::joinPath(folder_, QFile::decodeName(entry->d_name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::optional<QString> CancelWatch::marker()
{
    struct stat info {};
    if (::stat(encodedFolder_.constData(), &info) != 0)
        return platform::findExisting(platform::joinPath(folder_, QString::fromLatin1(kMarkerName)));
    const qint64 changed = nanoseconds(info.st_mtim);
    timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const qint64 now = nanoseconds(clock);
    const bool moved = changed != seenChange_;
    const bool movedLately = listedAt_ - changed < kStampMoment;
    if (moved || (movedLately && now - listedAt_ >= kRelistEvery)) {
        listedAt_ = now;
        seenChange_ = changed;
        found_ = listFolder();
    }
    return found_;
}

} // namespace common
