/*
 * Keeps at most one wait override cursor; resetting pops every override, restoring the default
 * pointer.
 */
#include "busy_pointer.h"

#include <QApplication>

namespace zeltwin::app {

void showBusyPointer(bool busy)
{
    if (busy) {
        if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

} // namespace zeltwin::app
