#pragma once
// A private PostgreSQL server for tests: a cluster made by initdb in a
// temporary folder (as a user other than root, which PostgreSQL refuses),
// TCP on a free port of 127.0.0.1, a user with a password, reached through
// psqlODBC's "PostgreSQL Unicode" driver.

#include "support/database_server.h"

#include <QTemporaryDir>
#include <sys/types.h>

namespace testing_support {

class PostgresServer : public DatabaseServer {
public:
    // The program's server, started on first use; nullptr where it cannot
    // start, with the reason in `why`.
    static PostgresServer* instance(QString* why);

    ~PostgresServer() override;
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    QString dataSource(const QString& name, QString* why) override;
    bool limitConnections(int count, QString* why) override;

private:
    PostgresServer() = default;
    bool start(QString* why);
    bool startOnFreePort(const QString& bin, QString* why);
    bool runSql(const QString& sql, QString* why, const QString& database = QStringLiteral("postgres")) const;
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir_;
    QString bin_;
    uid_t user_ = uid_t(-1);
    pid_t pid_ = -1;
    int port_ = 0;
    QString password_;
};

} // namespace testing_support
