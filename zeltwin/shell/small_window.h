#pragma once
// The frame of the program's dialogs and small windows: a title with the
// close button at most, no minimise or maximise buttons, and room enough
// for the whole title.

#include <QWidget>

namespace zeltwin {

// `type` is Qt::Dialog or Qt::Tool; `closable` keeps the close button.
// A screen reader announces the window as a dialog or a window. Call after
// the title is set.
void makeSmallWindow(QWidget& window, Qt::WindowType type, bool closable = true);

// The narrowest window that shows `title` whole in its title bar, beside
// the icon and the close button.
int widthForTitle(const QString& title);

} // namespace zeltwin
