/*
 * Starts a private Xvfb server with an openbox window manager on it, then answers questions about
 * that desktop's windows by running command-line X tools against it and parsing their text output.
 * The constructor checks that the tools are installed, starts Xvfb and reads the display number it
 * chooses, then starts openbox and polls wmctrl until the manager names itself. Any failure is
 * recorded in whyNot_, which leaves the object not running. Every query goes through tool(), which
 * uses environment(), so all queries share the same display, home folders and C locale.
 */
#include "virtual_desktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace window_tests {

namespace {

// Milliseconds allowed, counted separately, first for Xvfb to report its display and then for
// openbox to take it.
constexpr int kStartMs = 15000;

// A null or already stopped process is left alone, so the destructor may call this even when the
// constructor returned early; otherwise it asks the process to end and kills it after five
// seconds.
void stop(std::unique_ptr<QProcess>& process)
{
    if (!process || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// The number after `label` in a tool's output (xwininfo's "Absolute
// upper-left X:  233"), or nullopt.
std::optional<int> numberAfter(const QByteArray& output, const QString& label)
{
    // The label is escaped so its colons match literally, and it is followed by any whitespace and
    // an optionally negative integer; only the first occurrence counts, so "Width:" against
    // "Width: 640" captures 640.
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(output));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

} // namespace

QStringList VirtualDesktop::neededPrograms()
{
    // Xvfb and openbox, and from x11-utils, xdotool and wmctrl the tools
    // that find, measure, move and close windows.
    return {QStringLiteral("Xvfb"),    QStringLiteral("openbox"), QStringLiteral("xdotool"),
            QStringLiteral("xwininfo"), QStringLiteral("xprop"),   QStringLiteral("wmctrl")};
}

VirtualDesktop::VirtualDesktop(const QString& home, QSize screen) : home_(home)
{
    // Every missing program is collected before returning, so whyNot names them all at once.
    QStringList missing;
    for (const QString& program : neededPrograms())
        if (QStandardPaths::findExecutable(program).isEmpty()) missing << program;
    if (!missing.isEmpty()) {
        whyNot_ = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return;
    }
    QDir().mkpath(home_ + QStringLiteral("/config"));
    QDir().mkpath(home_ + QStringLiteral("/runtime"));
    // The XDG base directory rules require the runtime folder to be reachable by its owner alone
    // (mode 0700).
    QFile::setPermissions(home_ + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The server picks a free display itself and writes its number, so
    // that tests of other checkouts on the machine never collide.
    server_ = std::make_unique<QProcess>();
    // Only the display number is read from standard output; standard error is kept apart for the
    // failure message below.
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1 makes Xvfb write the display number it picked to its standard output; for an
    // 800 by 600 screen the screen argument is "800x600x24".
    server_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"),
                                            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    const QDeadlineTimer deadline(kStartMs);
    // Polls in 200 ms steps until a newline ends the number, the deadline passes or Xvfb exits.
    while (!number.contains('\n') && !deadline.hasExpired() && server_->state() != QProcess::NotRunning) {
        server_->waitForReadyRead(200);
        number += server_->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        whyNot_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server_->readAllStandardError());
        return;
    }
    // Output "99\n" is trimmed to "99", giving ":99".
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    windowManager_ = std::make_unique<QProcess>();
    // This must follow the assignment of display_, because environment() reads it to point openbox
    // at the new server.
    windowManager_->setProcessEnvironment(environment());
    windowManager_->setProcessChannelMode(QProcess::MergedChannels);
    windowManager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // An openbox that exits, or never names itself within kStartMs, leaves the desktop not
    // running; its process is still stopped by the destructor.
    if (!waitForWindowManager()) whyNot_ = QStringLiteral("openbox did not take the display ") + display_;
}

VirtualDesktop::~VirtualDesktop()
{
    // The window manager is a client of the server, so it is stopped first.
    stop(windowManager_);
    stop(server_);
}

QProcessEnvironment VirtualDesktop::environment() const
{
    // Starts from the test process's own environment so that PATH and the rest carry over. The
    // Wayland display and the session manager are dropped so that started programs reach nothing
    // of the surrounding session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home_);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_ + QStringLiteral("/runtime"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    // The tools' output is read: their own words, whatever the desktop's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

std::optional<QByteArray> VirtualDesktop::tool(const QString& program, const QStringList& arguments,
                                               int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    // A tool that hangs is killed and reported as failed, like one that crashes or exits non-zero;
    // standard error is never part of the result.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

bool VirtualDesktop::waitForWindowManager()
{
    const QDeadlineTimer deadline(kStartMs);
    // Polls every 100 ms and gives up early if openbox has exited.
    while (!deadline.hasExpired() && windowManager_->state() != QProcess::NotRunning) {
        // A window manager that follows the desktop conventions names itself
        // on the root window once it manages the screen.
        if (const auto out = tool(QStringLiteral("wmctrl"), {QStringLiteral("-m")}, 2000);
            out && out->contains("Openbox"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

quint64 VirtualDesktop::framedWindowOf(qint64 pid, const QString& title) const
{
    // The escaped title is anchored at both ends, so only a window whose whole title matches is
    // found; a failed search gives 0.
    const auto found = tool(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(pid), QStringLiteral("--name"),
                             QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    if (!found) return 0;
    // Ids come one per line; blank lines, such as the one after the final newline, are skipped,
    // and the first framed normal window wins.
    for (const QByteArray& id : found->split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        const auto props = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::fromLatin1(id.trimmed()),
                                                          QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                                          QStringLiteral("_NET_FRAME_EXTENTS")});
        // An ordinary window first of all (a splash screen names "normal"
        // only as its last choice), with a frame around it.
        if (props && props->contains("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL")
            && props->contains("_NET_FRAME_EXTENTS(CARDINAL) ="))
            return id.trimmed().toULongLong();
    }
    return 0;
}

QStringList VirtualDesktop::windowTitlesOf(qint64 pid) const
{
    QStringList titles;
    const auto found = tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--pid"), QString::number(pid),
                                                        QStringLiteral("--name"), QStringLiteral(".")});
    // A failed search yields an empty list, and a window whose name cannot be read still adds an
    // empty title, so every window found appears.
    for (const QByteArray& id : found.value_or(QByteArray()).split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        const auto name = tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::fromLatin1(id.trimmed())});
        titles << QString::fromUtf8(name.value_or(QByteArray()).trimmed());
    }
    return titles;
}

std::optional<QRect> VirtualDesktop::frameGeometry(quint64 window) const
{
    const QString id = QString::number(window);
    // xwininfo gives the inside of the window, and _NET_FRAME_EXTENTS gives the frame widths that
    // the window manager adds around it.
    const auto info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto extents = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!info || !extents) return std::nullopt;
    const auto x = numberAfter(*info, QStringLiteral("Absolute upper-left X:"));
    const auto y = numberAfter(*info, QStringLiteral("Absolute upper-left Y:"));
    const auto width = numberAfter(*info, QStringLiteral("Width:"));
    const auto height = numberAfter(*info, QStringLiteral("Height:"));
    // left, right, top, bottom: the frame's widths around the window.
    const QRegularExpressionMatch sides =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(QString::fromLatin1(*extents));
    // Any field missing, such as extents not yet set by the window manager, gives nullopt rather
    // than a partial rectangle.
    if (!x || !y || !width || !height || !sides.hasMatch()) return std::nullopt;
    const int left = sides.captured(1).toInt(), right = sides.captured(2).toInt();
    const int top = sides.captured(3).toInt(), bottom = sides.captured(4).toInt();
    // A window at (105, 130), 640 by 480, with extents 1, 1, 24, 1 gives the frame QRect(104, 106,
    // 642, 505).
    return QRect(*x - left, *y - top, *width + left + right, *height + top + bottom);
}

} // namespace window_tests
