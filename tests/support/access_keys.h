#pragma once
// What Alt and a letter reaches in a window or a menu, checked as a user
// with a keyboard meets it. The rule:
//
// - Reachable at once are, in a window, every control outside a tab page
//   (the tab titles among them) together with the controls of one page;
//   in a menu bar its titles; in a menu its items (its submenus' items are
//   one level down). A control counts whether it is shown and enabled or
//   not, because another choice in the window may show or enable it.
// - Among what is reachable at once no two entries share an access key.
// - Every push button, check box, tab and menu title or item has its own
//   key. An option button has its own, or the frame that holds it has one
//   (that key moves to the frame's chosen option). A tool bar's buttons
//   are left out: their commands are menu items.
// - A label's key leads somewhere: the label has a field it names (buddy).

#include <QStringList>

class QMenuBar;
class QWidget;

namespace testing_support {

// The rule's breaches in `window`'s own controls (a menu bar of its own
// included), one readable line each; empty when there is none.
QStringList accessKeyProblems(const QWidget& window);

// The rule's breaches in a menu bar and its menus, level by level.
QStringList menuAccessKeyProblems(const QMenuBar& bar);

} // namespace testing_support
