// Sends from the main window's own key whose call never connects: the
// test plays the modem on the far end of a pty pair and fails the call in
// each way a line can (the device gone while the modem is set up or while
// it dials, an ERROR answer to the dial, the user's Hang Up while dialling).
// Each send must end at once with the failed-call text, never with
// "Session Complete", and give the window back.

#include "../startup/startup_fixture.h"
#include "support/pty_pair.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QRegularExpression>
#include <poll.h>
#include <unistd.h>

namespace {

using platform::Answer;
using startup_tests::StartupFixture;

// What the modem does with each command.
enum class Modem { Answers, GoesAway, SaysError, SaysNothing };

struct Case {
    const char* name;
    Modem onSetUp;
    Modem onDial = Modem::SaysNothing;
    bool userHangsUp = false; // presses Hang Up once the dial is under way
    // Program time from the key to the end of the send: the hang-up takes
    // its pause, the modem's escape and its wait for an answer.
    double endsWithinSeconds = 1.0;
    QString lastStatus;
    QStringList statuses; // in this order, others may come between
    bool noSuchDevice = false; // the Device setting names no device at all
    // The terminal says "Unable to place call: " with the device and why.
    bool terminalNamesTheDevice = false;
    // ... and where the device is chosen.
    bool pointsToSetupModem = false;
};

class FailedCall : public StartupFixture {
protected:
    void SetUp() override
    {
        clock.setRealSleepMilliseconds(1);
        clock.onPump([this](const QDateTime&) { playModem(); });
    }

    // Runs a send against the modem of `c`; the statuses it showed.
    QStringList send(const Case& c)
    {
        case_ = &c;
        dialled_ = false;
        hungUp_ = false;
        heardHangUp_ = false;
        heard_.clear();
        writeSettings([&](CService& s) { s.setDevice(deviceOf(c)); });
        folder.write(QStringLiteral("ECSFILE.TXT"), "CLAIM\r\n");
        EXPECT_TRUE(start({QStringLiteral("SHOW")}));
        QStringList statuses;
        QObject::connect(&window(), &zeltwin::TapiComm::panelTextChanged, [&](const QString& key, const QString& text) {
            if (key == QLatin1String("Status")) statuses << text;
        });
        const qint64 startMs = clock.monotonicMilliseconds();
        item("SendClaims")->trigger();
        sendSeconds_ = (clock.monotonicMilliseconds() - startMs) / 1000.0;
        platform::pauseFor(clock, 2.0); // whatever is queued behind the send
        return statuses;
    }

    QString deviceOf(const Case& c) const
    {
        return c.noSuchDevice ? folder.file(QStringLiteral("ttyUSB9")) : line_.devicePath();
    }

    testing_support::PtyPair line_;
    double sendSeconds_ = 0;
    bool heardHangUp_ = false; // the modem was told ATH (after its escape)

private:
    void playModem()
    {
        if (!case_ || line_.master() < 0) return;
        pollfd p{line_.master(), POLLIN, 0};
        char buf[256];
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(line_.master(), buf, sizeof buf);
            if (n <= 0) break;
            heard_.append(buf, static_cast<int>(n));
        }
        for (qsizetype cr = heard_.indexOf('\r'); cr >= 0 && line_.master() >= 0; cr = heard_.indexOf('\r')) {
            const QByteArray command = heard_.left(cr).trimmed();
            heard_.remove(0, cr + 1);
            if (command == "ATE0V1") act(case_->onSetUp);
            if (command.endsWith("ATH")) heardHangUp_ = true;
            if (command.startsWith("ATDT")) {
                dialled_ = true;
                act(case_->onDial);
            }
        }
        if (case_->userHangsUp && dialled_ && !hungUp_) {
            hungUp_ = true;
            prompter.answerMessages({Answer::Yes});
            item("Hangup")->trigger();
        }
    }

    void act(Modem what)
    {
        switch (what) {
        case Modem::Answers: line_.send("\r\nOK\r\n"); return;
        case Modem::GoesAway: line_.closeMaster(); return;
        case Modem::SaysError: line_.send("\r\nERROR\r\n"); return;
        case Modem::SaysNothing: return;
        }
    }

    const Case* case_ = nullptr;
    QByteArray heard_;
    bool dialled_ = false;
    bool hungUp_ = false;
};

