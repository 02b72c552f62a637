#pragma once
// A failed call on the practice database, with what the error box shows.

#include <QString>
#include <stdexcept>

class QSqlError;

namespace qddata {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(qint32 code, QString message, QString description, QString source);
    static DatabaseError from(const QSqlError& error);

    qint32 code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& description() const { return description_; }
    const QString& source() const { return source_; }

    // " Error: <code> Msg: <message> Description: <description>"
    QString boxText() const;

private:
    qint32 code_;
    QString message_;
    QString description_;
    QString source_;
};

// A value of one claim that the extractor cannot use (a key that is no
// whole number, a claim that is not in the database): that claim is left
// out and named, and the request goes on with the claims after it.
class UnusableValue : public DatabaseError {
public:
    UnusableValue(QString message, QString description);
};

} // namespace qddata
