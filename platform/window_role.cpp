/*
 * Makes widgets of chosen classes report the Window accessibility role. A factory is installed
 * once with QAccessible, and announceAsWindow adds class names to the shared set that the factory
 * checks.
 */
#include "window_role.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace platform {
namespace {

QSet<QString>& windowClasses()
{
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    // Null goes back for any non-widget or class name not in the set, which leaves those objects
    // to other factories and Qt's own interfaces.
    if (!object->isWidgetType() || !windowClasses().contains(className)) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

void announceAsWindow(const QMetaObject& windowClass)
{
    // A function-local static is initialized only once, so the factory is installed on the first
    // call only; later calls just add a name.
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
    windowClasses().insert(QString::fromLatin1(windowClass.className()));
}

} // namespace platform
