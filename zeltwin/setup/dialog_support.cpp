/*
 * Gives each text box one BoxHooks child object that filters its key presses and focus changes.
 * setKeyRule, onEveryKey, selectAllOnFocus and onFocusLost each find or create that same child by
 * its object name and fill in one of its fields, so they combine and may be called in any order.
 * On a key press the every-key action runs first, then the character rule, which can pass, swallow
 * or replace the typed character. The remaining helpers look up controls by name, refuse text the
 * settings file cannot hold, widen boxes to fit a sample text, and place dialogs over the main
 * window and within the screen.
 */
#include "dialog_support.h"

#include "platform/ansi_text.h"
#include "platform/prompter.h"
#include "zeltwin/shell/form_layout.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <algorithm>

namespace zeltwin::setup_ui {
namespace {

// Object name that marks the hooks child, so hooksFor reuses an existing one instead of installing
// a second filter on the same box.
constexpr const char* kHooksName = "zeltBoxHooks";

// Codes 0 to 30 and DEL bypass every rule, so backspace and the control chords behind copy and
// paste keep working in filtered boxes.
bool isControlCode(QChar c) { return c.unicode() <= 30 || c.unicode() == 127; }

// Keys that are not typed into a box: those that move the focus or press
// the dialog's default or cancel button, and a modifier pressed alone.
bool isNeverTyped(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// One per box: the filters installed on it.
class BoxHooks final : public QObject {
public:
    // Parented to the box, so it is destroyed with the box; it installs itself as the box's event
    // filter just once, here.
    explicit BoxHooks(QLineEdit* box) : QObject(box), box_(box)
    {
        setObjectName(QString::fromLatin1(kHooksName));
        box->installEventFilter(this);
    }

    KeyRule rule;
    std::function<void()> everyKey;
    std::function<void()> focusLost;
    bool selectOnFocus = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            if (selectOnFocus) {
                // After the click that brought the focus has placed the cursor.
                QTimer::singleShot(0, box_, [box = box_] { box->selectAll(); });
            }
            // Focus events are never consumed, so the box still handles its own focus as usual.
            return false;
        case QEvent::FocusOut:
            if (focusLost) focusLost();
            return false;
        default:
            return false;
        }
    }

private:
    bool keyPress(QKeyEvent* event)
    {
        // Runs even for a character the rule then swallows; only focus-moving keys, Enter, Escape
        // and lone modifiers are kept from it.
        if (everyKey && !isNeverTyped(event->key())) everyKey();
        const QString typed = event->text();
        // Keys with no text, with several characters at once, or with a control code are left to
        // the box untouched.
        if (!rule || typed.size() != 1 || isControlCode(typed[0])) return false;
        const std::optional<QChar> entered = rule(typed[0]);
        // The rule gave nothing: returning true swallows the key.
        if (!entered) return true;
        // Same character: the box inserts it itself through its normal handling.
        if (*entered == typed[0]) return false;
        // A replaced character, such as 'a' turned into 'A', is inserted by hand and the original
        // key swallowed; a read-only box gets nothing.
        if (!box_->isReadOnly()) box_->insert(QString(*entered));
        return true;
    }

    QLineEdit* box_;
};

BoxHooks& hooksFor(QLineEdit* box)
{
    // Reuses the box's existing hooks so each box keeps one filter; a new one is owned by the box
    // through its parent.
    if (auto* hooks = box->findChild<BoxHooks*>(QString::fromLatin1(kHooksName), Qt::FindDirectChildrenOnly))
        return *hooks;
    return *new BoxHooks(box);
}

// Only ASCII a to z are upper-cased; any other letter passes unchanged.
QChar upper(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? c.toUpper() : c; }

QString textOf(const QWidget* control)
{
    // Any other kind of control, or null, gives empty text, which storableOrRefused lets through.
    if (const auto* box = qobject_cast<const QLineEdit*>(control)) return box->text();
    if (const auto* list = qobject_cast<const QComboBox*>(control)) return list->currentText();
    return QString();
}

} // namespace

QWidget* findControl(const QWidget& parent, const QString& name)
{
    auto* found = parent.findChild<QWidget*>(name);
    // Logs on each failed lookup; the null result lets the setters below skip the missing control.
    if (!found) qWarning() << parent.objectName() << "has no control" << name;
    return found;
}

QString indexed(const char* arrayName, int index)
{
    // indexed("txtMap", 3) gives "txtMap_3".
    return QString::fromLatin1(arrayName) + QLatin1Char('_') + QString::number(index);
}

