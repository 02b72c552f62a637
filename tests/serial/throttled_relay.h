#pragma once
// A line of modem speed between the test's pty and a far side: bytes pass
// each way at no more than a set number a second, as over a real call,
// while the pty in front of it takes whatever its kernel buffer holds. The
// far side's programs run on the master of a second pty pair; the relay
// holds its other end.

#include "support/pty_pair.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

class ThrottledRelay {
public:
    ThrottledRelay(int nearMaster, int bytesPerSecond);
    ~ThrottledRelay();
    ThrottledRelay(const ThrottledRelay&) = delete;
    ThrottledRelay& operator=(const ThrottledRelay&) = delete;
    bool ok() const { return far_.ok() && farLine_ >= 0; }
    // Where the far side's program runs.
    int farMaster() const { return far_.master(); }

private:
    struct Direction {
        int from;
        int to;
        QByteArray carried; // read, not yet taken by the other end
        qint64 moved = 0;
    };
    void tick();
    void move(Direction& d);

    testing_support::PtyPair far_;
    int farLine_; // the relay's end of the far pair
    int bytesPerSecond_;
    Direction outward_;
    Direction inward_;
    QElapsedTimer clock_;
    QTimer ticker_;
};
