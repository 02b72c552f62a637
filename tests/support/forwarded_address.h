#pragma once
// What a local page that forwards the browser forwards to, read the way a
// browser reads it: the address of its meta refresh, and the one of its
// script, which must agree.

#include <QString>

namespace testing_support {

struct ForwardedAddress {
    QString refresh; // from <meta http-equiv="refresh" content="0; url=...">
    QString script;  // from window.location.replace("...")
};

// The page at the file URL `pageUrl`; empty texts when it cannot be read.
ForwardedAddress readForwardingPage(const QString& pageUrl);

} // namespace testing_support
