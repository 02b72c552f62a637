#pragma once
// Runs the extractor in a temporary working folder against the test
// practice database, with a fake clock, scripted prompter and captured
// console.

#include "practice_db_fixture.h"
#include "qddata/extractor.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sstream>

namespace testing_support {

class ExtractorTest : public ::testing::Test {
protected:
    ExtractorTest() : clock(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9))) { PracticeDb::instance().reset(); }

    PracticeDb& db() { return PracticeDb::instance(); }

    qddata::ExtractorContext context()
    {
        return {qddata::MarkerFolder(folder.path()), clock, prompter, console};
    }

    // Writes the command and select.txt, runs the extractor to its end.
    void run(const QByteArray& action, const QByteArray& selection = {})
    {
        if (!selection.isNull()) folder.write("select.txt", selection);
        folder.write("actfile.txt", action);
        qddata::Extractor(context()).run();
    }

    QStringList consoleLines() const
    {
        return QString::fromStdString(console.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempFolder folder;
    platform::FakeClock clock;
    FakePrompter prompter;
    std::ostringstream console;
};

} // namespace testing_support
