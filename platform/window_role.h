#pragma once
// A top-level plain widget is heard by a screen reader as a "filler" (a
// client area). A window class named here is announced as the window it is.

#include <QMetaObject>

namespace platform {

// Widgets of exactly this class are announced as windows from now on.
void announceAsWindow(const QMetaObject& windowClass);

} // namespace platform
