/*
 * Computes the main window's sizes, terminal font size and position as plain values, with no
 * widgets involved, so the rules run on given numbers. Twips conversions use the fixed ratio from
 * the header.
 */
#include "form_layout.h"

#include <algorithm>
#include <cmath>

namespace zeltwin::layout {

FormLayout sizeForm(const FormMetrics& m)
{
    const int usableWidth = m.screen.width();
    const int usableHeight = m.screen.height() - kBottomReserve;

    FormLayout out;
    out.terminal = m.terminalNatural;
    out.window.setWidth(out.terminal.width() + m.borderWidth);

    // Example: a screen 800 wide, a border of 8 and a terminal 900 wide give a 908-pixel window.
    // The terminal then narrows to 792 and gains the scroll bar's height as an allowance for a
    // horizontal scroll bar.
    if (out.window.width() > usableWidth) {
        out.terminalAutoSize = false;
        out.terminal.setWidth(usableWidth - m.borderWidth);
        out.window.setWidth(out.terminal.width() + m.borderWidth);
        out.scrollAllowance = m.scrollBarHeight;
        out.terminal.setHeight(out.terminal.height() + out.scrollAllowance);
    }

    const auto windowHeight = [&] {
        return m.aboveTerminal + out.terminal.height() + m.borderHeight + m.statusBarHeight;
    };
    out.window.setHeight(windowHeight());

    if (out.window.height() > usableHeight) {
        out.terminalAutoSize = false;
        // The terminal gets what is left of the usable height after the status bar, the part above
        // it, the frame and any scroll allowance, so the window comes to the usable height less
        // that allowance.
        out.terminal.setHeight(usableHeight
                               - (m.statusBarHeight + m.aboveTerminal + m.borderHeight + out.scrollAllowance));
        out.window.setHeight(windowHeight());
    }
    return out;
}

FontRange terminalFontRange(int screenWidthPixels)
{
    if (screenWidthPixels > 640) return {8, 9, 13};
    return {6, 7, 10};
}

int chooseTerminalFontSize(const FontRange& range, const std::function<int(int)>& apply)
{
    int size = range.start;
    int taken = 0;
    // With the range 8, 9, 13: if size 8 takes 8, that is below 9, so 9 is tried, and if it takes
    // 9 the loop ends.
    do {
        taken = apply(size);
        ++size;
    } while (taken < range.minimum && size <= range.maximum);
    return taken;
}

QPoint keepOnScreen(QPoint topLeft, QSize frame, const QRect& available)
{
    const auto clampAxis = [](int pos, int length, int start, int span) {
        const int last = start + span - length;
        // A frame longer than the span goes to the span's start, which keeps clamp's bounds in
        // order.
        if (last < start) return start;
        return std::clamp(pos, start, last);
    };
    return {clampAxis(topLeft.x(), frame.width(), available.left(), available.width()),
            clampAxis(topLeft.y(), frame.height(), available.top(), available.height())};
}

QPoint centredOn(const QRect& screen, QSize frame)
{
    return {screen.left() + screen.width() / 2 - frame.width() / 2,
            screen.top() + screen.height() / 2 - frame.height() / 2};
}

int twipsToPixels(double twips)
{
    // A stored value is untrusted text: bound it before it becomes an int.
    constexpr double kLimit = 1.0e9;
    if (!std::isfinite(twips)) return 0;
    return static_cast<int>(std::lround(std::clamp(twips, -kLimit, kLimit) / kTwipsPerPixel));
}

int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

} // namespace zeltwin::layout
