/*
 * Gives the accessibility layer its own interfaces for drop-down lists and for plain top-level
 * windows, through a factory installed once. The factory returns null for every other object and
 * for any widget it does not match, so the toolkit's own answer stands. The list interface reads
 * the combo box afresh on every query, so its name, value, children and expanded state follow the
 * widget without being updated.
 */
#include "accessible_roles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace zeltwin {
namespace {

// A drop-down list: its name is the one the program gave it (its label's
// words), else its label's; the entry shown is its value. The entries'
// list and, when one can be typed, the text box are its children.
class ListBoxAccessible final : public QAccessibleWidget {
public:
    explicit ListBoxAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString named = QAccessibleWidget::text(t);
            // With no name set by the program or a label, the entry shown stands in as the name,
            // so the list is never announced as nameless.
            return named.isEmpty() ? value() : named;
        }
        case QAccessible::Value:
            return value();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The entries' view is always child 0, and the text box is child 1 only while the list is
    // editable; indexOfChild below keeps the same numbering.
    int childCount() const override { return list()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->isEditable()) return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) return -1;
        if (child->object() == list()->view()) return 0;
        if (list()->isEditable() && child->object() == list()->lineEdit()) return 1;
        return -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded follows the popup's visibility, so it is true only while the entries are
        // dropped down.
        s.expanded = list()->view()->isVisible();
        s.editable = list()->isEditable();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Both actions toggle the popup: a visible popup is hidden and a hidden one is shown.
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view()->isVisible()) list()->hidePopup();
            else list()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
    QString value() const { return list()->isEditable() ? list()->lineEdit()->text() : list()->currentText(); }
};

bool isOwnWindow(const QWidget* w)
{
    // Only these window types are announced; popups, tool tips and the like fall through to the
    // toolkit's default.
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

QAccessibleInterface* rolesFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QComboBox")) return new ListBoxAccessible(static_cast<QComboBox*>(widget));
    // Reached only by windows that no more particular class answered for
    // (a dialog or a main window has its own).
    if (className == QLatin1String("QWidget") && widget->isWindow() && isOwnWindow(widget))
        return new QAccessibleWidget(widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                                 : QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    // The local static is initialised once, so the factory is added only on the first call however
    // often this runs.
    static const bool installed = [] {
        QAccessible::installFactory(rolesFactory);
        return true;
    }();
    (void)installed;
}

} // namespace zeltwin
