#pragma once
// A private MariaDB server for tests: its data in a temporary folder, no
// option that changes how it takes SQL (no sql_mode, names compared as the
// server does by default), TCP on a free port of 127.0.0.1, a user with a
// password.

#include "support/database_server.h"

#include <QTemporaryDir>
#include <sys/types.h>

namespace testing_support {

class MariaDbServer : public DatabaseServer {
public:
    // The program's server, started on first use; nullptr where it cannot
    // start, with the reason in `why`. `logStatements` (taken at the first
    // call) writes every statement it receives to a log.
    static MariaDbServer* instance(QString* why, bool logStatements = true);

    ~MariaDbServer() override;
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    QString dataSource(const QString& name, QString* why) override;
    QString statementLog() const override;
    bool limitConnections(int count, QString* why) override;

private:
    MariaDbServer() = default;
    bool start(bool logStatements, QString* why);
    bool startOnFreePort(const QString& daemon, bool logStatements, QString* why);
    bool runSql(const QString& sql, QString* why) const;
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    QString password_;
};

} // namespace testing_support
