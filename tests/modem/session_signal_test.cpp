// ZeltWin asked to end (SIGTERM, SIGINT, SIGHUP) or killed while its
// transfer program runs in a session: the test plays the modem and the host
// on the far end of a pty pair until the program's `rz` waits for the
// reports, then signals the program.

#include "support/pty_pair.h"
#include "support/temp_folder.h"
#include "zeltwin/line/receive_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The state letter of process `pid` from /proc, and its parent and name.
struct ProcessInfo {
    char state = 0;
    qint64 parent = 0;
    QByteArray name;
};

std::optional<ProcessInfo> processInfo(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
    if (open < 0 || close < open || close + 4 >= text.size()) return std::nullopt;
    const QList<QByteArray> rest = text.mid(close + 2).split(' ');
    if (rest.size() < 2) return std::nullopt;
    return ProcessInfo{rest[0].at(0), rest[1].toLongLong(), text.mid(open + 1, close - open - 1)};
}

// A process that has ended (a zombie has let go of everything it held).
bool ended(qint64 pid)
{
    const auto info = processInfo(pid);
    return !info || info->state == 'Z';
}

bool eventually(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

class SessionSignal : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    // Starts the program and plays the modem and the host until the
    // program's transfer program waits for the reports; its process id.
    qint64 runUntilTheTransfer()
    {
        EXPECT_TRUE(line_.ok());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.file(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir().mkpath(temporaryFolder());
        env.insert(QStringLiteral("TMPDIR"), temporaryFolder());
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(QStringLiteral(SESSION_UNDER_SIGNAL), {line_.devicePath(), folder_.path()});
        if (!program_.waitForStarted(5000)) return 0;

        if (hear("ATE0V1\r").isEmpty()) return 0;
        line_.send("\r\nOK\r\n");
        if (hear("ATDT").isEmpty() || hear("\r").isEmpty()) return 0;
        line_.send("\r\nCONNECT 33600\r\n");
        for (const char* prompt : {"Logon ID: ", "What is your password? ", "Production or Test? ",
                                   "Submitter/Provider or Payer? ", "Download or Upload? ",
                                   "Select a file transfer protocol: "}) {
            line_.send(prompt);
            if (hear("\r").isEmpty()) return 0;
        }
        line_.send("Begin your download now...\r\n");
        qint64 transfer = 0;
        eventually([&] { return (transfer = childNamed("rz")) != 0; }, 15000);
        return transfer;
    }

    // What the program sent up to and including `marker`; empty when it
    // did not come.
    QByteArray hear(const QByteArray& marker, int timeoutMs = 15000)
    {
        eventually([&] {
            heard_ += line_.receiveFor(20);
            return heard_.contains(marker);
        }, timeoutMs);
        const qsizetype at = heard_.indexOf(marker);
        if (at < 0) return {};
        const QByteArray said = heard_.left(at + marker.size());
        heard_.remove(0, said.size());
        return said;
    }

    qint64 childNamed(const QByteArray& name) const
    {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number) continue;
            const auto info = processInfo(pid);
            if (info && info->parent == program_.processId() && info->name == name && info->state != 'Z') return pid;
        }
        return 0;
    }

    // The program's temporary folder, where its receive is staged.
    QString temporaryFolder() const { return folder_.file(QStringLiteral("tmp")); }

    testing_support::PtyPair line_;
    testing_support::TempFolder folder_;
    QProcess program_;
    QByteArray heard_;
};

class EndRequest : public SessionSignal, public ::testing::WithParamInterface<int> {};

TEST_P(EndRequest, EndsTheSessionCleanlyBeforeTheProgramEnds)
{
    const int signal = GetParam();
    const qint64 transfer = runUntilTheTransfer();
    ASSERT_NE(transfer, 0) << "the session did not reach its download";
    ASSERT_EQ(::kill(program_.processId(), signal), 0);

    // The call is dropped: DTR (which a pty cannot show), then the modem's
    // escape and its hang-up command, which the modem answers.
    const QByteArray hangUp = hear("ATH\r");
    EXPECT_TRUE(hangUp.contains("+++")) << hangUp.toStdString();
    line_.send("\r\nOK\r\n");
    ASSERT_TRUE(program_.waitForFinished(15000));
    // It ended by the signal it was sent.
    EXPECT_EQ(program_.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(program_.exitCode(), signal);
    EXPECT_TRUE(ended(transfer));
    // The modem is free for the next start.
    EXPECT_TRUE(line_.holdDevice());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& testInfo) {
                             return std::string(testInfo.param == SIGTERM ? "SIGTERM"
                                                : testInfo.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

TEST_F(SessionSignal, TheTransferProgramDiesWhenTheProgramIsKilled)
{
    const qint64 transfer = runUntilTheTransfer();
    ASSERT_NE(transfer, 0) << "the session did not reach its download";
    const qint64 killed = program_.processId();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_TRUE(program_.waitForFinished(5000));
    EXPECT_TRUE(eventually([&] { return ended(transfer); }, 3000));
    EXPECT_TRUE(line_.holdDevice()) << "the modem's lock is still held";
    // Its receive folder stays behind, named for it, until the next start
    // clears it away.
    const QStringList left = QDir(temporaryFolder()).entryList({QStringLiteral("zelt-receive-*")}, QDir::Dirs);
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("zelt-receive-%1-").arg(killed))) << left[0].toStdString();
    EXPECT_EQ(zeltwin::removeStaleReceiveFolders(temporaryFolder()), 1);
    EXPECT_TRUE(QDir(temporaryFolder()).entryList({QStringLiteral("zelt-receive-*")}, QDir::AllEntries).isEmpty());
}

} // namespace
