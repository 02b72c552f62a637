// Benchmark of the batch preparation (a program, not a test): what a large
// claim file adds to the unattended run, from the start of ZeltWin to its
// call of the browser, beside what it adds to the plain way of doing the
// same file work, two copies of the file each synced to the disk (`cp`,
// then `sync --data` on the copy, each a process of its own).
//
//   batch_benchmark [kilobytes=10240] [rounds=7] [waiting kilobytes=20480]
//
// The environment variable ZELTWIN names another ZeltWin program to time
// (an earlier build, say).
//
// The unattended run is the built ZeltWin, started with no argument in a
// program folder of its own with a claim file of the given size ("OTHER":
// sent as it is, no listing printed), its backup copy and the listing's
// report copy being the work the size changes. The browser is a small
// program that notes when it was started and reads the page it is given, so
// that ZeltWin then ends. Each round times a run with a 10 KB claim file and
// one with the large file, in turn (the order changing every round), and the
// anchor with both sizes likewise; what the size adds is the difference in
// each round. Prints the medians (and the spread of the middle half of the
// rounds: the run takes a second, and its start varies by more than a small
// file adds), their ratio, and the largest memory the
// program used with either size.
//
// Then what a part already sent and waiting to be cleared adds to a send:
// the same run with a 10 KB batch behind a recorded sent part of the
// waiting size, against one behind a 10 KB sent part. The claim file is
// held open by the benchmark meanwhile, as practice software does that
// keeps it open, so the sent part stays waiting in every round.

#include "bench_median.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/shell/default_settings.h"
#include "zeltwin/shell/service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 kSmallKilobytes = 10;
constexpr int kRunSeconds = 120;

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "batch_benchmark: %s\n", qPrintable(why));
    std::exit(1);
}

qint64 monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Claims as a practice's print-image claim file holds them: pages of text
// rows with CR LF, about `kilobytes` in all.
QByteArray claimFile(qint64 kilobytes)
{
    QByteArray out;
    out.reserve(kilobytes * 1024 + 8192);
    for (int claim = 0; out.size() < kilobytes * 1024; ++claim) {
        const QByteArray n = QByteArray::number(claim);
        for (int row = 0; row < 63; ++row) {
            if (row % 9 == 0) out += "    PATIENT " + n + ", ANN        ACME DENTAL PLAN      08/13/2026   D0120  " + n + ".00";
            else if (row % 9 == 4) out += "    123 MAIN STREET            SPRINGFIELD  IL 62701      GROUP 4471-" + n;
            out += "\r\n";
        }
    }
    return out;
}

// What a process ended with.
struct Ended {
    qint64 atNs = 0;
    long maxRssKb = 0;
    bool ok = false;
};

// Starts `argv` with `env` and waits (at most kRunSeconds) for its end.
Ended run(const std::vector<QByteArray>& args, const std::vector<QByteArray>& env)
{
    std::vector<char*> argv, envp;
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    for (const QByteArray& e : env) envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) fail(QStringLiteral("%1 could not be started").arg(QString::fromLocal8Bit(args[0])));
    const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        pollfd ended{pidFd, POLLIN, 0};
        if (::poll(&ended, 1, kRunSeconds * 1000) == 0) ::kill(pid, SIGKILL);
        ::close(pidFd);
    }
    Ended result;
    int status = 0;
    rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    result.atNs = monotonicNs();
    result.maxRssKb = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// A program folder with ZeltWin, its settings and a claim file.
class ProgramFolder {
public:
    // With `waitingKilobytes`, the claim file begins with that much
    // recorded as sent and waiting to be cleared, followed by the batch.
    ProgramFolder(const QString& path, qint64 kilobytes, qint64 waitingKilobytes = 0) : path_(path)
    {
        QDir().mkpath(path_);
        const QByteArray program = QFile::encodeName(file(QStringLiteral("ZeltWin")));
        // A link of its own, not a symbolic one: the program folder is the
        // folder the program was started from.
        const QByteArray built = qEnvironmentVariableIsSet("ZELTWIN") ? qgetenv("ZELTWIN") : QByteArray(ZELTWIN_PROGRAM);
        if (::link(built.constData(), program.constData()) != 0 &&
            !QFile::copy(QFile::decodeName(built), QFile::decodeName(program)))
            fail(QStringLiteral("cannot put ZeltWin into %1").arg(path_));
        QFile claims(file(QStringLiteral("ECSFILE.TXT")));
        // On the disk before any run, as a practice's claim file is: no
        // write-back of it falls into a timed run.
        const QByteArray waiting = waitingKilobytes > 0 ? claimFile(waitingKilobytes) : QByteArray();
        const QByteArray batch = claimFile(kilobytes);
        if (!claims.open(QIODevice::WriteOnly) || claims.write(waiting + batch) < 0 || !claims.flush() ||
            ::fsync(claims.handle()) != 0)
            fail(QStringLiteral("cannot write the claim file"));
        claimBytes_ = batch.size();
        writeSettings(!waiting.isEmpty());
        if (!waiting.isEmpty()) recordAsSent(waiting);
    }

