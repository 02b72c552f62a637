#include "small_window.h"

#include "accessible_roles.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace zeltwin {

int widthForTitle(const QString& title)
{
    // Title bars use about the desktop's font, often bold; the room on
    // either side holds the icon, the close button and the frame.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int sideRoom = 3 * metrics.height() + 24;
    return metrics.horizontalAdvance(title) + 2 * sideRoom;
}

void makeSmallWindow(QWidget& window, Qt::WindowType type, bool closable)
{
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closable) flags |= Qt::WindowCloseButtonHint;
    flags |= window.windowFlags() & Qt::WindowStaysOnTopHint;
    window.setWindowFlags(flags);
    installAccessibleRoles();
    window.setMinimumWidth(std::max(window.minimumWidth(), widthForTitle(window.windowTitle())));
}

} // namespace zeltwin
