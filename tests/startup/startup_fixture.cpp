/*
 * Implements the start-up fixture. The constructor points the per-user config store at the
 * temporary folder and places a browser script there. writeSettings saves a complete settings
 * file, and start() builds the application from the fake prompter, clock, launcher, printer and
 * upload question, then runs its start-up. The destructor closes the window without prompts.
 * writeSettings must come before start(), because start-up reads Zelt.cfg from the program folder.
 * beforeStart runs between building the application and its start-up, so a test can adjust the
 * application before anything happens.
 */
#include "startup_fixture.h"

#include "zeltwin/shell/default_settings.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QFile>

namespace startup_tests {

// The time is recorded and onAsk runs before the script is read, so a hook can still change the
// answers. An empty script answers false.
bool ScriptedUploadQuestion::uploadSucceeded()
{
    askedAt.push_back(clock_.now());
    if (onAsk) onAsk();
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// Window positions go to an ini file in the test folder rather than the user's own store.
StartupFixture::StartupFixture()
    : programFolder(folder.path()),
      positions(std::make_unique<QSettings>(folder.file("user/positions.ini"), QSettings::IniFormat))
{
    // The registry store of this test's own user.
    qputenv("XDG_CONFIG_HOME", folder.file(QStringLiteral("config")).toUtf8());
    // Gives the browser setting a file that exists.
    folder.write("bin/browser", "#!/bin/sh\n");
}

StartupFixture::~StartupFixture()
{
    // There is nothing to close if start() was never called.
    if (!app_) return;
    // Leave without questions.
    app_->state().Unattended = true;
    app_->window().close();
}

void StartupFixture::writeSettings(const std::function<void(CService&)>& change)
{
    CService s(folder.path());
    // Starts from a new installation's defaults, which the lines below override.
    zeltwin::DoDefault(s, folder.file("Reports"), {folder.path(), QString(), QStringLiteral("Office Laser")});
    s.setName("Zelt Dental");
    s.setAccount("ABC");
    s.setProduction("1");
    s.setCompress("0");
    s.setUploadPath(folder.file("ECSFILE.TXT"));
    s.setStateUploadPath(folder.file("STATFILE.TXT"));
    s.setDownloadPath(folder.file("Reports"));
    s.setRepFormat("IMAGE");
    s.setRepMethod("LIST");
    s.setStateRepFormat("IMAGE");
    s.setStateRepMethod("LIST");
    s.setClaimDelete("0");
    s.setZeroByte("0");
    s.setStateDelete("0");
    s.setStateZeroByte("0");
    s.setLoginName("office");
    s.setPassword("secret");
    s.setBrowser(browser());
    s.setAutoLogin("1");
    s.setWebSite("web.example");
    s.setTrackMsg("1");
    // The test's change is applied after every default, so it wins, and before the save, so it is
    // in the file.
    if (change) change(s);
    s.setFileName(folder.file("Zelt.cfg"));
    // The settings file is always written as Zelt.cfg in the test folder.
    ASSERT_TRUE(s.Save());
}

QString StartupFixture::installProgram(const QString& name)
{
    const QString path = folder.write(name, "#!/bin/sh\n");
    // Adding the owner execute bit is what lets the program start the file directly instead of
    // through the shell.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

bool StartupFixture::start(const QStringList& arguments)
{
    // Replaces any application built by an earlier start() in the same test. printerInUse, when
    // set, is used instead of the recording printer.
    app_ = std::make_unique<zeltwin::app::ZeltApplication>(
        zeltwin::app::AppSeams{prompter, clock, launcher, printerInUse ? *printerInUse : printer, *positions,
                               question, platform::ProgramFolder(programFolder), appDataFolder, printerName},
        arguments);
    if (beforeStart) beforeStart(*app_);
    // Returns false when start-up ends the program rather than leaving the main window shown.
    return app_->start();
}

QAction* StartupFixture::item(const char* name) const
{
    // Returns null when no action has that object name.
    return app_->window().findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace startup_tests