    ~ProgramFolder()
    {
        if (heldOpen_ >= 0) ::close(heldOpen_);
    }

    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // The size of the batch the run sends (its backup's size).
    qint64 claimBytes() const { return claimBytes_; }

private:
    // The waiting part as a confirmed batch left in the file: another
    // program keeps the file open, so it cannot be cleared.
    void recordAsSent(const QByteArray& waiting)
    {
        const QString claims = file(QStringLiteral("ECSFILE.TXT"));
        if (zeltwin::recordBatch(zeltwin::sentRecordPath(file(QStringLiteral("Backup")), false), claims, false, 0,
                                 {waiting.size(), QCryptographicHash::hash(waiting, QCryptographicHash::Sha256)}))
            fail(QStringLiteral("cannot record the waiting part"));
        heldOpen_ = ::open(QFile::encodeName(claims).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (heldOpen_ < 0) fail(QStringLiteral("cannot hold the claim file open"));
    }

    void writeSettings(bool emptyWhenSent) const
    {
        CService s(path_);
        zeltwin::DoDefault(s, file(QStringLiteral("Reports")), {path_, QString(), QString()});
        s.setName(QStringLiteral("Zelt Dental"));
        s.setAccount(QStringLiteral("ABC"));
        s.setUploadPath(file(QStringLiteral("ECSFILE.TXT")));
        s.setRepFormat(QStringLiteral("OTHER"));
        s.setRepMethod(QStringLiteral("LIST"));
        s.setClaimDelete(QStringLiteral("0"));
        // A sent part is recorded only where the settings clear it.
        if (emptyWhenSent) s.setZeroByte(QStringLiteral("1"));
        s.setLoginName(QStringLiteral("office"));
        s.setPassword(QStringLiteral("secret"));
        s.setBrowser(QStringLiteral(BROWSER_PROGRAM));
        s.setWebSite(QStringLiteral("web.example"));
        s.setTrackMsg(QStringLiteral("1"));
        s.setFileName(file(QStringLiteral("Zelt.cfg")));
        if (!s.Save()) fail(QStringLiteral("cannot write the settings"));
    }

    QString path_;
    qint64 claimBytes_ = 0;
    int heldOpen_ = -1;
};

class Bench {
public:
    Bench(const QString& root) : root_(root), small_(root + "/small", kSmallKilobytes), home_(root + "/home")
    {
        for (const char* sub : {"config", "data", "runtime"}) QDir().mkpath(home_ + '/' + sub);
        ::chmod(QFile::encodeName(home_ + "/runtime").constData(), 0700);
    }

    // The unattended run in `folder`: milliseconds to the browser's call.
    double ours(const ProgramFolder& folder, long& maxRssKb) const
    {
        const QString stamp = root_ + "/browser-started";
        QFile::remove(stamp);
        // Each send replaces the backup of the one before.
        const QByteArray backup = QFile::encodeName(folder.file(QStringLiteral("Backup/Claims.BAK")));
        struct stat before {};
        ::stat(backup.constData(), &before);
        const std::vector<QByteArray> env = {
            "QT_QPA_PLATFORM=offscreen",
            "HOME=" + QFile::encodeName(home_),
            "XDG_CONFIG_HOME=" + QFile::encodeName(home_ + "/config"),
            "XDG_DATA_HOME=" + QFile::encodeName(home_ + "/data"),
            "XDG_RUNTIME_DIR=" + QFile::encodeName(home_ + "/runtime"),
            "PATH=/usr/bin:/bin",
            "ZELT_BENCH_STAMP=" + QFile::encodeName(stamp),
        };
        const qint64 start = monotonicNs();
        const Ended ended = run({QFile::encodeName(folder.file(QStringLiteral("ZeltWin")))}, env);
        QFile started(stamp);
        if (!ended.ok || !started.open(QIODevice::ReadOnly))
            fail(QStringLiteral("the unattended run in %1 did not reach the browser").arg(folder.file(QString())));
        struct stat after {};
        if (::stat(backup.constData(), &after) != 0 || after.st_ino == before.st_ino || after.st_size != folder.claimBytes())
            fail(QStringLiteral("the unattended run made no backup of the claim file"));
        maxRssKb = std::max(maxRssKb, ended.maxRssKb);
        return (started.readAll().trimmed().toLongLong() - start) / 1e6;
    }

