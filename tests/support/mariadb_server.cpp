#include "mariadb_server.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

constexpr int kStartSeconds = 60;

// The server lets the user who set it up in through its socket under that
// user's own name.
QString userName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

// Runs a program to its end; false with its output in `why` when it fails.
bool runToEnd(const QString& program, const QStringList& arguments, QString* why)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(kStartSeconds * 1000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    *why = program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ')
           + QString::fromLocal8Bit(process.readAll()).right(2000);
    return false;
}

// Starts `program` in a process of its own that ends with this one.
pid_t spawn(const QString& program, const QStringList& arguments, const QString& log)
{
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& argument : arguments) args.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    if (FILE* out = std::freopen(logPath.constData(), "w", stderr)) ::dup2(::fileno(out), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

} // namespace

MariaDbServer* MariaDbServer::instance(QString* why)
{
    static std::unique_ptr<MariaDbServer> server;
    static QString failure;
    if (!server && failure.isEmpty()) {
        std::unique_ptr<MariaDbServer> started(new MariaDbServer);
        if (started->start(&failure)) server = std::move(started);
    }
    if (!server) *why = failure;
    return server.get();
}

// Waits for the server's socket to appear (the server listens then), or
// for the server to end.
bool MariaDbServer::start(QString* why)
{
    const QString install = QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("mariadbd"), {"/usr/sbin", "/usr/bin"});
    if (install.isEmpty() || daemon.isEmpty()) {
        *why = QStringLiteral("mariadb-server is not installed (mariadb-install-db, mariadbd)");
        return false;
    }
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary folder for the server");
        return false;
    }
    if (!runToEnd(install, {"--no-defaults", "--user=root", "--datadir=" + path("data"),
                            "--auth-root-authentication-method=socket", "--skip-test-db",
                            "--lower-case-table-names=1"},
                  why))
        return false;

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, QFile::encodeName(dir_.path()).constData(), IN_CREATE);
    pid_ = spawn(daemon,
                 {"--no-defaults", "--user=root", "--datadir=" + path("data"), "--socket=" + path("socket"),
                  "--skip-networking", "--lower-case-table-names=1", "--sql-mode=ANSI_QUOTES,STRICT_TRANS_TABLES",
                  "--general-log=1", "--general-log-file=" + path("statements.log"), "--innodb-buffer-pool-size=64M",
                  "--innodb-flush-log-at-trx-commit=2"},
                 path("server.log"));
    for (int second = 0; second < kStartSeconds && !QFile::exists(path("socket")); ++second) {
        int status = 0;
        if (pid_ < 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        pollfd event{watch, POLLIN, 0};
        if (::poll(&event, 1, 1000) > 0) {
            char buffer[4096];
            (void)!::read(watch, buffer, sizeof buffer);
        }
    }
    ::close(watch);
    if (QFile::exists(path("socket"))) return true;
    QFile log(path("server.log"));
    *why = QStringLiteral("mariadbd did not start: ")
           + (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).right(2000) : QString());
    return false;
}

MariaDbServer::~MariaDbServer()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

QString MariaDbServer::dataSource(const QString& name, QString* why) const
{
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty()) {
        *why = QStringLiteral("the mariadb client is not installed");
        return {};
    }
    if (!runToEnd(client, {"--no-defaults", "--socket=" + path("socket"), "--user=" + userName(), "-e",
                           QStringLiteral("create database if not exists %1").arg(name)},
                  why))
        return {};
    return QStringLiteral("Driver=MariaDB Unicode\nSOCKET=%1\nDATABASE=%2\nUSER=%3\n")
        .arg(path("socket"), name, userName());
}

QString MariaDbServer::statementLog() const
{
    QFile log(path("statements.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace testing_support
