#pragma once
// A private MariaDB server for tests, started once per test program and
// stopped when it ends: its data and socket in a temporary folder, no
// network, double-quoted and case-insensitive names as a practice's server
// has them, every statement it receives written to a log the tests read.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

namespace testing_support {

class MariaDbServer {
public:
    // The program's server, started on first use; nullptr where it cannot
    // start, with the reason in `why`.
    static MariaDbServer* instance(QString* why);

    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    // An ODBC data source section's lines (without its name) for the
    // database `name`, created empty when missing.
    QString dataSource(const QString& name, QString* why) const;

    // The text of every statement the server has received so far.
    QString statementLog() const;

private:
    MariaDbServer() = default;
    bool start(QString* why);
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir_;
    pid_t pid_ = -1;
};

} // namespace testing_support
