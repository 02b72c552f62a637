#pragma once
// A desktop of the test's own: a virtual X server (Xvfb) on a free display
// with a window manager (openbox) on it, as a practice's desktop has one,
// and the X tools that look at and move its windows. Both are stopped when
// the object is dropped.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace window_tests {

class VirtualDesktop {
public:
    // The programs the desktop needs; those missing are named in whyNot().
    static QStringList neededPrograms();

    // Starts the server with one screen of `screen` pixels and the window
    // manager, with `home` as the user's home and configuration folder.
    VirtualDesktop(const QString& home, QSize screen);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    bool running() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }
    const QString& display() const { return display_; }

    // What a program started on this desktop gets: the display, the home and
    // configuration folders of the desktop's user, Qt on X.
    QProcessEnvironment environment() const;

    // Runs an X tool on the display; its output, or nullopt when it failed.
    std::optional<QByteArray> tool(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const;

    // The visible top-level window of process `pid` with the title `title`
    // that the window manager framed as an ordinary window; 0 when there is none.
    quint64 framedWindowOf(qint64 pid, const QString& title) const;
    // The titles of the visible windows of process `pid`, for a failure's message.
    QStringList windowTitlesOf(qint64 pid) const;
    // Where the window manager's frame of `window` is, and its size.
    std::optional<QRect> frameGeometry(quint64 window) const;

private:
    bool waitForWindowManager();

    QString home_;
    QString display_;
    QString whyNot_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> windowManager_;
};

} // namespace window_tests