const QString kUnableToConnect = QStringLiteral("Unable to connect to Zelt Dental");

class FailedCalls : public FailedCall, public ::testing::WithParamInterface<Case> {};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TEST_P(FailedCalls, EndAtOnceWithTheFailedCallText)
{
    const Case& c = GetParam();
    ASSERT_TRUE(line_.ok());
    const QStringList statuses = send(c);
    const std::string shown = statuses.join(QStringLiteral(" | ")).toStdString();

    EXPECT_EQ(window().panelText(QStringLiteral("Status")), c.lastStatus) << shown;
    qsizetype at = 0;
    for (const QString& text : c.statuses) {
        at = statuses.indexOf(text, at);
        EXPECT_GE(at, 0) << text.toStdString() << " in " << shown;
        if (at < 0) break;
    }
    EXPECT_FALSE(statuses.contains(QStringLiteral("Session Complete"))) << shown;
    EXPECT_FALSE(statuses.contains(QStringLiteral("No answer"))) << shown;
    // Not at the end of a modem timer, let alone of the 900-second call wait.
    EXPECT_LT(sendSeconds_, c.endsWithinSeconds);
    EXPECT_FALSE(state().InSession);
    EXPECT_FALSE(app().sendProcedure().lastOutcome().uploadSucceeded);
    EXPECT_TRUE(item("SendClaims")->isEnabled());
    EXPECT_FALSE(item("Hangup")->isEnabled());
    EXPECT_FALSE(window().PDQComm1().portOpen());
    if (c.userHangsUp) {
        EXPECT_TRUE(heardHangUp_);
    }
    // The status bar only says the call failed; the terminal says where and why.
    const QString terminal = window().PDQComm1().text();
    const QString failedLine = QStringLiteral("Unable to place call: ") + deviceOf(c) + QStringLiteral(": ");
    EXPECT_EQ(terminal.contains(failedLine), c.terminalNamesTheDevice) << terminal.toStdString();
    if (c.pointsToSetupModem) {
        // The terminal breaks long lines at its width.
        const QString unbroken = QString(terminal).remove(QLatin1Char('\n'));
        EXPECT_TRUE(unbroken.contains(QStringLiteral("There is no device ") + deviceOf(c) + QLatin1Char('.')))
            << terminal.toStdString();
        EXPECT_TRUE(terminal.contains(
            QStringLiteral("Plug the modem in, or choose its device under \"Connect Using:\" in Setup, Modem.")))
            << terminal.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FailedCalls,
    ::testing::Values(
        Case{.name = "no such device",
             .onSetUp = Modem::Answers,
             .lastStatus = QStringLiteral("Unable to place call"),
             .statuses = {QStringLiteral("Configuring modem..."), QStringLiteral("Unable to place call")},
             .noSuchDevice = true,
             .terminalNamesTheDevice = true,
             .pointsToSetupModem = true},
        Case{.name = "device gone while the modem is set up",
             .onSetUp = Modem::GoesAway,
             .lastStatus = QStringLiteral("Unable to place call"),
             .statuses = {QStringLiteral("Configuring modem..."), QStringLiteral("Unable to place call")},
             .terminalNamesTheDevice = true},
        Case{.name = "device gone while dialling",
             .onSetUp = Modem::Answers,
             .onDial = Modem::GoesAway,
             .lastStatus = kUnableToConnect,
             .statuses = {QStringLiteral("Dialing..."), kUnableToConnect}},
        Case{.name = "ERROR answer to the dial",
             .onSetUp = Modem::Answers,
             .onDial = Modem::SaysError,
             .lastStatus = kUnableToConnect,
             .statuses = {QStringLiteral("Dialing..."), kUnableToConnect}},
        Case{.name = "Hang Up while dialling",
             .onSetUp = Modem::Answers,
             .userHangsUp = true,
             .endsWithinSeconds = 10.0,
             .lastStatus = kUnableToConnect,
             .statuses = {QStringLiteral("Dialing..."), QStringLiteral("Hanging up..."), kUnableToConnect}}),
    [](const ::testing::TestParamInfo<Case>& testInfo) {
        QString name = QString::fromLatin1(testInfo.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z]")), QString());
        return name.toStdString();
    });

} // namespace
