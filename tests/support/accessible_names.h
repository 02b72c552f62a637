#pragma once
// What a screen reader hears of a window, read through the toolkit's
// accessibility interfaces as a reader gets them:
// - the window is announced as a window or a dialog;
// - every control the keyboard can reach has a name, without an access-key
//   marker, that is not merely its current value (a list named "5", a box
//   named by what is typed in it); the tabs of a tab bar are named by their
//   titles.

#include <QString>
#include <QStringList>

class QWidget;

namespace testing_support {

// The name a reader says for `w`, and its value.
QString heardName(QWidget* w);
QString heardValue(QWidget* w);

// The breaches in `window`, one readable line each; empty when none.
QStringList accessibleNameProblems(QWidget& window);

} // namespace testing_support
