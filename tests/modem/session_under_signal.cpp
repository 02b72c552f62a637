// ZeltWin fetching reports over the line it is given, with the program's
// own handling of the end-of-program signals: the session signal tests
// start it, play the modem and the host on the far end, and end it from
// outside while its transfer program runs.
//
//   session_under_signal DEVICE PROGRAM-FOLDER

#include "support/fake_launcher.h"
#include "support/fake_prompter.h"
#include "support/recording_printer.h"
#include "zeltwin/app/zelt_application.h"
#include "zeltwin/shell/default_settings.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

class NoUploadQuestion final : public zeltwin::app::UploadQuestion {
public:
    bool uploadSucceeded() override { return false; }
};

bool writeSettings(const QString& folder, const QString& device)
{
    CService s(folder);
    const QString reports = QDir(folder).filePath(QStringLiteral("Reports"));
    zeltwin::DoDefault(s, reports, {folder, QString(), QStringLiteral("Office Laser")});
    s.setName(QStringLiteral("Zelt Dental"));
    s.setAccount(QStringLiteral("ABC"));
    s.setDevice(device);
    s.setProtocol(QStringLiteral("ZMODEM"));
    s.setDownloadPath(reports);
    s.setLoginName(QStringLiteral("office"));
    s.setPassword(QStringLiteral("secret"));
    s.setFileName(QDir(folder).filePath(QStringLiteral("Zelt.cfg")));
    return s.Save();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: session_under_signal DEVICE PROGRAM-FOLDER\n");
        return 2;
    }
    const QString device = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!writeSettings(folder, device)) return 2;

    testing_support::FakePrompter prompter;
    testing_support::FakeLauncher launcher;
    testing_support::RecordingPrinter printer;
    QSettings positions(QDir(folder).filePath(QStringLiteral("positions.ini")), QSettings::IniFormat);
    NoUploadQuestion question;
    zeltwin::app::ZeltApplication zeltWin({prompter, platform::systemClock(), launcher, printer, positions, question,
                                           platform::ProgramFolder(folder), QString(), QStringLiteral("Office Laser")},
                                          {QStringLiteral("SHOW")});
    zeltWin.endSessionOnTerminationSignals();
    if (!zeltWin.start()) return 3;
    // Tools, Get Reports: the session runs inside this call.
    zeltWin.window().findChild<QAction*>(QStringLiteral("mnuTools_3"))->trigger();
    return 0;
}
