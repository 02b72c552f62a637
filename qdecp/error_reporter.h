#pragma once
// The one way the front end reports a caught failure: a message box, an
// entry appended to errlog.txt in the program folder, and the answer
// whether the failure is fatal (file not found, 53, alone is).

#include "qdecp/failure.h"
#include "qdecp/front_end_state.h"

#include <QString>
#include <functional>

namespace platform {
class Clock;
class Prompter;
} // namespace platform

namespace qdecp {

class ErrorReporter {
public:
    ErrorReporter(FrontEndState& state, platform::Prompter& prompter, platform::Clock& clock);

    // True when the failure is fatal.
    bool report(const QString& description, int number, const QString& context);
    bool report(const Failure& failure, const QString& context)
    {
        return report(failure.description, failure.number, context);
    }

    // Where a failure to write the log itself is told; standard error
    // unless a test listens. It never goes back through report().
    void setLogFailureSink(std::function<void(const QString&)> sink) { logFailureSink_ = std::move(sink); }

    QString logPath() const;

    // Where its boxes are shown; the window's other messages go there too.
    platform::Prompter& prompter() const { return prompter_; }

private:
    bool appendToLog(const QString& description, int number, const QString& context);

    FrontEndState& state_;
    platform::Prompter& prompter_;
    platform::Clock& clock_;
    std::function<void(const QString&)> logFailureSink_;
};

} // namespace qdecp
