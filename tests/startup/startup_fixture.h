#pragma once
// ZeltWin put together in a temporary program folder, with the fake
// prompter, clock, launcher, printer and upload question, started from a
// command line as the program would be.

#include "support/fake_clock.h"
#include "support/fake_launcher.h"
#include "support/fake_prompter.h"
#include "support/recording_printer.h"
#include "support/temp_folder.h"
#include "zeltwin/app/zelt_application.h"
#include "zeltwin/shell/service.h"

#include <QSettings>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class QAction;

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace startup_tests {

// Answers "Was upload successful?" from a script ("No" when it runs out)
// and notes when it was asked.
class ScriptedUploadQuestion final : public zeltwin::app::UploadQuestion {
public:
    explicit ScriptedUploadQuestion(platform::FakeClock& clock) : clock_(clock) {}
    bool uploadSucceeded() override;

    std::deque<bool> answers;
    std::vector<QDateTime> askedAt;
    std::function<void()> onAsk;

private:
    platform::FakeClock& clock_;
};

class StartupFixture : public ::testing::Test {
protected:
    StartupFixture();
    ~StartupFixture() override;

    // Writes Zelt.cfg: the defaults of a new installation with site "ABC", claims and statements "IMAGE" with a
    // "LIST" listing, the claim file ECSFILE.TXT and the statement file
    // STATFILE.TXT in the program folder, a web login, an existing browser,
    // the web host "web.example" and no tracking question.
    void writeSettings(const std::function<void(CService&)>& change = {});
    // An executable file in the program folder (a program we may start).
    QString installProgram(const QString& name);
    QString browser() const { return folder.file("bin/browser"); }

    // Builds the program and runs its start-up; true when it goes on with
    // the main window shown.
    bool start(const QStringList& arguments);
    zeltwin::app::ZeltApplication& app() { return *app_; }
    zeltwin::TapiComm& window() { return app_->window(); }
    ProgramState& state() { return app_->state(); }
    QAction* item(const char* name) const;

    testing_support::TempFolder folder;
    // Where the program runs and what it finds around it; start() uses
    // them. The program folder is `folder` itself unless a test moves it.
    QString programFolder;
    QString appDataFolder;
    QString printerName = QStringLiteral("Office Laser");
    testing_support::FakePrompter prompter;
    platform::FakeClock clock;
    testing_support::FakeLauncher launcher;
    testing_support::RecordingPrinter printer;
    // A printer the program prints through instead of `printer`.
    platform::Printer* printerInUse = nullptr;
    // Runs once the program is put together, before its start-up.
    std::function<void(zeltwin::app::ZeltApplication&)> beforeStart;
    std::unique_ptr<QSettings> positions;
    ScriptedUploadQuestion question{clock};
    std::unique_ptr<zeltwin::app::ZeltApplication> app_;
};

} // namespace startup_tests
