/*
 * Checks what the accessibility interfaces report for a window. The window's role must be Window
 * or Dialog. Each of the window's own keyboard stops must have a non-blank name that differs from
 * its value and holds no '&'. Tab bars are checked tab by tab against their titles instead.
 * heardName and heardValue share one lookup and give empty strings for a null widget or a missing
 * interface.
 */
#include "accessible_names.h"

#include <QAccessible>
#include <QComboBox>
#include <QTabBar>

namespace testing_support {
namespace {

QAccessibleInterface* faceOf(QWidget* w) { return w ? QAccessible::queryAccessibleInterface(w) : nullptr; }

QString described(const QWidget* w, const QString& name)
{
    return w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className())
           + QStringLiteral(") heard as \"") + name + QLatin1Char('"');
}

// Reached by the keyboard as a control of its own: not hidden by the
// window, not a part of another (a list's text box, a widget whose focus
// goes to a proxy).
bool isOwnFocusStop(const QWidget* w, const QWidget& window)
{
    // isHidden is true only for widgets hidden themselves, so controls on a tab page that is not
    // shown still count.
    return w->window() == &window && w->focusPolicy() != Qt::NoFocus && !w->focusProxy() && !w->isHidden()
           && !qobject_cast<const QComboBox*>(w->parentWidget());
}

void checkTabs(QTabBar* bar, QStringList& problems)
{
    QAccessibleInterface* face = faceOf(bar);
    for (int i = 0; face && i < bar->count(); ++i) {
        QAccessibleInterface* tab = face->child(i);
        QString expected = bar->tabText(i);
        // For example, "&General" is expected to be heard as "General".
        expected.remove(QLatin1Char('&'));
        const QString heard = tab ? tab->text(QAccessible::Name) : QString();
        if (heard != expected) problems << described(bar, heard) + QStringLiteral(" for the tab ") + expected;
    }
}

} // namespace

QString heardName(QWidget* w)
{
    QAccessibleInterface* face = faceOf(w);
    return face ? face->text(QAccessible::Name) : QString();
}

QString heardValue(QWidget* w)
{
    QAccessibleInterface* face = faceOf(w);
    return face ? face->text(QAccessible::Value) : QString();
}

QStringList accessibleNameProblems(QWidget& window)
{
    QStringList problems;
    QAccessibleInterface* face = faceOf(&window);
    const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
    if (role != QAccessible::Window && role != QAccessible::Dialog)
        problems << window.objectName() + QStringLiteral(" is announced as neither a window nor a dialog");
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!isOwnFocusStop(w, window)) continue;
        // A tab bar's own name is not checked; its tabs are.
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            checkTabs(bar, problems);
            continue;
        }
        const QString name = heardName(w);
        const QString value = heardValue(w);
        // Only the first failing test is reported per control: a blank name, then a name equal to
        // the value, then a '&' marker.
        if (name.trimmed().isEmpty()) problems << described(w, name) + QStringLiteral(": no name");
        else if (name == value) problems << described(w, name) + QStringLiteral(": its value, not its name");
        else if (name.contains(QLatin1Char('&'))) problems << described(w, name) + QStringLiteral(": an access-key marker");
    }
    return problems;
}

} // namespace testing_support
