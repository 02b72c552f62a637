/*
 * Checks a window's and a menu bar's access keys against the rule stated with their declarations.
 * WindowKeys gathers the key of every text on the window's own buttons, labels, frames, tabs and
 * menu-bar titles into lists held per tab page, and reports missing keys and label buddies as it
 * goes. problems() then checks the list outside every page on its own, and each page's list joined
 * to it, for shared keys. checkMenuLevel checks each level of a menu bar separately and descends
 * into submenus recursively.
 */
#include "access_keys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace testing_support {
namespace {

// The key Alt and a letter presses for `text`, 0 when it has none.
int accessKey(const QString& text)
{
    // The key is the letter after '&'; key() drops the Alt modifier, so "&Save" yields Qt::Key_S
    // and "Save" yields 0.
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? 0 : int(key[0].key());
}

// One text that carries a key, with the readable form used in reports.
struct Entry {
    int key;
    QString shown; // the text and where it is
};

// For example, "&Save" on a button named saveButton reads "\"&Save\" (saveButton)".
QString described(const QString& text, const QObject& owner)
{
    return QLatin1Char('"') + text + QStringLiteral("\" (") + owner.objectName() + QLatin1Char(')');
}

// The tab page `w` lies on, or null when it lies on none.
const QWidget* pageOf(const QWidget* w, const QWidget& window)
{
    // A page is a widget whose parent is a QStackedWidget inside a QTabWidget, so the first such
    // ancestor of w, or w itself, is returned. The walk stops at the window, so a tab widget
    // outside every page, and its titles, fall under null.
    for (const QWidget* p = w; p && p != &window; p = p->parentWidget()) {
        const QWidget* stack = p->parentWidget();
        if (qobject_cast<const QStackedWidget*>(stack) && qobject_cast<const QTabWidget*>(stack->parentWidget()))
            return p;
    }
    return nullptr;
}

// Buttons that belong to another control (a tab bar's scroll arrows, a
// menu bar's overflow arrow, a box's clear button) or to a tool bar are
// none of the window's own.
bool isOwnButton(const QAbstractButton* b)
{
    // Only the direct parent is tested.
    const QWidget* parent = b->parentWidget();
    return !qobject_cast<const QToolBar*>(parent) && !qobject_cast<const QTabBar*>(parent)
           && !qobject_cast<const QMenuBar*>(parent)
           && !qobject_cast<const QLineEdit*>(parent) && !qobject_cast<const QAbstractSpinBox*>(parent)
           && !qobject_cast<const QComboBox*>(parent);
}

// The frame holding an option, when its title carries a key.
bool frameHasKey(const QAbstractButton* option)
{
    // Only the nearest group box counts, because the loop returns at the first one.
    for (const QWidget* p = option->parentWidget(); p; p = p->parentWidget())
        if (const auto* frame = qobject_cast<const QGroupBox*>(p)) return accessKey(frame->title()) != 0;
    return false;
}

// A button without a caption (a picture) is reached through a label that
// names it.
bool labelledWithKey(const QAbstractButton* b, const QWidget& window)
{
    // Searches the whole window for a label whose buddy is b and whose text carries a key.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy() == b && accessKey(label->text())) return true;
    return false;
}

// Gathers and checks the keys of a single window. accessKeyProblems builds a fresh instance per
// call, because collect() appends to the members.
class WindowKeys {
public:
    explicit WindowKeys(const QWidget& window) : window_(window) {}

    QStringList problems()
    {
        collect();
        // Controls outside every page are reachable together, so they are checked once on their
        // own.
        checkUnique(entries_.value(nullptr), QStringLiteral("the window"));
        for (auto page = entries_.cbegin(); page != entries_.cend(); ++page) {
            if (!page.key()) continue;
            // Passing the outside count as known keeps clashes among outside entries from being
            // reported again for each page. For example, with outside keys S and O, and S on a
            // page, only the page's clash is reported.
            checkUnique(entries_.value(nullptr) + page.value(),
                        QStringLiteral("tab page ") + page.key()->objectName(), entries_.value(nullptr).size());
        }
        return problems_;
    }

private:
    // findChildren also descends into nested top-level windows, and this test drops their widgets.
    bool isOwn(const QWidget* w) const { return w->window() == &window_; }

    void add(const QWidget* where, const QString& text, const QObject& owner)
    {
        // Texts without a key are not stored, so they never clash.
        if (const int key = accessKey(text)) entries_[pageOf(where, window_)] << Entry{key, described(text, owner)};
    }

