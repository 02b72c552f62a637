#pragma once

#include <QString>

namespace qddata {

// The account a data source names. Some drivers (FreeTDS's) read no user or
// password from the data source themselves, so qddata hands them on, and a
// practice that keeps its login in the data source reaches its server
// whichever driver it uses.
struct DataSourceLogin {
    QString user;
    QString password;
};

// Reads the data source's user (UID, User, Username) and password (PWD,
// Password) through the driver manager, from ~/.odbc.ini, $ODBCINI or
// /etc/odbc.ini as the driver would; empty where it names none.
DataSourceLogin loginOf(const QString& dataSource);

// A value as a connection string carries it: in braces, with "}" doubled,
// where it holds what would end or bend the attribute.
QString connectionValue(const QString& value);

} // namespace qddata
