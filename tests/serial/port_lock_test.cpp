// The claim on a port through its LCK.. file, by separate processes that
// reach for the same port at the same moment.

#include "support/temp_folder.h"
#include "zeltwin/line/port_lock.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_support::TempFolder;
using zeltwin::PortLock;

namespace {

constexpr uid_t kNobody = 65534;

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    int readEnd() const { return fd[0]; }
    int writeEnd() const { return fd[1]; }
};

// What a contender tells: its process and whether the port is its own.
struct Report {
    qint32 pid;
    qint32 taken;
};

bool readWhole(int fd, void* into, size_t size)
{
    char* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Several programs, each its own process, claim `device` when the parent
// says go, report, and hold what they got until the parent has counted.
class Contenders {
public:
    Contenders(const QString& folder, const QString& device, int count, bool asNobody)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) contend(folder, device, asNobody);
            children_.push_back(pid);
        }
    }
    ~Contenders()
    {
        const QByteArray ends(static_cast<int>(children_.size()), 'e');
        (void)!::write(end_.writeEnd(), ends.constData(), static_cast<size_t>(ends.size()));
        for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    std::vector<Report> race()
    {
        const QByteArray gos(static_cast<int>(children_.size()), 'g');
        EXPECT_EQ(::write(go_.writeEnd(), gos.constData(), static_cast<size_t>(gos.size())), gos.size());
        std::vector<Report> reports(children_.size());
        for (Report& r : reports) EXPECT_TRUE(readWhole(report_.readEnd(), &r, sizeof r));
        return reports;
    }

private:
    [[noreturn]] void contend(const QString& folder, const QString& device, bool asNobody)
    {
        if (asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        char c = 0;
        if (!readWhole(go_.readEnd(), &c, 1)) ::_exit(4);
        Report report{static_cast<qint32>(::getpid()), 0};
        {
            PortLock lock(folder);
            report.taken = lock.claim(device) == PortLock::Claim::Taken;
            (void)!::write(report_.writeEnd(), &report, sizeof report);
            readWhole(end_.readEnd(), &c, 1);
            ::_exit(0); // holding the lock to the end, as a program that dies
        }
    }

    Pipe go_, report_, end_;
    std::vector<pid_t> children_;
};

QByteArray lockContent(qint64 pid) { return QByteArray::number(pid).rightJustified(10, ' ') + '\n'; }

qint64 goneProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Of programs that find the same stale lock at once, exactly one gets the
// port and the lock file names it. A holder that runs under another
// account is alive even though it may not be signalled (EPERM): nobody
// takes its port.
TEST(PortLockRace, OneProgramGetsAPortAndALiveHolderOfAnotherAccountKeepsIt)
{
    enum class Holder { Gone, OtherAccount };
    struct Case {
        const char* name;
        int programs;
        Holder holder;
        int rounds;
        int winners;
    } cases[] = {
        {"two programs find the same stale lock", 2, Holder::Gone, 40, 1},
        {"eight programs find the same stale lock", 8, Holder::Gone, 40, 1},
        {"the holder runs under another account", 2, Holder::OtherAccount, 3, 0},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root signals every process: the contenders run as nobody and the
        // holder is this test; otherwise the holder is process 1 (root's).
        qint64 otherAccount = root ? ::getpid() : 1;
        if (c.holder == Holder::OtherAccount && !root) {
            struct stat init {};
            ASSERT_EQ(::stat("/proc/1", &init), 0);
            if (init.st_uid == ::geteuid()) {
                if (qEnvironmentVariableIsSet("CI")) FAIL() << "no process of another account to hold the port";
                GTEST_SKIP() << "process 1 runs under this account";
            }
        }
        for (int round = 0; round < c.rounds; ++round) {
            TempFolder locks;
            ASSERT_EQ(::chmod(QFile::encodeName(locks.path()).constData(), 0777), 0);
            const QString name = QStringLiteral("LCK..ttyZ%1").arg(round);
            const QByteArray before = lockContent(c.holder == Holder::Gone ? goneProcess() : otherAccount);
            locks.write(name, before);
            Contenders contenders(locks.path(), locks.file(QStringLiteral("ttyZ%1").arg(round)), c.programs,
                                  root && c.holder == Holder::OtherAccount);
            const std::vector<Report> reports = contenders.race();
            std::set<qint64> winners;
            for (const Report& r : reports)
                if (r.taken) winners.insert(r.pid);
            ASSERT_EQ(static_cast<int>(winners.size()), c.winners) << "round " << round;
            const QByteArray after = locks.read(name);
            if (c.winners == 0) {
                EXPECT_EQ(after, before) << "the holder's file is left as it was";
            } else {
                EXPECT_EQ(after, lockContent(*winners.begin())) << "the file names the one that got the port";
            }
        }
    }
}

} // namespace
