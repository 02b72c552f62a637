/*
 * Builds the main window under test from the fixture's fake state, prompter and clock, the
 * temporary program folder and a positions file inside it. writeSettings must run before start so
 * that the window finds Zelt.cfg. The fixture owns the window, and its destructor closes it
 * unattended so that a test which leaves it open ends without questions.
 */
#include "window_fixture.h"

#include <QAction>

WindowFixture::WindowFixture()
    : positions(std::make_unique<QSettings>(folder.file("user/positions.ini"), QSettings::IniFormat))
{
}

WindowFixture::~WindowFixture()
{
    if (window) {
        // Leave without questions.
        state.Unattended = true;
        window->close();
    }
}

void WindowFixture::writeSettings(const std::function<void(CService&)>& change)
{
    CService s(folder.path());
    s.setName("Zelt Dental");
    s.setAccount("ABC");
    s.setDevice("/dev/ttyUSB0");
    s.setRepFormat("IMAGE");
    s.setLoginName("office");
    s.setPassword("secret");
    if (change) change(s);
    s.setFileName(settingsPath());
    ASSERT_TRUE(s.Save());
}

zeltwin::TapiComm& WindowFixture::start()
{
    window = std::make_unique<zeltwin::TapiComm>(
        zeltwin::TapiCommContext{state, prompter, clock, platform::ProgramFolder(folder.path()), *positions,
                              QString(), QStringLiteral("Office Laser")});
    window->Display();
    return *window;
}

QAction* WindowFixture::item(const char* name) const
{
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

bool WindowFixture::closeWindow()
{
    const bool closed = window->close();
    // The window is destroyed only when it accepts the close; a refused close leaves it for the
    // destructor.
    if (closed) window.reset();
    return closed;
}
