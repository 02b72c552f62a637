/*
 * Runs one PostgreSQL server per test program from a temporary folder, owned by an unprivileged
 * user. instance() starts it once. start() finds the server programs, runs initdb as that user and
 * starts postgres on a free loopback port. It then creates a login role with a fresh password.
 * Administrative SQL runs through psql as the postgres superuser over the Unix socket in the
 * temporary folder.
 */
#include "postgres_server.h"

#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <memory>

namespace testing_support {

namespace {

// The folder of the server's programs (initdb and postgres are not on PATH
// in Debian's packages): the newest version installed.
QString serverPrograms()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    // Version folders are tried in reverse name order. The first one holding bin/postgres wins.
    const QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& version : found)
        if (QFile::exists(versions.filePath(version + QStringLiteral("/bin/postgres"))))
            return versions.filePath(version + QStringLiteral("/bin"));
    return {};
}

} // namespace

PostgresServer* PostgresServer::instance(QString* why)
{
    // As with the MariaDB server, the first failure is cached, so a server that cannot start is
    // not tried again.
    static std::unique_ptr<PostgresServer> server;
    static QString failure;
    if (!server && failure.isEmpty()) {
        std::unique_ptr<PostgresServer> started(new PostgresServer);
        if (started->start(&failure)) server = std::move(started);
    }
    if (!server) *why = failure;
    return server.get();
}

bool PostgresServer::start(QString* why)
{
    bin_ = serverPrograms();
    if (bin_.isEmpty() || findProgram({QStringLiteral("psql")}).isEmpty()) {
        *why = QStringLiteral("postgresql is not installed (initdb, postgres, psql)");
        return false;
    }
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary folder for the server");
        return false;
    }
    // The data folder and its parent are handed to that user, because initdb and postgres must run
    // as it.
    user_ = unprivilegedUser();
    if (!QDir(dir_.path()).mkdir(QStringLiteral("data")) || !giveTo(dir_.path(), user_)) {
        *why = QStringLiteral("cannot give the server's folder to its user");
        return false;
    }
    // Password authentication over TCP, as a practice's server asks for it.
    if (!runToEnd(bin_ + QStringLiteral("/initdb"),
                  {"-D", path("data"), "-U", "postgres", "--auth-local=trust", "--auth-host=scram-sha-256",
                   "--encoding=UTF8", "--locale=C.UTF-8"},
                  why, user_))
        return false;
    // A new port is tried on each attempt if another process takes the chosen one first.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt)
        if (startOnFreePort(bin_, why)) break;
    if (pid_ <= 0) return false;
    password_ = newPassword();
    // The role is created only after the server answers, since it needs a running server.
    return runSql(QStringLiteral("create role %1 login password '%2'").arg(QLatin1String(kUser), password_), why);
}

// The server is ready once it answers on its socket.
bool PostgresServer::startOnFreePort(const QString& bin, QString* why)
{
    port_ = freeLoopbackPort();
    // -k puts the socket in the temporary folder, where runSql looks for it with -h.
    pid_ = spawn(bin + QStringLiteral("/postgres"),
                 {"-D", path("data"), "-k", dir_.path(), "-p", QString::number(port_), "-c",
                  "listen_addresses=127.0.0.1"},
                 path("server.log"), user_);
    QString notYet;
    return awaitAnswer(pid_, [&] { return runSql(QStringLiteral("select 1"), &notYet); }, kStartSeconds,
                       path("server.log"), why);
}

PostgresServer::~PostgresServer()
{
    // A fast shutdown: connections still open do not hold it up.
    stop(pid_, SIGINT);
}

// As the cluster's superuser over the socket: how its administrator reaches it.
bool PostgresServer::runSql(const QString& sql, QString* why, const QString& database) const
{
    // -X skips any psqlrc. ON_ERROR_STOP makes a failing statement end psql with a nonzero status,
    // which runToEnd reports.
    return runToEnd(findProgram({QStringLiteral("psql")}),
                    {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_.path(), "-p", QString::number(port_), "-U",
                     "postgres", "-d", database, "-c", sql},
                    why);
}

QString PostgresServer::dataSource(const QString& name, QString* why)
{
    // The error of create database is discarded, so a second call with the same name still
    // succeeds.
    QString there; // the database may be there already
    runSql(QStringLiteral("create database \"%1\" owner %2").arg(name, QLatin1String(kUser)), &there);
    // Connecting to the new database proves that it exists and can be reached; `why` takes the
    // reason if not.
    if (!runSql(QStringLiteral("select 1"), why, name)) return {};
    return QStringLiteral("Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\nDatabase=%2\nUsername=%3\n"
                          "Password=%4\n")
        .arg(port_)
        .arg(name, QLatin1String(kUser), password_);
}

bool PostgresServer::limitConnections(int count, QString* why)
{
    // Counts of 0 or below become -1, which PostgreSQL reads as no limit. For example, 3 stays 3,
    // and 0 becomes -1.
    return runSql(QStringLiteral("alter role %1 connection limit %2").arg(QLatin1String(kUser)).arg(count > 0 ? count : -1),
                  why);
}

} // namespace testing_support