void setKeyRule(QLineEdit* box, KeyRule rule)
{
    // A null box, as findControl answers for a missing control, is ignored here and in the three
    // setters below.
    if (box) hooksFor(box).rule = std::move(rule);
}

void onEveryKey(QLineEdit* box, std::function<void()> action)
{
    if (box) hooksFor(box).everyKey = std::move(action);
}

void selectAllOnFocus(QLineEdit* box)
{
    if (box) hooksFor(box).selectOnFocus = true;
}

void onFocusLost(QLineEdit* box, std::function<void()> action)
{
    if (box) hooksFor(box).focusLost = std::move(action);
}

namespace keys {

KeyRule only(const QString& allowed)
{
    return [allowed](QChar c) -> std::optional<QChar> {
        if (allowed.contains(c)) return c;
        return std::nullopt;
    };
}

KeyRule upperThenOnly(const QString& allowed)
{
    return [allowed](QChar c) -> std::optional<QChar> {
        // Upper-cases before testing, so `allowed` needs only capitals: with kLettersAndDigits,
        // 'b' enters as 'B' and '-' is swallowed.
        const QChar u = upper(c);
        if (allowed.contains(u)) return u;
        return std::nullopt;
    };
}

KeyRule upperCase()
{
    return [](QChar c) -> std::optional<QChar> { return upper(c); };
}

KeyRule allBut(const QString& refused)
{
    return [refused](QChar c) -> std::optional<QChar> {
        if (refused.contains(c)) return std::nullopt;
        return c;
    };
}

} // namespace keys

bool storableOrRefused(platform::Prompter& prompter, const QString& title, const QList<StoredField>& fields)
{
    for (const StoredField& field : fields) {
        const QString character = platform::firstNonAnsiCharacter(textOf(field.control));
        // An empty answer lets the field pass; any other stops the loop at this field, so only the
        // first unstorable field is reported.
        if (character.isEmpty()) continue;
        prompter.message(platform::cannotStoreMessage(field.name, character), platform::Buttons::Ok,
                         platform::Icon::Exclamation, title);
        if (field.control) field.control->setFocus();
        return false;
    }
    return true;
}

void keepRoomFor(QLineEdit* box, const QString& sample)
{
    if (!box) return;
    // What the box itself adds around its text: the two-pixel side margins
    // a line edit keeps, its text and contents margins, and the cursor.
    constexpr int kSideMargin = 2;
    constexpr int kCursor = 1;
    const QMargins text = box->textMargins();
    const QMargins contents = box->contentsMargins();
    // The sample's advance plus the line edit's fixed side margins, cursor, text and contents
    // margins; the style then adds its frame around this.
    const int width = box->fontMetrics().horizontalAdvance(sample) + 2 * kSideMargin + kCursor + text.left() +
                      text.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QSize framed =
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, box->fontMetrics().height()), box);
    // Only ever raises the minimum, so a wider minimum set elsewhere is kept.
    box->setMinimumWidth(std::max(box->minimumWidth(), framed.width()));
}

void keepRoomForPath(QLineEdit* box)
{
    // Longer paths than this would stretch the dialog beyond a small
    // screen; they scroll.
    constexpr qsizetype kLongestShownPath = 72;
    // Measures only the first 72 characters of the starting text; a longer path scrolls inside the
    // box.
    keepRoomFor(box, box->text().left(kLongestShownPath));
}

void centreOver(QWidget& dialog, const QWidget* mainWindow)
{
    if (!mainWindow) return;
    const QRect main = mainWindow->frameGeometry();
    // Sized first so the frame size used below is the laid-out one.
    dialog.adjustSize();
    const QSize own = dialog.frameGeometry().size();
    // Main window at left 100, width 800, dialog 300 wide: left = 100 + 400 - 150 = 350; integer
    // division drops odd halves.
    dialog.move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
    keepWholeOnScreen(dialog);
}

void keepWholeOnScreen(QWidget& window)
{
    // Falls back to the primary screen for a window not yet on one; with no screen at all nothing
    // moves.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = window.frameGeometry();
    const QPoint inside = layout::keepOnScreen(frame.topLeft(), frame.size(), screen->availableGeometry());
    // Moves only when keepOnScreen changed the position.
    if (inside != frame.topLeft()) window.move(inside);
}

} // namespace zeltwin::setup_ui
