#pragma once
// Helpers the setup dialogs share: finding controls by their names, the
// key filters of the text boxes (a rule per typed character), selecting a
// box's text when it gets the focus, acting when it loses it, and placing
// a dialog over the main window.

#include <QChar>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace platform {
class Prompter;
}

namespace zeltwin::setup_ui {

// The widget named `name` below `parent`; a missing control is a fault of
// the dialog's form, reported once on the console, and answers null.
QWidget* findControl(const QWidget& parent, const QString& name);

template <typename W> W* control(const QWidget& parent, const QString& name)
{
    return qobject_cast<W*>(findControl(parent, name));
}

// "txtMap_3": a member of a control array.
QString indexed(const char* arrayName, int index);

// What a box does with one typed character whose code is above 30: the
// character to enter (possibly another one), or nothing to swallow it.
// Characters with codes of 30 and below (backspace, tab, enter, the
// control keys behind copy and paste) always pass.
using KeyRule = std::function<std::optional<QChar>(QChar)>;

void setKeyRule(QLineEdit* box, KeyRule rule);
// Called for every key pressed in the box, before its rule.
void onEveryKey(QLineEdit* box, std::function<void()> action);
void selectAllOnFocus(QLineEdit* box);
void onFocusLost(QLineEdit* box, std::function<void()> action);

namespace keys {
// Only characters of `allowed`.
KeyRule only(const QString& allowed);
// Letters a to z upper-cased, then only characters of `allowed`.
KeyRule upperThenOnly(const QString& allowed);
// Letters a to z upper-cased, everything else as typed.
KeyRule upperCase();
// Everything but the characters of `refused`.
KeyRule allBut(const QString& refused);
} // namespace keys

// Characters of site IDs and other codes.
inline constexpr const char* kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr const char* kDigits = "0123456789";

// Boxes that hold a path take every character a file name may hold here
// and keep the case as typed; only the field separator of the packed spool
// setting is refused where a box becomes one of its fields.
inline constexpr const char* kSpoolFieldSeparator = "|";

// A control whose text goes into the settings file, and the name the user
// knows it by (its label).
struct StoredField {
    QWidget* control; // a QLineEdit or a QComboBox
    QString name;
};

// The settings file holds Windows-1252 text only: the first field whose
// text has another character is named in a message box, gets the focus,
// and the answer is false. True when every text can be stored.
bool storableOrRefused(platform::Prompter& prompter, const QString& title, const QList<StoredField>& fields);

// Makes the box at least wide enough to show `sample` whole in its own
// font, so a layout short of room cannot squeeze it below that.
void keepRoomFor(QLineEdit* box, const QString& sample);

// A path box is made wide enough for the path it opens with (up to a
// long path's length), so the user reads the folder and the file name
// without scrolling through the box.
void keepRoomForPath(QLineEdit* box);

// Moves a window that sticks out of its screen back onto it, as little as
// it can.
void keepWholeOnScreen(QWidget& window);

// Left := main left + main width \ 2 - own width \ 2, top likewise, with
// whole-number halves; then whole on the screen. Nothing happens without a
// main window.
void centreOver(QWidget& dialog, const QWidget* mainWindow);

} // namespace zeltwin::setup_ui
