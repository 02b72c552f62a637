/*
 * Gives screen readers a text view of the terminal widget. A factory is registered once with Qt's
 * accessibility and builds a TerminalAccessible only for TerminalScreen widgets. That object
 * answers value and text queries from the screen's readableText. Its selection and caret setters
 * do nothing, so assistive tools can read the text but not change it.
 */
#include "terminal_accessible.h"

#include "zeltwin/line/terminal_screen.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zeltwin {
namespace {

// A read-only text: no selection, the caret at the end, where the host's
// next words will appear.
class TerminalAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TerminalAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Terminal) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt asks through interface_cast which interfaces an object offers; answering
        // TextInterface is what makes the text queries below reachable.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return all();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // The caret is always reported at the end of the text; for 120 characters it is at 120.
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    // The second index is exclusive: start 5 and end 9 give the 4 characters from index 5.
    QString text(int start, int end) const override { return all().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(all().size()); }
    QRect characterRect(int) const override { return QRect(); }
    // No point maps to a character, matching the empty rectangles that characterRect gives.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    // The cast holds because terminalFactory creates this object only for TerminalScreen widgets.
    QString all() const { return static_cast<const TerminalScreen*>(widget())->readableText(); }
};

QAccessibleInterface* terminalFactory(const QString& className, QObject* object)
{
    // Any other class, or an object that is not a widget, gets nullptr, so Qt goes on to its other
    // factories.
    if (className != QLatin1String(TerminalScreen::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new TerminalAccessible(static_cast<QWidget*>(object));
}

} // namespace

void installTerminalAccessibility()
{
    // The static's initializer runs once, so later calls never register the factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(terminalFactory);
        return true;
    }();
    (void)installed;
}

} // namespace zeltwin
