// Whole sessions of the program against the host emulator over a pty pair:
// the send dials through the telephony control, the host script logs on
// through the serial wait loop with the derived password, uploads the
// prepared file, fetches the waiting reports and logs off.

#include "../startup/startup_fixture.h"
#include "host_emulator_process.h"
#include "support/pty_pair.h"
#include "zeltwin/send/host_password.h"
#include "zeltwin/shell/tapi_comm.h"

#include <QAction>
#include <QDir>

#include "zeltwin/send/serial_terminal.h"

namespace {

using startup_tests::StartupFixture;

class WholeSession : public StartupFixture {
protected:
    testing_support::PtyPair line;
    testing_support::TempFolder hostFolder;
    HostEmulatorProcess host;

    void SetUp() override
    {
        ASSERT_TRUE(line.ok());
        // Fake time runs a few times faster than real time, yet the real
        // programs on the line get real time between the polls.
        clock.setRealSleepMilliseconds(3);
    }

    void startHost(const QStringList& extra)
    {
        hostFolder.write(QStringLiteral("ABCR"), "First report\r\n");
        hostFolder.write(QStringLiteral("ABCR2"), "Second report\r\n");
        QStringList options{QStringLiteral("--logon"), QStringLiteral("ABC"), QStringLiteral("--password"),
                            zeltwin::MakeHostPassword(QStringLiteral("ABC")), QStringLiteral("--upload-dir"),
                            hostFolder.path(), QStringLiteral("--report"), hostFolder.file(QStringLiteral("ABCR")),
                            QStringLiteral("--report"), hostFolder.file(QStringLiteral("ABCR2")),
                            QStringLiteral("--guard-ms"), QStringLiteral("100"), QStringLiteral("--ring-ms"),
                            QStringLiteral("50")};
        ASSERT_TRUE(host.start(line, options + extra));
    }

    void startProgram(const QString& protocol)
    {
        writeSettings([&](CService& s) {
            s.setDevice(line.devicePath());
            s.setProtocol(protocol);
            s.setProduction("0");
        });
        folder.write("ECSFILE.TXT", "CLAIM ONE\r\nCLAIM TWO\r\n");
        ASSERT_TRUE(start({"SHOW"}));
    }
};

class WholeSessionByProtocol : public WholeSession, public ::testing::WithParamInterface<const char*> {};

TEST_P(WholeSessionByProtocol, ClaimsGoUpAndReportsComeDown)
{
    startHost({});
    startProgram(QString::fromLatin1(GetParam()));
    item("SendClaims")->trigger();

    const std::string log = host.log().toStdString();
    EXPECT_TRUE(state().UploadSucceeded) << log;
    EXPECT_TRUE(state().DownloadSucceeded) << log;
    EXPECT_FALSE(state().InSession);
    EXPECT_TRUE(host.log().contains(QStringLiteral("LOGON OK ABC")));
    EXPECT_TRUE(host.log().contains(QStringLiteral("MODE T")));
    EXPECT_TRUE(host.log().contains(QStringLiteral("LOGOFF")));
    const QStringList uploaded = QDir(hostFolder.path()).entryList({QStringLiteral("*.ABC")}, QDir::Files);
    ASSERT_EQ(uploaded.size(), 1) << log;
    EXPECT_EQ(hostFolder.read(uploaded[0]), "CLAIM ONE\r\nCLAIM TWO\r\n");
    // Both reports came down and went to the printer.
    QStringList printed;
    for (const auto& document : printer.documents) printed += document.allLines();
    EXPECT_TRUE(printed.join(u'\n').contains(QStringLiteral("First report")));
    EXPECT_TRUE(printed.join(u'\n').contains(QStringLiteral("Second report")));
    EXPECT_TRUE(window().PDQComm1().text().contains(QStringLiteral("TRANSMISSION SUCCESSFUL")));
}

// What the host or the line does, and where the send ends.
TEST_F(WholeSession, HostScenarios)
{
    struct Case {
        const char* name;
        QStringList hostOptions;
        const char* mode;
        bool uploaded;
        bool downloaded;
        const char* terminalText;
        const char* hostLog;
    };
    const Case cases[] = {
        {"busy, then answered on the redial", {"--dial", "busy,connect"}, "SEND", true, true,
         "TRANSMISSION SUCCESSFUL", "DIAL"},
        {"no reports waiting", {"--dial", "connect", "--calls", "1"}, "GET", false, false,
         "[There are no files to download at this time]", "NO REPORTS"},
        {"upload refused by the host", {"--fail-upload", "report"}, "SEND", false, false, "** FAILED **",
         "UPLOAD OK"},
        {"carrier lost after the logon", {"--drop-at", "production"}, "SEND", false, false,
         "ERROR: Claims not transmitted.", "DROP at production"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::PtyPair caseLine;
        HostEmulatorProcess caseHost;
        hostFolder.write(QStringLiteral("ABCR"), "First report\r\n");
        QStringList options{QStringLiteral("--logon"), QStringLiteral("ABC"), QStringLiteral("--password"),
                            zeltwin::MakeHostPassword(QStringLiteral("ABC")), QStringLiteral("--upload-dir"),
                            hostFolder.path(), QStringLiteral("--guard-ms"), QStringLiteral("100"),
                            QStringLiteral("--ring-ms"), QStringLiteral("50")};
        if (QString::fromLatin1(c.mode) == QStringLiteral("SEND"))
            options << QStringLiteral("--report") << hostFolder.file(QStringLiteral("ABCR"));
        ASSERT_TRUE(caseHost.start(caseLine, options + c.hostOptions));
        app_.reset();
        writeSettings([&](CService& s) {
            s.setDevice(caseLine.devicePath());
            s.setProtocol("ZMODEM");
        });
        folder.write("ECSFILE.TXT", "CLAIM ONE\r\n");
        ASSERT_TRUE(start({"SHOW"}));
        item(QString::fromLatin1(c.mode) == QStringLiteral("GET") ? "mnuTools_3" : "SendClaims")->trigger();

        const std::string log = caseHost.log().toStdString();
        EXPECT_EQ(state().UploadSucceeded, c.uploaded) << log;
        EXPECT_EQ(state().DownloadSucceeded, c.downloaded) << log;
        EXPECT_FALSE(state().InSession);
        EXPECT_TRUE(window().PDQComm1().text().contains(QString::fromLatin1(c.terminalText)))
            << window().PDQComm1().text().toStdString();
        EXPECT_TRUE(caseHost.log().contains(QString::fromLatin1(c.hostLog))) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, WholeSessionByProtocol, ::testing::Values("ZMODEM", "KERMIT"));

} // namespace
