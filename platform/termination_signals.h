#pragma once
// The requests to end the program that a Linux process receives (SIGTERM
// from the system or a kill, SIGINT from Ctrl-C, SIGHUP when its terminal
// goes away), turned into a call on the event loop, where the program may
// still put things in order before it ends.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    // While this object lives, each of the three signals calls `handler`
    // with the signal's number from the event loop (not from the signal
    // handler). One such object at a time.
    explicit TerminationSignals(std::function<void(int)> handler, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process as `signal` would have ended it without a handler,
    // so whoever started the program sees why it ended. Does not return.
    [[noreturn]] static void endBy(int signal);

private:
    void onSignalled();

    std::function<void(int)> handler_;
    QSocketNotifier* notifier_ = nullptr;
    bool handling_ = false;
};

} // namespace platform
