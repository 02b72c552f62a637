/*
 * Builds DatabaseError from Qt SQL errors: the driver text becomes the message, which is also what
 * std::runtime_error reports, and the database text becomes the description.
 */
#include "database_error.h"

#include <QSqlError>

namespace qddata {

DatabaseError::DatabaseError(qint32 code, QString message, QString description, QString source)
    : std::runtime_error(message.toStdString()),
      code_(code),
      message_(std::move(message)),
      description_(std::move(description)),
      source_(std::move(source))
{
}

DatabaseError DatabaseError::from(const QSqlError& error)
{
    // An empty or non-numeric native code is stored as -1.
    bool numeric = false;
    const qint32 code = error.nativeErrorCode().toInt(&numeric);
    return DatabaseError(numeric ? code : -1, error.driverText(), error.databaseText(),
                         QStringLiteral("ODBC"));
}

// Every UnusableValue carries code -1 and source "qddata", so its box text reads " Error: -1 Msg:
// ...".
UnusableValue::UnusableValue(QString message, QString description)
    : DatabaseError(-1, std::move(message), std::move(description), QStringLiteral("qddata"))
{
}

QString DatabaseError::boxText() const
{
    return QStringLiteral(" Error: ") + QString::number(code_) + QStringLiteral(" Msg: ") + message_
           + QStringLiteral(" Description: ") + description_;
}

} // namespace qddata
