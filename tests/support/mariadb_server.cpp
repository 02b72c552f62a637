/*
 * Runs one MariaDB server per test program from a temporary folder. instance() starts it on first
 * use. start() initialises the data folder, brings the daemon up on a free loopback port and
 * creates the test user with a fresh password. dataSource() then makes databases for that user and
 * returns connection strings. Administrative SQL goes through the mariadb client over the server's
 * socket. The test user reaches the server over TCP with its password.
 */
#include "mariadb_server.h"

#include "support/server_process.h"

#include <QFile>
#include <csignal>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The server lets the user who set it up in through its socket under that
// user's own name.
QString userName()
{
    // When the user id has no password entry, root is used instead.
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

} // namespace

MariaDbServer* MariaDbServer::instance(QString* why, bool logStatements)
{
    // Both the server and the first failure are kept for the whole program. After one failed
    // start, later calls return nullptr with the same reason and do not try again.
    static std::unique_ptr<MariaDbServer> server;
    static QString failure;
    if (!server && failure.isEmpty()) {
        std::unique_ptr<MariaDbServer> started(new MariaDbServer);
        // logStatements only matters for the call that starts the server; later calls ignore it.
        if (started->start(logStatements, &failure)) server = std::move(started);
    }
    if (!server) *why = failure;
    return server.get();
}

bool MariaDbServer::start(bool logStatements, QString* why)
{
    // The client is checked as well, because every SQL step below runs through it.
    const QString install = findProgram({QStringLiteral("mariadb-install-db")});
    const QString daemon = findProgram({QStringLiteral("mariadbd")}, {"/usr/sbin", "/usr/bin"});
    if (install.isEmpty() || daemon.isEmpty() || findProgram({QStringLiteral("mariadb")}).isEmpty()) {
        *why = QStringLiteral("mariadb-server is not installed (mariadb-install-db, mariadbd, mariadb)");
        return false;
    }
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary folder for the server");
        return false;
    }
    // Root is authenticated by socket, so administrative SQL needs no password.
    if (!runToEnd(install, {"--no-defaults", "--user=root", "--datadir=" + path("data"),
                            "--auth-root-authentication-method=socket", "--skip-test-db"},
                  why))
        return false;
    // Another checkout may take the port between our look and the server's bind.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt)
        if (startOnFreePort(daemon, logStatements, why)) break;
    if (pid_ <= 0) return false;
    password_ = newPassword();
    return runSql(QStringLiteral("create user '%1'@'127.0.0.1' identified by '%2';"
                                 "create user '%1'@'localhost' identified by '%2'")
                      .arg(QLatin1String(kUser), password_),
                  why);
}

// The server is ready once it answers on its socket.
bool MariaDbServer::startOnFreePort(const QString& daemon, bool logStatements, QString* why)
{
    // The general log is switched on here, at server start; it cannot be chosen later.
    port_ = freeLoopbackPort();
    QStringList arguments{"--no-defaults", "--user=root", "--datadir=" + path("data"), "--socket=" + path("socket"),
                          "--bind-address=127.0.0.1", QStringLiteral("--port=%1").arg(port_),
                          "--innodb-buffer-pool-size=64M", "--innodb-flush-log-at-trx-commit=2"};
    if (logStatements) arguments << "--general-log=1" << "--general-log-file=" + path("statements.log");
    pid_ = spawn(daemon, arguments, path("server.log"));
    // Errors of each polling query go to notYet, so `why` only gets awaitAnswer's result.
    QString notYet;
    return awaitAnswer(
        pid_, [&] { return QFile::exists(path("socket")) && runSql(QStringLiteral("select 1"), &notYet); },
        kStartSeconds, path("server.log"), why);
}

MariaDbServer::~MariaDbServer()
{
    stop(pid_, SIGTERM);
}

// As root over the socket: how the server's administrator reaches it.
bool MariaDbServer::runSql(const QString& sql, QString* why) const
{
    // Uses the socket and the login name of the current user, which socket authentication accepts.
    return runToEnd(findProgram({QStringLiteral("mariadb")}),
                    {"--no-defaults", "--socket=" + path("socket"), "--user=" + userName(), "-e", sql}, why);
}

// Safe to call repeatedly with one name: the database is created only if missing, and the grants
// for both hosts are repeated. With name "t", the result holds Database=t together with this
// server's port, user and password.
QString MariaDbServer::dataSource(const QString& name, QString* why)
{
    if (!runSql(QStringLiteral("create database if not exists `%1`; grant all on `%1`.* to '%2'@'127.0.0.1';"
                               " grant all on `%1`.* to '%2'@'localhost'")
                    .arg(name, QLatin1String(kUser)),
                why))
        return {};
    return QStringLiteral("Driver=MariaDB Unicode\nServer=127.0.0.1\nPort=%1\nDatabase=%2\nUser=%3\nPassword=%4\n")
        .arg(port_)
        .arg(name, QLatin1String(kUser), password_);
}

// Empty when statements are not logged or the log cannot be read.
QString MariaDbServer::statementLog() const
{
    QFile log(path("statements.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// count is passed through unchanged; 0 means no per-user limit in MariaDB.
bool MariaDbServer::limitConnections(int count, QString* why)
{
    return runSql(QStringLiteral("alter user '%1'@'127.0.0.1' with max_user_connections %2;"
                                 " alter user '%1'@'localhost' with max_user_connections %2")
                      .arg(QLatin1String(kUser))
                      .arg(count),
                  why);
}

} // namespace testing_support
