#pragma once
// The web hand-off's address carries the web password. A program's
// arguments can be read by anyone on the computer, so the browser is given
// a local page instead: written owner-only in the user's runtime folder, it
// forwards at once to the address, and it is removed after the hand-off.

#include "platform/clock.h"
#include "platform/whole_file.h"

#include <QString>
#include <QUrl>

namespace zeltwin::app {

// The page's text: a meta refresh and a script, both to `address`, and a
// link for a browser that follows neither.
QByteArray forwardingPageText(const QString& address);

class ForwardingPage {
public:
    // `folder`: where the page goes; empty for the user's runtime folder.
    explicit ForwardingPage(const QString& folder);
    ~ForwardingPage();
    ForwardingPage(const ForwardingPage&) = delete;
    ForwardingPage& operator=(const ForwardingPage&) = delete;

    // Writes the page for `address`, readable by the user alone.
    platform::FileResult write(const QString& address);
    // What the browser is given.
    QUrl url() const { return QUrl::fromLocalFile(path_); }
    // Waits (at most `seconds` on `clock`) until a program has read the
    // page, then removes it.
    void removeOnceRead(platform::Clock& clock, double seconds);

private:
    bool wasRead();

    QString path_;
    int watch_ = -1;
    bool read_ = false;
};

} // namespace zeltwin::app
