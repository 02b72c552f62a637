// The clearing of sent claims beside practice software that appends to the
// claim file the ways such programs do, while sends come and go: every
// claim written must go out exactly once (in a send, or in what the file
// still holds for the next one), whole. On this computer's disk, and on a
// FUSE share with the practice software writing behind it.

#include "claim_file_access.h"
#include "support/fuse_share.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace zeltwin;
using namespace claimfile_tests;


namespace {

enum class Opens { OnceHeld, PerClaim };
enum class Locks { None, Fcntl, Flock };

struct WriterCase {
    const char* what;
    Opens opens;
    Locks locks;
    int everyMicros;
    bool deleteMode;  // ClaimDelete "1": the file is deleted when only sent claims are left
};

QByteArray claim(int n)
{
    return QByteArray("CLAIM ") + QByteArray::number(n).rightJustified(7, '0') + " SMITH JOHN 010203 100.00\r\n";
}

void lockWhole(int fd, Locks locks, bool on)
{
    if (locks == Locks::Flock) {
        while (::flock(fd, on ? LOCK_EX : LOCK_UN) != 0 && errno == EINTR) {}
    } else if (locks == Locks::Fcntl) {
        struct flock whole {};
        whole.l_type = on ? F_WRLCK : F_UNLCK;
        whole.l_whence = SEEK_SET;
        while (::fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {}
    }
}

// Appends numbered claims until told to stop, each in one write.
class PracticeWriter {
public:
    PracticeWriter(const QString& path, const WriterCase& c) : path_(QFile::encodeName(path)), c_(c)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~PracticeWriter() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int written() const { return written_; }
    bool failed() const { return failed_; }

private:
    int openFile() const { return ::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644); }
    void run()
    {
        int fd = c_.opens == Opens::OnceHeld ? openFile() : -1;
        for (int n = 0; !stop_; ++n) {
            if (c_.opens == Opens::PerClaim) fd = openFile();
            if (fd < 0) {
                failed_ = true;
                return;
            }
            lockWhole(fd, c_.locks, true);
            const QByteArray bytes = claim(n);
            if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) failed_ = true;
            lockWhole(fd, c_.locks, false);
            if (c_.opens == Opens::PerClaim) ::close(fd);
            written_ = n + 1;
            std::this_thread::sleep_for(std::chrono::microseconds(c_.everyMicros));
        }
        if (fd >= 0 && c_.opens == Opens::OnceHeld) ::close(fd);
    }

    QByteArray path_;
    WriterCase c_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> written_{0};
    std::atomic<bool> failed_{false};
};

// One send as the program makes it: the file's unsent part (whole claims
// only, as a writer may be in the middle of one), confirmed, recorded,
// then cleared. Returns what went.
QByteArray sendOnce(const QString& path, const QString& recordPath, bool deleteMode,
                    std::map<Clearing::Outcome, int>& outcomes, QString& deferredWhy)
{
    const qint64 offset = unsentOffset(path, recordPath);
    QByteArray sent = readFrom(path, offset);
    const qsizetype end = sent.lastIndexOf("\r\n");
    sent.truncate(end < 0 ? 0 : end + 2);
    if (sent.isEmpty()) return {};
    if (const auto error = recordBatch(recordPath, path, deleteMode, offset,
                                       {sent.size(), QCryptographicHash::hash(sent, QCryptographicHash::Sha256)})) {
        ADD_FAILURE() << qPrintable(platform::describe(*error));
        return {};
    }
    ClearingOptions options;
    options.leaseWaitMs = 1;
    const Clearing c = finishClearing(recordPath, options);
    ++outcomes[c.outcome];
    if (c.outcome == Clearing::Outcome::Deferred) deferredWhy = c.why;
    EXPECT_NE(c.outcome, Clearing::Outcome::Failed) << qPrintable(c.why);
    EXPECT_NE(c.outcome, Clearing::Outcome::Dropped) << qPrintable(c.why);
    return sent;
}

struct Tally {
    int once = 0, lost = 0, twice = 0, torn = 0;
};

// Every claim 0..written-1 once, in order of appearance by number.
Tally tally(const QByteArray& everything, int written)
{
    Tally t;
    std::vector<int> seen(size_t(written), 0);
    for (const QByteArray& line : everything.split('\n')) {
        if (line.isEmpty()) continue;
        bool ok = false;
        const int n = line.mid(6, 7).toInt(&ok);
        if (!ok || n < 0 || n >= written || line + '\n' != claim(n)) {
            ++t.torn;
            continue;
        }
        ++seen[size_t(n)];
    }
    for (int count : seen) {
        if (count == 1) ++t.once;
        if (count == 0) ++t.lost;
        if (count > 1) ++t.twice;
    }
    return t;
}

// 600 sends that carry claims: a loss in 1 of 200 sends would be missed
// only with a chance of (199/200)^600, under 5 %.
constexpr int kSends = 600;

// Where a case runs: the file as the practice software writes it and as
// ZeltWin sees it (the same path on this computer's disk, the two sides of
// a share), and whether the clearing may change the file there.
struct Place {
    QString writerPath, path, recordPath;
    bool cleared = true;
};

