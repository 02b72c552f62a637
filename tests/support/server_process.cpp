/*
 * Helpers that start and tidy up the tests' private servers. runToEnd runs a tool through QProcess
 * and waits for it; spawn forks a long-lived server that gets SIGTERM when this process dies and
 * writes its output to a log. awaitAnswer polls the caller's probe until the server answers, and
 * otherwise kills and reaps it. ended and stop reap children so they do not linger. The target
 * account is looked up before any fork, so the child only changes its ids.
 */
#include "server_process.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

// A tool that runs longer than two minutes counts as failed.
constexpr int kToolSeconds = 120;

// Who a child process becomes: `user` with that user's group and no others.
// Looked up before the fork, since a child of a threaded program may call
// only what is safe after a fork.
struct Account {
    uid_t user;
    gid_t group;
};

Account accountOf(uid_t user)
{
    // -1 means "stay as the current user"; become then changes nothing.
    if (user == uid_t(-1)) return {user, gid_t(-1)};
    const passwd* entry = ::getpwuid(user);
    // Without a passwd entry the group id falls back to the same number as the user id.
    return {user, entry ? entry->pw_gid : gid_t(user)};
}

// In a child process: becomes that account. False where it cannot.
bool become(const Account& account)
{
    if (account.user == uid_t(-1)) return true;
    // setgroups and setgid need privilege, so they must come before setuid gives it up.
    return ::setgroups(0, nullptr) == 0 && ::setgid(account.group) == 0 && ::setuid(account.user) == 0;
}

} // namespace

bool runToEnd(const QString& program, const QStringList& arguments, QString* why, uid_t asUser)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asUser != uid_t(-1)) {
        process.setWorkingDirectory(QStringLiteral("/"));
        const Account account = accountOf(asUser);
        // The modifier runs in the child between fork and exec; exit code 126 makes a failed
        // switch show up as a failed run.
        process.setChildProcessModifier([account] {
            if (!become(account)) ::_exit(126);
        });
    }
    process.start(program, arguments);
    // waitForFinished is false on a timeout or a failed start; `why` then gets the error text and
    // the last 2000 characters of the merged output.
    if (process.waitForFinished(kToolSeconds * 1000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    *why = program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ')
           + QString::fromLocal8Bit(process.readAll()).right(2000);
    return false;
}

pid_t spawn(const QString& program, const QStringList& arguments, const QString& log, uid_t asUser)
{
    // The byte arrays stay alive in args while argv points into them; execv gets argv[0] as a path
    // and does not search PATH.
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& argument : arguments) args.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    // The pid is taken before the fork so the child can tell whether this process died before
    // prctl took effect.
    const pid_t parent = ::getpid();
    const Account account = accountOf(asUser);
    const pid_t pid = ::fork();
    // The parent returns here with the child's pid, or -1 when fork failed.
    if (pid != 0) return pid;
    // The user first: a change of user clears the signal the parent's end sends.
    if (!become(account)) ::_exit(126);
    if (asUser != uid_t(-1) && ::chdir("/") != 0) ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent had already gone, the death signal would never come, so the child gives up.
    if (::getppid() != parent) ::_exit(1);
    // stderr is reopened on the log and stdout is pointed at it too; if the log cannot be opened,
    // both stay inherited.
    if (FILE* out = std::freopen(logPath.constData(), "w", stderr)) ::dup2(::fileno(out), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

bool awaitAnswer(pid_t& pid, const std::function<bool()>& answers, int seconds, const QString& log, QString* why)
{
    // Polls every 100 ms, so a limit of 60 seconds allows up to 600 probes; a process that ends
    // stops the loop early.
    for (int tenth = 0; tenth < seconds * 10 && !ended(pid); ++tenth) {
        if (answers()) return true;
        QThread::msleep(100);
    }
    // A process that already ended was reaped by ended(); only a live one is killed and reaped.
    if (!ended(pid)) stop(pid, SIGKILL);
    pid = -1;
    *why = QStringLiteral("the server did not start: ") + tailOf(log);
    return false;
}

bool ended(pid_t pid)
{
    int status = 0;
    // With WNOHANG, waitpid returns the pid only once the child has exited, and reaps it; pid 0 or
    // -1 counts as ended.
    return pid <= 0 || ::waitpid(pid, &status, WNOHANG) == pid;
}

void stop(pid_t pid, int signal)
{
    if (pid <= 0) return;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

int freeLoopbackPort()
{
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. The
    // socket is closed, so the port can be taken again before the server binds.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QString newPassword()
{
    // The alphabet leaves out l, I, O, 0 and 1.
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return password;
}

uid_t unprivilegedUser()
{
    // When not running as root, -1 tells spawn and giveTo to change nothing.
    if (::getuid() != 0) return uid_t(-1);
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : uid_t(65534);
}

bool giveTo(const QString& path, uid_t user)
{
    if (user == uid_t(-1)) return true;
    const passwd* entry = ::getpwuid(user);
    const gid_t group = entry ? entry->pw_gid : gid_t(user);
    if (::chown(QFile::encodeName(path).constData(), user, group) != 0) return false;
    // lchown changes symlinks themselves rather than their targets; the walk stops at the first
    // entry that fails.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (::lchown(QFile::encodeName(it.next()).constData(), user, group) != 0) return false;
    return true;
}

QString tailOf(const QString& path)
{
    QFile file(path);
    // An unreadable log gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).right(2000) : QString();
}

QString findProgram(const QStringList& programs, const QStringList& folders)
{
    for (const QString& program : programs) {
        QString found = QStandardPaths::findExecutable(program);
        // PATH is searched first; `folders` is only a fallback.
        if (found.isEmpty() && !folders.isEmpty()) found = QStandardPaths::findExecutable(program, folders);
        if (!found.isEmpty()) return found;
    }
    return {};
}

} // namespace testing_support
