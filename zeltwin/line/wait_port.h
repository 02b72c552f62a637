#pragma once
// What the serial wait loop needs of the serial terminal control: the
// receive settings it zeroes for the length of a wait, the characters
// waiting, carrier detect, the terminal display, and the transfer status.
// The loop is written against this so that it can be driven step by step
// in tests; TerminalWaitPort adapts the real control.

#include <QByteArray>
#include <QMetaObject>
#include <functional>

namespace zeltwin {

class SerialTerminal;

class WaitPort {
public:
    virtual ~WaitPort() = default;

    // False when the control has no usable port (reading CommPort fails).
    virtual bool hasCommPort() const = 0;
    virtual bool portOpen() const = 0;

    virtual int autoProcess() const = 0;
    virtual void setAutoProcess(int value) = 0;
    virtual int rThreshold() const = 0;
    virtual void setRThreshold(int value) = 0;
    virtual int inputLen() const = 0;
    virtual void setInputLen(int value) = 0;
    virtual int emulation() const = 0;

    virtual int inBufferCount() const = 0;
    // Takes the waiting characters.
    virtual QByteArray input() = 0;
    virtual bool cdHolding() const = 0;
    // Shows text in the terminal window.
    virtual void disp(const QByteArray& text) = 0;
    // `waker` is called whenever input arrives or the line hangs up, until
    // it is replaced (an empty one: no calls). A port that cannot tell
    // leaves a wait to find its input at its next tick.
    virtual void setInputWaker(std::function<void()> waker) { (void)waker; }

    // Positive while a transfer runs, 0 when it ended well, -1 when it failed.
    virtual int transferStatus() const = 0;
    // Whether a transfer program is running on the line right now.
    virtual bool transferProgramRunning() const = 0;
    // Ends the transfer as failed (status -1), stopping its program.
    virtual void abandonTransfer() = 0;
};

class TerminalWaitPort final : public WaitPort {
public:
    explicit TerminalWaitPort(SerialTerminal& terminal) : terminal_(terminal) {}
    ~TerminalWaitPort() override;
    TerminalWaitPort(const TerminalWaitPort&) = delete;
    TerminalWaitPort& operator=(const TerminalWaitPort&) = delete;

    bool hasCommPort() const override;
    bool portOpen() const override;
    int autoProcess() const override;
    void setAutoProcess(int value) override;
    int rThreshold() const override;
    void setRThreshold(int value) override;
    int inputLen() const override;
    void setInputLen(int value) override;
    int emulation() const override;
    int inBufferCount() const override;
    QByteArray input() override;
    bool cdHolding() const override;
    void disp(const QByteArray& text) override;
    void setInputWaker(std::function<void()> waker) override;
    int transferStatus() const override;
    bool transferProgramRunning() const override;
    void abandonTransfer() override;

private:
    void dropWaker();

    SerialTerminal& terminal_;
    QMetaObject::Connection onInput_;
    QMetaObject::Connection onHangUp_;
};

} // namespace zeltwin
