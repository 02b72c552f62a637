// GoogleTest main for tests without a Qt application object.
#include "test_outcome.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return testing_support::runAllTestsReportingSkips();
}
