#include "practice_database.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>

namespace qddata {

namespace {

QString newConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("qddata-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString keyMarks(qsizetype count)
{
    QString marks = QStringLiteral("(?");
    for (qsizetype i = 1; i < count; ++i) marks += QStringLiteral(", ?");
    return marks + QLatin1Char(')');
}

} // namespace

QString keyIn(const QString& column, qsizetype count)
{
    return QStringLiteral("likelihood(%1 in %2, 0.001)").arg(column, keyMarks(count));
}

PracticeDatabase::PracticeDatabase() : connectionName_(newConnectionName()) {}

PracticeDatabase::~PracticeDatabase()
{
    close();
    QSqlDatabase::removeDatabase(connectionName_);
}

void PracticeDatabase::open(const QString& connectionString)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName_);
    if (!db.isValid())
        throw DatabaseError(-1, QStringLiteral("The ODBC driver is not available"), db.lastError().text(),
                            QStringLiteral("ODBC"));
    db.setDatabaseName(connectionString);
    if (!db.open()) throw DatabaseError::from(db.lastError());
}

void PracticeDatabase::close()
{
    prepared_.clear();
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::database(connectionName_, false).close();
}

QSqlQuery& PracticeDatabase::run(const QString& sql, const QVariantList& keys)
{
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
        query->setForwardOnly(true);
        if (!query->prepare(sql)) throw DatabaseError::from(query->lastError());
        found = prepared_.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = *found->second;
    query.finish();
    for (qsizetype i = 0; i < keys.size(); ++i) query.bindValue(int(i), keys[i]);
    if (!query.exec()) throw DatabaseError::from(query.lastError());
    return query;
}

void PracticeDatabase::begin()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) throw DatabaseError::from(db.lastError());
}

void PracticeDatabase::commit()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.commit()) throw DatabaseError::from(db.lastError());
}

void PracticeDatabase::rollback()
{
    QSqlDatabase::database(connectionName_, false).rollback();
}

} // namespace qddata