    void collect()
    {
        for (const QAbstractButton* b : window_.findChildren<QAbstractButton*>()) {
            if (!isOwn(b) || !isOwnButton(b)) continue;
            add(b, b->text(), *b);
            // A button with its own key is done. Otherwise a radio button passes when its frame
            // has a key, a button without a caption passes when a keyed label names it, and any
            // other button is reported.
            if (accessKey(b->text())) continue;
            const bool reached = qobject_cast<const QRadioButton*>(b) ? frameHasKey(b)
                                 : b->text().isEmpty()                  ? labelledWithKey(b, window_)
                                                                        : false;
            if (!reached) problems_ << described(b->text(), *b) + QStringLiteral(" has no access key");
        }
        for (const QLabel* label : window_.findChildren<QLabel*>()) {
            // Labels without a key are skipped, so they need no buddy.
            if (!isOwn(label) || !accessKey(label->text())) continue;
            add(label, label->text(), *label);
            if (!label->buddy()) problems_ << described(label->text(), *label) + QStringLiteral(" names no field");
        }
        for (const QGroupBox* frame : window_.findChildren<QGroupBox*>())
            if (isOwn(frame)) add(frame, frame->title(), *frame);
        for (const QTabWidget* tabs : window_.findChildren<QTabWidget*>()) {
            if (!isOwn(tabs)) continue;
            for (int i = 0; i < tabs->count(); ++i) {
                // Tab titles are placed by the tab widget's position, not by their own pages, so
                // they sit with the outside controls unless the tab widget lies on another page.
                // The page widget is the owner, so its object name appears in reports.
                add(tabs, tabs->tabText(i), *tabs->widget(i));
                if (!accessKey(tabs->tabText(i)))
                    problems_ << described(tabs->tabText(i), *tabs->widget(i)) + QStringLiteral(" has no access key");
            }
        }
        for (const QMenuBar* bar : window_.findChildren<QMenuBar*>()) {
            if (!isOwn(bar)) continue;
            // Only clashes are found here; menu-bar titles without keys are reported by
            // menuAccessKeyProblems.
            for (const QAction* a : bar->actions()) add(bar, a->text(), *bar);
        }
    }

    // Clashes within `entries`; the first `known` of them were checked
    // among themselves already.
    void checkUnique(const QList<Entry>& entries, const QString& where, qsizetype known = 0)
    {
        // insert overwrites, so a third entry with the same key is reported against the second.
        QMap<int, QString> owners;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            // owners is filled from every entry, so a page entry still clashes with an outside one
            // that came before it.
            if (owners.contains(e.key) && i >= known)
                problems_ << where + QStringLiteral(": ") + e.shown + QStringLiteral(" and ") + owners.value(e.key)
                                 + QStringLiteral(" share Alt+") + QKeySequence(e.key).toString();
            owners.insert(e.key, e.shown);
        }
    }

    const QWidget& window_;
    QMap<const QWidget*, QList<Entry>> entries_; // by tab page; null: outside every page
    QStringList problems_;
};

// Checks one menu level for missing and shared keys, then recurses with a path such as "menu bar >
// &File". An item without a key is reported and skipped, so its submenu is not descended into.
void checkMenuLevel(const QList<QAction*>& actions, const QString& level, QStringList& problems)
{
    QMap<int, QString> owners;
    for (const QAction* a : actions) {
        if (a->isSeparator()) continue;
        const int key = accessKey(a->text());
        const QString shown = QLatin1Char('"') + a->text() + QLatin1Char('"');
        if (!key) {
            problems << level + QStringLiteral(": ") + shown + QStringLiteral(" has no access key");
            continue;
        }
        if (owners.contains(key))
            problems << level + QStringLiteral(": ") + shown + QStringLiteral(" and ") + owners.value(key)
                            + QStringLiteral(" share Alt+") + QKeySequence(key).toString();
        owners.insert(key, shown);
        if (a->menu()) checkMenuLevel(a->menu()->actions(), level + QStringLiteral(" > ") + a->text(), problems);
    }
}

} // namespace

QStringList accessKeyProblems(const QWidget& window) { return WindowKeys(window).problems(); }

QStringList menuAccessKeyProblems(const QMenuBar& bar)
{
    QStringList problems;
    checkMenuLevel(bar.actions(), QStringLiteral("menu bar"), problems);
    return problems;
}

} // namespace testing_support
