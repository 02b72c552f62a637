#pragma once
// Runs the extractor in a temporary working folder against the test
// practice database, with a fake clock, scripted prompter and captured
// console.

#include "practice_db_fixture.h"
#include "qddata/extractor.h"
#include "qddata/practice_database.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/temp_folder.h"
#include "support/test_outcome.h"

#include <gtest/gtest.h>
#include <sstream>

namespace testing_support {

class ExtractorTest : public ::testing::Test {
protected:
    ExtractorTest() : clock(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9))) {}

    // The engine's server must start where the run is set up for it.
    void SetUp() override
    {
        QString why;
        if (!PracticeDb::available(&why)) SKIP_UNLESS_REQUIRED(why.toStdString());
        PracticeDb::instance().reset();
    }

    PracticeDb& db() { return PracticeDb::instance(); }

    // How many claims a request reads from this engine at once.
    qsizetype claimsReadAtOnce()
    {
        switch (db().engine()) {
        case PracticeDb::Engine::Sqlite: return qddata::kKeysPerSqliteStatement;
        case PracticeDb::Engine::Postgres: return qddata::kKeysPerPostgresStatement;
        case PracticeDb::Engine::MariaDb: break;
        }
        return qddata::kKeysPerServerStatement;
    }

    qddata::ExtractorContext context()
    {
        qddata::ExtractorContext c{qddata::MarkerFolder(folder.path()), clock, prompter, console};
        c.errors = &errors;
        return c;
    }

    // Writes the command and select.txt, runs the extractor to its end.
    void run(const QByteArray& action, const QByteArray& selection = {})
    {
        if (!selection.isNull()) folder.write("select.txt", selection);
        folder.write("actfile.txt", action);
        qddata::Extractor(context()).run();
    }

    // Standard output, and standard error.
    QStringList consoleLines() const { return lines(console); }
    QStringList errorLines() const { return lines(errors); }

    TempFolder folder;
    platform::FakeClock clock;
    FakePrompter prompter;
    std::ostringstream console;
    std::ostringstream errors;

private:
    static QStringList lines(const std::ostringstream& stream)
    {
        return QString::fromStdString(stream.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace testing_support
