#pragma once
// The main window's one-time layout, worked out apart from the widgets so
// that the rules can be checked on any screen size: the terminal keeps the
// size of its character grid unless the screen is too small for it, the
// terminal font is chosen by the screen width, and a stored window position
// is kept on the available screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

namespace zeltwin::layout {

// The old program kept positions in twips; at the usual 96 dots per inch a
// pixel is 15 twips.
inline constexpr int kTwipsPerPixel = 15;

// Kept free at the bottom of the screen (500 twips).
inline constexpr int kBottomReserve = 500 / kTwipsPerPixel;

struct FormMetrics {
    QSize screen;             // whole screen
    int borderWidth = 0;      // window frame width - client width
    int borderHeight = 0;     // window frame height - client height
    int aboveTerminal = 0;    // client height above the terminal (menus, toolbar, Frame1)
    int statusBarHeight = 0;
    QSize terminalNatural;    // the terminal's character grid in its font
    int scrollBarHeight = 0;  // a horizontal scroll bar
};

struct FormLayout {
    bool terminalAutoSize = true;
    QSize terminal;
    QSize window;       // with its frame
    int scrollAllowance = 0;
};

FormLayout sizeForm(const FormMetrics& m);

struct FontRange {
    int start;
    int minimum;
    int maximum;
};

// Wider than 640 pixels: 8, 9, 13; otherwise 6, 7, 10.
FontRange terminalFontRange(int screenWidthPixels);

// Tries sizes from the range's start upwards through `apply`, which sets a
// size and answers the size the font really took, until one takes at least
// the minimum or the maximum has been tried. Answers the size taken last.
int chooseTerminalFontSize(const FontRange& range, const std::function<int(int)>& apply);

// The top-left corner that keeps a window of `frame` size inside
// `available`, moving it as little as possible; a window larger than the
// available area keeps its top-left corner there.
QPoint keepOnScreen(QPoint topLeft, QSize frame, const QRect& available);

// Centre of the screen, halves rounded down as whole pixels.
QPoint centredOn(const QRect& screen, QSize frame);

// Twips as stored, read back as pixels (rounded to the nearest pixel).
int twipsToPixels(double twips);
int pixelsToTwips(int pixels);

} // namespace zeltwin::layout
