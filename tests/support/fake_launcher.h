#pragma once
// A launcher for tests: records every program it is asked to start, with
// its arguments and working folder, and starts nothing.

#include "platform/launcher.h"

#include <functional>
#include <vector>

namespace testing_support {

class FakeLauncher final : public platform::Launcher {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    std::optional<qint64> start(const QString& program, const QStringList& arguments,
                                const QString& workingFolder = QString()) override;
    bool isRunning(qint64) override { return false; }
    void stop(qint64) override {}

    // The file names (without folders) of the programs started, in order.
    QStringList programNames() const;

    std::vector<Start> starts;
    // Starting fails (as for a program that cannot be run).
    bool failToStart = false;
    // Called after each start is recorded, e.g. to play the started program.
    std::function<void(const Start&)> onStart;
};

} // namespace testing_support
