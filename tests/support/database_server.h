#pragma once
// A private database server the tests start once per test program and stop
// when it ends, with the engine's stock settings, in a temporary folder,
// reached over TCP on 127.0.0.1 with a user and a password, as a front
// desk reaches the practice's server.

#include <QString>

namespace testing_support {

class DatabaseServer {
public:
    virtual ~DatabaseServer() = default;

    // The server of `engine` ("mariadb" or "postgresql"), started on first
    // use; nullptr where it cannot start (or the engine is unknown), with
    // the reason in `why`.
    static DatabaseServer* forEngine(const QString& engine, QString* why);

    // An ODBC data source section's lines (without its name) for the
    // database `name`, created empty when missing, owned by the user the
    // data source names.
    virtual QString dataSource(const QString& name, QString* why) = 0;

    // The text of every statement the server has received so far, where it
    // keeps them; empty elsewhere.
    virtual QString statementLog() const { return {}; }

    // Lets the data source's user hold at most `count` connections at once
    // (0: as many as the server allows anyone), as an administrator may
    // have it; connections held already stay, and only PostgreSQL counts
    // them.
    virtual bool limitConnections(int count, QString* why) = 0;
};

} // namespace testing_support