    // Two copies of the claim file, each synced, by the plain programs.
    double anchor(const ProgramFolder& folder) const
    {
        const QByteArray source = QFile::encodeName(folder.file(QStringLiteral("ECSFILE.TXT")));
        const qint64 start = monotonicNs();
        qint64 end = start;
        for (const char* copy : {"/copy-1", "/copy-2"}) {
            const QByteArray target = QFile::encodeName(root_) + copy;
            for (const std::vector<QByteArray>& step :
                 {std::vector<QByteArray>{"/bin/cp", source, target}, std::vector<QByteArray>{"/bin/sync", "--data", target}}) {
                const Ended ended = run(step, {"PATH=/usr/bin:/bin"});
                if (!ended.ok) fail(QStringLiteral("%1 failed").arg(QString::fromLocal8Bit(step[0])));
                end = ended.atNs;
            }
        }
        return (end - start) / 1e6;
    }

    const ProgramFolder& small() const { return small_; }

private:
    QString root_;
    ProgramFolder small_;
    QString home_;
};

// The times of one kind of run with the small and the large claim file,
// round by round.
struct Times {
    std::vector<double> small, differences;
    double fastestSmall = 1e300, fastestLarge = 1e300;

    void add(double smallMs, double largeMs)
    {
        small.push_back(smallMs);
        differences.push_back(largeMs - smallMs);
        fastestSmall = std::min(fastestSmall, smallMs);
        fastestLarge = std::min(fastestLarge, largeMs);
    }
    double added() const { return median(differences); }
    void print(const char* what) const
    {
        std::printf("  %s: %.1f ms with %lld KB; the larger file adds %.1f ms (middle half of the rounds %.1f to %.1f;"
                    " between the fastest runs %.1f)\n",
                    what, median(small), kSmallKilobytes, added(), quantile(differences, 0.25),
                    quantile(differences, 0.75),
                    fastestLarge - fastestSmall);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 kilobytes = argc > 1 ? std::max(1LL, atoll(argv[1])) : 10240;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/batch_benchmark-XXXXXX"));
    if (!root.isValid()) fail(QStringLiteral("no temporary folder"));
    const Bench bench(root.path());
    const ProgramFolder large(root.path() + "/large", kilobytes);
    const qint64 waitingKilobytes = argc > 3 ? std::max(1LL, atoll(argv[3])) : 20480;
    const ProgramFolder smallWaiting(root.path() + "/small-waiting", kSmallKilobytes, kSmallKilobytes);
    const ProgramFolder largeWaiting(root.path() + "/large-waiting", kSmallKilobytes, waitingKilobytes);

    long smallRss = 0, largeRss = 0, unused = 0;
    bench.ours(bench.small(), unused); // the program and its libraries read once before timing
    Times ours, anchor, waiting;
    long waitingRss = 0;
    for (int round = 0; round < rounds; ++round) {
        // Which size goes first changes every round.
        const bool largeFirst = round % 2 == 1;
        double l = 0, s = 0;
        if (largeFirst) l = bench.ours(large, largeRss);
        s = bench.ours(bench.small(), smallRss);
        if (!largeFirst) l = bench.ours(large, largeRss);
        ours.add(s, l);
        if (largeFirst) l = bench.anchor(large);
        s = bench.anchor(bench.small());
        if (!largeFirst) l = bench.anchor(large);
        anchor.add(s, l);
        if (largeFirst) l = bench.ours(largeWaiting, waitingRss);
        s = bench.ours(smallWaiting, waitingRss);
        if (!largeFirst) l = bench.ours(largeWaiting, waitingRss);
        waiting.add(s, l);
    }
    std::printf("batch preparation, claim file of %lld KB against %lld KB, %d rounds:\n", kilobytes, kSmallKilobytes,
                rounds);
    ours.print("unattended run to the browser's call");
    anchor.print("anchor, two copies each synced (cp, sync --data)");
    std::printf("  ratio %.2f; largest memory of the run: %.1f MB with %lld KB, %.1f MB with %lld KB\n",
                ours.added() / anchor.added(), smallRss / 1024.0, kSmallKilobytes, largeRss / 1024.0, kilobytes);
    std::printf("a %lld KB batch behind a sent part waiting to be cleared (the file held open), %lld KB against %lld KB"
                " waiting:\n",
                kSmallKilobytes, waitingKilobytes, kSmallKilobytes);
    waiting.print("unattended run to the browser's call");
    std::printf("  largest memory of the run: %.1f MB\n", waitingRss / 1024.0);
    return 0;
}
