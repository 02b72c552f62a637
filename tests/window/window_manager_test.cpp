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

// The office's smallest screen, where the window fills nearly all of it, and
// a common one, where it may stand anywhere.
class WindowManagerStarts : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override
    {
        desktop = std::make_unique<VirtualDesktop>(folder.file(QStringLiteral("home")), GetParam());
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

    // The frame once it stopped moving (the window manager and the program
    // may each place it after it is shown).
    std::optional<QRect> settledFrame(quint64 window) const
    {
        std::optional<QRect> last;
        int same = 0;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const auto now = desktop->frameGeometry(window);
            same = now && now == last ? same + 1 : 0;
            last = now;
            if (same == 3) return last;
            QThread::msleep(120);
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

TEST_P(WindowManagerStarts, TenStartsLeaveTheWindowWhereItWasClosed)
{
    // Where the user moves the window: a share of the room the screen
    // leaves around its frame, so the window stays whole on the screen.
    struct Share {
        double x, y;
    };
    const struct {
        CloseBy closeBy;
        std::optional<Share> moveTo;
    } starts[] = {
        {CloseBy::Menu, {}}, // no stored position yet: centred
        {CloseBy::WindowManager, {}},
        {CloseBy::Menu, Share{0.5, 0.0}}, // the title bar against the top edge
        {CloseBy::WindowManager, {}},
        {CloseBy::Menu, {}},
        {CloseBy::WindowManager, Share{0.05, 0.5}},
        {CloseBy::Menu, {}},
        {CloseBy::WindowManager, {}},
        {CloseBy::WindowManager, Share{1.0, 1.0}}, // the far corner
        {CloseBy::Menu, {}},
    };
    const QRect screen(QPoint(0, 0), GetParam());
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
            EXPECT_EQ(opened->topLeft(), *expected) << "opened elsewhere than it was closed";
        }
        EXPECT_TRUE(screen.contains(*opened)) << "not whole on the screen: " << ::testing::PrintToString(opened->topLeft());
        expected = opened->topLeft();
        if (s.moveTo) {
            const QSize room = screen.size() - opened->size();
            const QPoint to(int(room.width() * s.moveTo->x), int(room.height() * s.moveTo->y));
            moveFrame(window, to);
            const auto moved = settledFrame(window);
            ASSERT_TRUE(moved);
            EXPECT_LE((moved->topLeft() - to).manhattanLength(), 2)
                << "asked " << ::testing::PrintToString(to) << ", moved to " << ::testing::PrintToString(moved->topLeft());
            expected = moved->topLeft();
        }
        close(window, s.closeBy);
        ASSERT_TRUE(zeltWin.waitForFinished(15000))
            << "did not close; its windows: "
            << desktop->windowTitlesOf(zeltWin.processId()).join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(zeltWin.exitCode(), 0);
        EXPECT_EQ(storedPosition(), expected) << "stored a position other than the frame's";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManagerStarts, ::testing::Values(QSize(800, 600), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize>& screen) {
                             return "Screen" + std::to_string(screen.param.width()) + "x"
                                    + std::to_string(screen.param.height());
                         });

} // namespace
