#include "database_server.h"

#include "support/mariadb_server.h"
#include "support/postgres_server.h"

namespace testing_support {

// Engine names match regardless of case, so "MariaDB" works. For an unknown name, why is written
// without a null check.
DatabaseServer* DatabaseServer::forEngine(const QString& engine, QString* why)
{
    if (engine.compare(QStringLiteral("mariadb"), Qt::CaseInsensitive) == 0) return MariaDbServer::instance(why);
    if (engine.compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0) return PostgresServer::instance(why);
    *why = QStringLiteral("no test server for the engine \"%1\"").arg(engine);
    return nullptr;
}

} // namespace testing_support
