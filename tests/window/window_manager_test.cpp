// The built ZeltWin started again and again on a desktop with a window
// manager, closed by its menu and by the window manager, moved up to the
// screen's top edge: it opens where it was closed, and the position stored
// for the user is where its frame really was. A window manager puts the
// frame around the window itself, so a frame position taken for the
// window's inside would move the window down or up by the title bar at
// every start.

#include "support/temp_folder.h"
#include "support/test_outcome.h"
#include "virtual_desktop.h"
#include "zeltwin/shell/product_info.h"
#include "zeltwin/shell/service.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

// How a failing case shows a position.
static void PrintTo(const QPoint& p, std::ostream* out) { *out << '(' << p.x() << ", " << p.y() << ')'; }

namespace {

using window_tests::VirtualDesktop;

constexpr int kTwipsPerPixel = 15;

enum class CloseBy { Menu, WindowManager };

class WindowManagerStarts : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = std::make_unique<VirtualDesktop>(folder.file(QStringLiteral("home")));
        if (!desktop->running()) SKIP_UNLESS_REQUIRED(desktop->whyNot().toStdString());
        program = folder.file(QStringLiteral("Zelt/ZeltWin"));
        folder.write(QStringLiteral("Zelt/.keep"), {});
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELT_PROGRAM_DIR "/ZeltWin"), program));
        writeSettings();
    }

    // A program folder set up as an office leaves it: nothing to ask on exit.
    void writeSettings() const
    {
        CService s(folder.file(QStringLiteral("Zelt")));
        s.setName(QStringLiteral("Zelt"));
        s.setAccount(QStringLiteral("ABC"));
        s.setNumber(QStringLiteral("TOLLFREE"));
        s.setProtocol(QStringLiteral("ZMODEM"));
        s.setRepFormat(QStringLiteral("IMAGE"));
        s.setRepMethod(QStringLiteral("LIST"));
        s.setLoginName(QStringLiteral("office"));
        s.setPassword(QStringLiteral("secret"));
        s.setFileName(folder.file(QStringLiteral("Zelt/Zelt.cfg")));
        ASSERT_TRUE(s.Save());
    }

    // The per-user position as the program stored it, in pixels.
    std::optional<QPoint> storedPosition() const
    {
        const QString path = folder.file(QStringLiteral("home/config/ZeltWin/")) + zeltwin::product::productName()
                             + QStringLiteral(".conf");
        QSettings stored(path, QSettings::IniFormat);
        const QString top = stored.value(QStringLiteral("MainForm/Top")).toString();
        const QString left = stored.value(QStringLiteral("MainForm/Left")).toString();
        if (top.isEmpty() || left.isEmpty()) return std::nullopt;
        // Whole pixels in twips: anything else is not what the frame was.
        if (top.toInt() % kTwipsPerPixel != 0 || left.toInt() % kTwipsPerPixel != 0) return QPoint(-99999, -99999);
        return QPoint(left.toInt() / kTwipsPerPixel, top.toInt() / kTwipsPerPixel);
    }

    // Starts the program and waits for its main window to be framed.
    quint64 start(QProcess& zeltWin) const
    {
        zeltWin.setProcessEnvironment(desktop->environment());
        zeltWin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zeltWin.start(program, {QStringLiteral("SHOW")});
        if (!zeltWin.waitForStarted(10000)) return 0;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && zeltWin.state() == QProcess::Running) {
            if (const quint64 window = desktop->framedWindowOf(zeltWin.processId(), QStringLiteral("ZeltWin")))
                return window;
            QThread::msleep(100);
        }
        return 0;
    }

    // The frame's position once it stopped moving (the window manager and
    // the program may each place it after it is shown).
    std::optional<QPoint> settledFrame(quint64 window) const
    {
        std::optional<QPoint> last;
        int same = 0;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const auto now = desktop->framePosition(window);
            same = now && now == last ? same + 1 : 0;
            last = now;
            if (same == 4) return last;
            QThread::msleep(150);
        }
        return std::nullopt;
    }

    void moveFrame(quint64 window, QPoint to) const
    {
        // Asked of the window manager the way a desktop's tools ask it:
        // the frame's corner, with the window's own gravity.
        ASSERT_TRUE(desktop->tool(QStringLiteral("wmctrl"),
                                  {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(window),
                                   QStringLiteral("-e"), QStringLiteral("0,%1,%2,-1,-1").arg(to.x()).arg(to.y())}));
    }

    void close(quint64 window, CloseBy by) const
    {
        const QString id = QString::number(window);
        if (by == CloseBy::WindowManager) {
            // The window manager's close: WM_DELETE_WINDOW to the program.
            ASSERT_TRUE(desktop->tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), id}));
            return;
        }
        // File, Exit from the keyboard, as a user without a mouse does.
        ASSERT_TRUE(desktop->tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
        ASSERT_TRUE(desktop->tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"),
                                                              QStringLiteral("300"), QStringLiteral("alt+f"),
                                                              QStringLiteral("x")}));
    }

    testing_support::TempFolder folder;
    std::unique_ptr<VirtualDesktop> desktop;
    QString program;
};

TEST_F(WindowManagerStarts, TenStartsLeaveTheWindowWhereItWasClosed)
{
    const struct {
        CloseBy closeBy;
        std::optional<QPoint> moveTo; // moved by the user before closing
    } starts[] = {
        {CloseBy::Menu, {}}, // no stored position yet: centred
        {CloseBy::WindowManager, {}},
        {CloseBy::Menu, QPoint(300, 0)}, // the title bar against the top edge
        {CloseBy::WindowManager, {}},
        {CloseBy::Menu, {}},
        {CloseBy::WindowManager, QPoint(40, 2)},
        {CloseBy::Menu, {}},
        {CloseBy::WindowManager, {}},
        {CloseBy::WindowManager, QPoint(420, 160)},
        {CloseBy::Menu, {}},
    };
    std::optional<QPoint> expected;
    int n = 0;
    for (const auto& s : starts) {
        ++n;
        SCOPED_TRACE("start " + std::to_string(n));
        QProcess zeltWin;
        const quint64 window = start(zeltWin);
        ASSERT_NE(window, 0u) << "no main window";
        const auto opened = settledFrame(window);
        ASSERT_TRUE(opened) << "the window did not settle";
        if (expected) {
            EXPECT_EQ(*opened, *expected) << "opened elsewhere than it was closed";
        }
        EXPECT_GE(opened->y(), 0) << "title bar above the screen";
        EXPECT_GE(opened->x(), 0);
        expected = opened;
        if (s.moveTo) {
            moveFrame(window, *s.moveTo);
            const auto moved = settledFrame(window);
            ASSERT_TRUE(moved);
            EXPECT_LE((*moved - *s.moveTo).manhattanLength(), 2) << "moved to " << ::testing::PrintToString(*moved);
            expected = moved;
        }
        close(window, s.closeBy);
        ASSERT_TRUE(zeltWin.waitForFinished(15000))
            << "did not close; its windows: "
            << desktop->windowTitlesOf(zeltWin.processId()).join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(zeltWin.exitCode(), 0);
        EXPECT_EQ(storedPosition(), expected) << "stored a position other than the frame's";
    }
}

} // namespace