// One case: the writer appends while sends come and go; then the writer
// lets go and what was left for later is cleared. Returns its figures.
std::string runWriterCase(const WriterCase& c, const Place& place, unsigned seed)
{
    SCOPED_TRACE(c.what);
    const QString& path = place.path;
    const QString& recordPath = place.recordPath;
    QFile(place.writerPath).open(QIODevice::WriteOnly);
    std::mt19937 random(seed);
    std::map<Clearing::Outcome, int> outcomes;
    QString deferredWhy;
    QByteArray sent;
    PracticeWriter writer(place.writerPath, c);
    // Sends that find no new claim do not count.
    const int pauseMicros = qMax(1500, c.everyMicros * 3 / 2);
    for (int send = 0; send < kSends;) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % pauseMicros));
        const QByteArray went = sendOnce(path, recordPath, c.deleteMode, outcomes, deferredWhy);
        sent += went;
        if (!went.isEmpty()) ++send;
    }
    writer.stop();
    EXPECT_FALSE(writer.failed());
    const Clearing last = finishClearing(recordPath);
    if (place.cleared) {
        EXPECT_TRUE(last.outcome == Clearing::Outcome::Cleared || last.outcome == Clearing::Outcome::Deleted
                    || last.outcome == Clearing::Outcome::NothingRecorded)
            << qPrintable(last.why);
        EXPECT_FALSE(QFile::exists(recordPath));
    } else {
        EXPECT_EQ(last.outcome, Clearing::Outcome::Deferred) << "never changed on the strength of a lease";
        EXPECT_EQ(outcomes[Clearing::Outcome::Cleared] + outcomes[Clearing::Outcome::Deleted], 0);
        EXPECT_TRUE(deferredWhy.contains("FUSE share")) << qPrintable(deferredWhy);
    }
    const Tally t = tally(sent + readFrom(path, unsentOffset(path, recordPath)), writer.written());
    EXPECT_EQ(t.lost, 0);
    EXPECT_EQ(t.twice, 0);
    EXPECT_EQ(t.torn, 0);
    std::ostringstream figures;
    figures << "[ writers ] " << c.what << ": " << writer.written() << " claims written, " << kSends << " sends; cleared "
            << outcomes[Clearing::Outcome::Cleared] << ", deleted " << outcomes[Clearing::Outcome::Deleted]
            << ", left for later " << outcomes[Clearing::Outcome::Deferred] << "; sent once " << t.once << ", lost "
            << t.lost << ", twice " << t.twice << ", torn " << t.torn;
    return figures.str();
}

} // namespace

// The cases run side by side, each on a file of its own.
TEST(SentPart, WritersBesideTheClearingLoseRepeatAndTearNothing)
{
    const WriterCase cases[] = {
        {"O_APPEND held open, a claim every 0.2 ms", Opens::OnceHeld, Locks::None, 200, false},
        {"O_APPEND held open, every 1 ms", Opens::OnceHeld, Locks::None, 1000, false},
        {"O_APPEND held open, every 10 ms", Opens::OnceHeld, Locks::None, 10000, false},
        {"held open in delete mode, every 1 ms", Opens::OnceHeld, Locks::None, 1000, true},
        {"held open, fcntl lock per claim", Opens::OnceHeld, Locks::Fcntl, 1000, false},
        {"held open, flock per claim", Opens::OnceHeld, Locks::Flock, 1000, false},
        {"open, append, close per claim, every 0.2 ms", Opens::PerClaim, Locks::None, 200, false},
        {"open, append, close per claim, every 1 ms, delete mode", Opens::PerClaim, Locks::None, 1000, true},
        {"open, append, close per claim, every 10 ms", Opens::PerClaim, Locks::None, 10000, false},
        {"open, fcntl lock, append, close, every 1 ms", Opens::PerClaim, Locks::Fcntl, 1000, false},
        {"open, flock, append, close, every 1 ms, delete mode", Opens::PerClaim, Locks::Flock, 1000, true},
    };
    // A RAM disk where one can be mounted keeps the run short; the program's
    // own file system serves as well.
    testing_support::SmallDisk disk(64 * 1024 * 1024);
    testing_support::TempFolder folder;
    const QString base = disk.mounted() ? disk.path() : folder.path();
    std::cout << "[ writers ] on " << (disk.mounted() ? "a RAM disk" : "the test folder's disk") << std::endl;
    std::vector<std::string> figures(std::size(cases));
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        runs.emplace_back([&, i] {
            const QString path = base + QStringLiteral("/claims%1.txt").arg(i);
            figures[i] = runWriterCase(cases[i], {path, path, base + QStringLiteral("/Backup/ClaimsSent%1.rec").arg(i)},
                                       unsigned(26 + i));
        });
    }
    for (std::thread& run : runs) run.join();
    for (const std::string& line : figures) std::cout << line << std::endl;
}

// A claim file on a share, the practice software writing behind it (on the
// other computer): the system grants a lease that keeps that writer out of
// nothing, so the file is never changed; the sent part is skipped instead.
TEST(SentPart, OnAFuseShareTheWriterBehindItLosesNothing)
{
    testing_support::FuseShare share;
    SKIP_WITHOUT_FUSE_SHARE(share);
    testing_support::TempFolder folder;
    const WriterCase cases[] = {
        {"FUSE: open, append, close per claim, every 1 ms", Opens::PerClaim, Locks::None, 1000, false},
        {"FUSE: O_APPEND held open, every 1 ms", Opens::OnceHeld, Locks::None, 1000, false},
        {"FUSE: open, fcntl lock, append, close, every 1 ms, delete mode", Opens::PerClaim, Locks::Fcntl, 1000, true},
    };
    std::vector<std::string> figures(std::size(cases));
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        runs.emplace_back([&, i] {
            const QString name = QStringLiteral("claims%1.txt").arg(i);
            figures[i] = runWriterCase(cases[i],
                                       {share.backing(name), share.shared(name),
                                        folder.file(QStringLiteral("Backup/ClaimsSent%1.rec").arg(i)), false},
                                       unsigned(46 + i));
        });
    }
    for (std::thread& run : runs) run.join();
    for (const std::string& line : figures) std::cout << line << std::endl;
}
