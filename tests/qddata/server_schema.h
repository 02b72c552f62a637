#pragma once
// A test table as a practice's server declares it: whole numbers of 64
// bits, money as decimals, an entry key of its own, and room for more text
// than the page shows in two columns.

#include <QString>

namespace testing_support {

inline QString serverTable(QString sql)
{
    sql.replace(QStringLiteral("INTEGER PRIMARY KEY"), QStringLiteral("BIGINT AUTO_INCREMENT PRIMARY KEY"));
    sql.replace(QStringLiteral(" INTEGER"), QStringLiteral(" BIGINT"));
    sql.replace(QStringLiteral("CURRENCY"), QStringLiteral("DECIMAL(19,4)"));
    sql.replace(QStringLiteral(R"("Mid init" VARCHAR(1))"), QStringLiteral(R"("Mid init" LONGTEXT)"));
    sql.replace(QStringLiteral(R"("Narrative" VARCHAR(255))"), QStringLiteral(R"("Narrative" LONGTEXT)"));
    return sql;
}

} // namespace testing_support
