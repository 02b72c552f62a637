// GoogleTest main for tests that need a Qt application object (widgets,
// timers, event loops). Runs headless unless a platform is chosen.
#include "test_outcome.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return testing_support::runAllTestsReportingSkips();
}
