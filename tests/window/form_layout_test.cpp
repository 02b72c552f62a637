/*
 * Tests the layout helpers without showing a window: sizing the main form around its terminal,
 * choosing a terminal font size, keeping a stored position on the available screen, and converting
 * between twips and pixels. metrics() fixes every border and bar size, so each sizing test varies
 * only the screen and the terminal's natural size.
 */
#include "zeltwin/shell/form_layout.h"

#include <gtest/gtest.h>

using namespace zeltwin::layout;

namespace {

// The window is 8 pixels wider than the terminal and 90 + 30 + 20 = 140 pixels taller; a scroll
// bar takes 16 more.
FormMetrics metrics(QSize screen, QSize terminal)
{
    FormMetrics m;
    m.screen = screen;
    m.borderWidth = 8;
    m.borderHeight = 30;
    m.aboveTerminal = 90;
    m.statusBarHeight = 20;
    m.terminalNatural = terminal;
    m.scrollBarHeight = 16;
    return m;
}

} // namespace

TEST(SizeForm, WindowFollowsTheTerminalWhenTheScreenIsLargeEnough)
{
    const FormLayout out = sizeForm(metrics({1920, 1080}, {640, 400}));
    EXPECT_TRUE(out.terminalAutoSize);
    EXPECT_EQ(out.terminal, QSize(640, 400));
    // 648 = 640 + 8, and the height stacks to 90 + 400 + 30 + 20 = 540.
    EXPECT_EQ(out.window, QSize(648, 90 + 400 + 30 + 20));
    EXPECT_EQ(out.scrollAllowance, 0);
}

TEST(SizeForm, TooWideTerminalTakesTheScreenWidthAndRoomForAScrollBar)
{
    const FormLayout out = sizeForm(metrics({600, 1080}, {640, 400}));
    EXPECT_FALSE(out.terminalAutoSize);
    // 592 = 600 - 8, and 416 = 400 plus the 16-pixel scroll bar that the narrower terminal now
    // needs.
    EXPECT_EQ(out.terminal, QSize(592, 416));
    EXPECT_EQ(out.window, QSize(600, 90 + 416 + 30 + 20));
}

TEST(SizeForm, TooTallTerminalIsShortenedToTheUsableHeight)
{
    const FormLayout out = sizeForm(metrics({1920, 480}, {640, 400}));
    EXPECT_FALSE(out.terminalAutoSize);
    EXPECT_EQ(out.window.height(), 480 - kBottomReserve);
    // The window is capped at the screen height less kBottomReserve, and the terminal keeps what
    // is left after the 140 pixels of chrome.
    EXPECT_EQ(out.terminal.height(), 480 - kBottomReserve - (20 + 90 + 30));
}

TEST(SizeForm, TooWideAndTooTallEndsOneScrollBarAboveTheUsableHeight)
{
    const FormLayout out = sizeForm(metrics({600, 480}, {640, 400}));
    // With both limits reached, room for the scroll bar comes off the height cap rather than being
    // added to it.
    EXPECT_EQ(out.scrollAllowance, 16);
    EXPECT_EQ(out.window.width(), 600);
    EXPECT_EQ(out.window.height(), 480 - kBottomReserve - 16);
}

TEST(TerminalFont, RangeDependsOnScreenWidthAbove640Pixels)
{
    const FontRange small = terminalFontRange(640);
    EXPECT_EQ(small.start, 6);
    EXPECT_EQ(small.minimum, 7);
    EXPECT_EQ(small.maximum, 10);
    const FontRange large = terminalFontRange(641);
    EXPECT_EQ(large.start, 8);
    EXPECT_EQ(large.minimum, 9);
    EXPECT_EQ(large.maximum, 13);
}

TEST(TerminalFont, StopsAtTheFirstSizeThatReachesTheMinimum)
{
    std::vector<int> tried;
    // The callback reports the size actually obtained. 8 is below the minimum of 9, so 9 is tried
    // next and kept.
    const int taken = chooseTerminalFontSize({8, 9, 13}, [&](int size) {
        tried.push_back(size);
        return size;
    });
    EXPECT_EQ(taken, 9);
    EXPECT_EQ(tried, (std::vector<int>{8, 9}));
}

TEST(TerminalFont, AFontThatNeverGrowsEndsAfterTheMaximumKeepingItsLastSize)
{
    std::vector<int> tried;
    // Every size up to the maximum is tried, and the callback's last answer, 5, is returned rather
    // than the last size asked for.
    const int taken = chooseTerminalFontSize({6, 7, 10}, [&](int size) {
        tried.push_back(size);
        return 5;
    });
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(tried, (std::vector<int>{6, 7, 8, 9, 10}));
}

TEST(WindowPosition, KeptOnTheAvailableScreen)
{
    const QRect available(0, 0, 1000, 700);
    const QSize frame(400, 300);
    struct Case {
        QPoint stored;
        QPoint expected;
    } cases[] = {
        {{100, 50}, {100, 50}},       // inside: as stored
        {{5000, 4000}, {600, 400}},   // far right and below
        {{-300, -20}, {0, 0}},        // left of and above the screen
        {{700, 10}, {600, 10}},       // partly off the right edge
    };
    for (const auto& c : cases) EXPECT_EQ(keepOnScreen(c.stored, frame, available), c.expected) << c.stored.x();
    // An oversized frame is pinned at the area's top-left corner. An area starting at x = 1920
    // shifts only x onto it.
    EXPECT_EQ(keepOnScreen({50, 50}, {2000, 1000}, available), QPoint(0, 0));
    EXPECT_EQ(keepOnScreen({50, 50}, frame, QRect(1920, 0, 1280, 1024)), QPoint(1920, 50));
}

TEST(WindowPosition, CentredWithHalvesRoundedDown)
{
    // (1001 - 400) / 2 = 300.5 gives 300, and (701 - 301) / 2 = 200.
    EXPECT_EQ(centredOn(QRect(0, 0, 1001, 701), QSize(400, 301)), QPoint(300, 200));
}

TEST(WindowPosition, StoredTwipsBecomePixelsWithinBounds)
{
    EXPECT_EQ(twipsToPixels(1500), 100);
    EXPECT_EQ(twipsToPixels(1507.4), 100);
    EXPECT_EQ(twipsToPixels(-150), -10);
    // 15 twips make a pixel. An enormous value is capped at one billion twips' worth plus one
    // instead of overflowing an int.
    EXPECT_EQ(twipsToPixels(1e300), 1000000000 / kTwipsPerPixel + 1);
    EXPECT_EQ(pixelsToTwips(100), 1500);
}
