/*
 * Runs every case. When all of them passed but some were skipped, it lists each skipped case and
 * returns kSkippedExitCode instead of 0. Any failure keeps the result RUN_ALL_TESTS gave.
 */
#include "test_outcome.h"

#include <iostream>

namespace testing_support {

int runAllTestsReportingSkips()
{
    const int result = RUN_ALL_TESTS();
    const auto& unit = *::testing::UnitTest::GetInstance();
    if (result != 0 || unit.skipped_test_count() == 0) return result;

    std::cout << unit.skipped_test_count() << " of " << unit.test_to_run_count()
              << " cases skipped; this program counts as skipped:\n";
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const auto& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const auto& info = *suite.GetTestInfo(t);
            // result() is checked for null before Skipped() is read.
            if (info.result() && info.result()->Skipped())
                std::cout << "  skipped: " << suite.name() << '.' << info.name() << '\n';
        }
    }
    return kSkippedExitCode;
}

} // namespace testing_support
