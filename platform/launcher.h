#pragma once
// Starting outside programs: always an argument list, never a shell command
// line. Window styles of the old system have no meaning here.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts `program` with `arguments` in `workingFolder` (empty: the
    // current folder) without waiting for it. The process id, or nullopt
    // when the program could not be started.
    virtual std::optional<qint64> start(const QString& program, const QStringList& arguments,
                                        const QString& workingFolder = QString()) = 0;

    // Whether a process started by start() still runs.
    virtual bool isRunning(qint64 pid) = 0;

    // Ends a process started by start() (terminate, then kill).
    virtual void stop(qint64 pid) = 0;
};

class ProcessLauncher final : public Launcher {
public:
    std::optional<qint64> start(const QString& program, const QStringList& arguments,
                                const QString& workingFolder = QString()) override;
    bool isRunning(qint64 pid) override;
    void stop(qint64 pid) override;
};

// Whether `path` names an existing regular file we may execute.
bool isExecutableFile(const QString& path);

} // namespace platform
