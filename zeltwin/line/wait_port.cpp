/*
 * Adapts the serial terminal control to the wait loop's port: each query and setting passes
 * straight through to the terminal, and the waker is the only state kept here. setInputWaker ties
 * the terminal line's received and hangUp signals to the waker and keeps both connections, so a
 * new waker or the port's destruction disconnects the old one first.
 */
#include "wait_port.h"

#include "serial_terminal.h"

namespace zeltwin {

bool TerminalWaitPort::hasCommPort() const { return terminal_.commPort().has_value(); }
bool TerminalWaitPort::portOpen() const { return terminal_.portOpen(); }
int TerminalWaitPort::autoProcess() const { return terminal_.autoProcess(); }
void TerminalWaitPort::setAutoProcess(int value) { terminal_.setAutoProcess(value); }
int TerminalWaitPort::rThreshold() const { return terminal_.rThreshold(); }
void TerminalWaitPort::setRThreshold(int value) { terminal_.setRThreshold(value); }
int TerminalWaitPort::inputLen() const { return terminal_.inputLen(); }
void TerminalWaitPort::setInputLen(int value) { terminal_.setInputLen(value); }
int TerminalWaitPort::emulation() const { return terminal_.emulation(); }
int TerminalWaitPort::inBufferCount() const { return terminal_.inBufferCount(); }
QByteArray TerminalWaitPort::input() { return terminal_.input(); }
bool TerminalWaitPort::cdHolding() const { return terminal_.cdHolding(); }
void TerminalWaitPort::disp(const QByteArray& text) { terminal_.disp(text); }

TerminalWaitPort::~TerminalWaitPort() { dropWaker(); }

void TerminalWaitPort::setInputWaker(std::function<void()> waker)
{
    dropWaker();
    // An empty waker leaves both connections dropped, so nothing is called.
    if (!waker) return;
    SerialLine& line = terminal_.line();
    // The line is the connection's context object, so the connection also goes when the line is
    // destroyed.
    onInput_ = QObject::connect(&line, &SerialLine::received, &line, [waker] { waker(); });
    onHangUp_ = QObject::connect(&line, &SerialLine::hangUp, &line, [waker] { waker(); });
}

void TerminalWaitPort::dropWaker()
{
    QObject::disconnect(onInput_);
    QObject::disconnect(onHangUp_);
}
int TerminalWaitPort::transferStatus() const { return terminal_.transferStatus(); }
// A process id of 0 counts as no program on the line.
bool TerminalWaitPort::transferProgramRunning() const { return terminal_.transferProcessId() != 0; }
void TerminalWaitPort::abandonTransfer() { terminal_.abandonTransfer(); }

} // namespace zeltwin
