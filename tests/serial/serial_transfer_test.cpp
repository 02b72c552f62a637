// File transfers of the serial terminal control against real sz, rz and
// kermit on the far end of a pty pair.

#include "far_side.h"
#include "throttled_relay.h"
#include "support/small_disk.h"
#include "support/pty_pair.h"
#include "support/temp_folder.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/window/transfer_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QLabel>
#include <QAccessible>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <set>
#include <sys/types.h>

using testing_support::PtyPair;
using testing_support::TempFolder;
using zeltwin::SerialTerminal;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = static_cast<char>(gen.bounded(256));
    return bytes;
}

bool processGone(qint64 pid) { return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH); }

// Sets environment variables for one test and puts back what was there.
class EnvironmentOverride {
public:
    EnvironmentOverride(std::initializer_list<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values) {
            kept_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~EnvironmentOverride()
    {
        for (const Kept& k : kept_) {
            if (k.wasSet) qputenv(k.name, k.value);
            else qunsetenv(k.name);
        }
    }

private:
    struct Kept {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Kept> kept_;
};

struct Event {
    int code;
    int status;
    QString receivedName;
};

struct TransferFixture : ::testing::Test {
    PtyPair pty;
    TempFolder ours;   // files we send, the download folder
    TempFolder theirs; // the far side's folder
    // Goes after the terminal that shows its progress there.
    zeltwin::TransferWindow transferWindow;
    SerialTerminal terminal;
    std::vector<Event> events;
    // Where the event handler sends received files, as the main window does.
    QString downloadFolder;

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        terminal.setCommPort(pty.devicePath());
        ASSERT_TRUE(terminal.setSettings(QStringLiteral("9600,N,8,1")));
        ASSERT_TRUE(terminal.setPortOpen(true)) << terminal.errorString().toStdString();
        terminal.setTransferWindowMode(1);
        terminal.setTransferProgress(&transferWindow);
        downloadFolder = ours.file(QStringLiteral("Reports"));
        QObject::connect(&terminal, &SerialTerminal::commEvent, [this] {
            events.push_back({terminal.eventCode(), terminal.transferStatus(), terminal.receivedFileName()});
            if (terminal.eventCode() == SerialTerminal::kEventTransfer
                && terminal.transferStatus() == SerialTerminal::kStatusReceivingFile)
                terminal.setReceivedFileName(downloadFolder + QLatin1Char('/') + terminal.receivedFileName());
            if (onEvent) onEvent();
        });
    }

    std::function<void()> onEvent;

    // Waits, as the host script does, for the transfer to end; its status.
    int waitTransferDone(int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (terminal.transferStatus() > 0 && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return terminal.transferStatus();
    }

    // What the host dialogue would read next, until it holds `text`.
    QByteArray inputUntil(const QByteArray& text, int timeoutMs = 2000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (!got.contains(text) && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            got += terminal.input();
        }
        return got;
    }

    int count(int status) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
            return e.code == SerialTerminal::kEventTransfer && e.status == status;
        }));
    }
};

struct ProtocolCase {
    const char* name;
    int protocol;
};

// Names the protocol in the test's output instead of dumping the case's bytes.
void PrintTo(const ProtocolCase& c, std::ostream* out) { *out << c.name; }

class TransferByProtocol : public TransferFixture, public ::testing::WithParamInterface<ProtocolCase> {
protected:
    void farSends(FarSide& far, const QStringList& files)
    {
        if (GetParam().protocol == SerialTerminal::kProtocolKermit) far.sendKermit(files);
        else far.sendZModem(files);
    }
    // The far side starts sending on its own; the handler of event 8
    // receives, as the main window does.
    void farStartsSending(FarSide& far, const QStringList& files)
    {
        onEvent = [this] {
            if (terminal.eventCode() == SerialTerminal::kEventRemoteTransfer) terminal.setReceiveFile(QString());
        };
        farSends(far, files);
    }
};

const ProtocolCase kProtocols[] = {{"ZModem", SerialTerminal::kProtocolZModem},
                                   {"Kermit", SerialTerminal::kProtocolKermit}};

} // namespace

TEST_P(TransferByProtocol, UploadsAMegabyteByteIdentical)
{
    const QByteArray content = randomBytes(1 << 20, 7);
    const QString path = ours.write(QStringLiteral("CLAIMS.ABC"), content);
    FarSide far(pty.master(), theirs.path());
    // The host's text comes the moment its receiver is through, maybe while
    // our sender is still on its way out.
    far.setHostText("\r\nUpload Successful\r\n");
    if (GetParam().protocol == SerialTerminal::kProtocolKermit) far.receiveKermit();
    else far.receiveZModem();

    terminal.setTransferProtocol(GetParam().protocol);
    terminal.setSendFile(path);
    EXPECT_GT(terminal.transferStatus(), 0) << "a started transfer is running at once";
    EXPECT_TRUE(terminal.transferWindowVisible());
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusDone);
    EXPECT_EQ(far.wait(15000), 0);
    EXPECT_EQ(theirs.read(QStringLiteral("CLAIMS.ABC")), content);
    EXPECT_EQ(count(SerialTerminal::kStatusFileDone), 1);
    EXPECT_EQ(count(SerialTerminal::kStatusDone), 1);
    EXPECT_FALSE(terminal.transferWindowVisible());
    EXPECT_EQ(terminal.transferProcessId(), 0);
    // The window knew the file's size; ZModem told how much of it went.
    const QWidget* window = &transferWindow;
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblSize"))->text(), QStringLiteral("Size: 1048576 bytes"));
    if (GetParam().protocol == SerialTerminal::kProtocolZModem) {
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblBytes"))->text(),
                  QStringLiteral("1048576 of 1048576 bytes (100%)"));
    }
    // The protocol's own bytes show that the last of the data went out
    // (random bytes: every escape and prefix the protocol has).
    EXPECT_TRUE(terminal.lastDataSent());

    // The line is ours again, raw, with the host's next text on it.
    const QByteArray got = inputUntil("\r\nUpload Successful\r\n", 3000);
    EXPECT_TRUE(got.contains("\r\nUpload Successful\r\n")) << got.toStdString();
    EXPECT_TRUE(terminal.heardSinceTransfer().contains("\r\nUpload Successful\r\n"));
}

TEST_P(TransferByProtocol, DownloadsReportsIntoTheDownloadFolder)
{
    const QByteArray first = randomBytes(70000, 1);
    const QByteArray second = QByteArray("report line\r\n").repeated(500);
    const QStringList files{theirs.write(QStringLiteral("ABCR1"), first), theirs.write(QStringLiteral("ABCR2"), second)};
    FarSide far(pty.master(), theirs.path());
    farSends(far, files);

    terminal.setTransferProtocol(GetParam().protocol);
    terminal.setReceiveFile(QString());
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusDone);
    EXPECT_EQ(far.wait(15000), 0);
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR1")), first);
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR2")), second);
    QStringList announced;
    for (const Event& e : events)
        if (e.status == SerialTerminal::kStatusReceivingFile) announced.append(e.receivedName);
    EXPECT_EQ(announced, (QStringList{QStringLiteral("ABCR1"), QStringLiteral("ABCR2")}));
    EXPECT_EQ(count(SerialTerminal::kStatusFileDone), 2);
    // Nothing is left behind but the reports.
    EXPECT_EQ(QDir(downloadFolder).entryList(QDir::Files), (QStringList{QStringLiteral("ABCR1"), QStringLiteral("ABCR2")}));
}

TEST_P(TransferByProtocol, TheFarSideStartingATransferRaisesEventEightAndTheReceiveFollows)
{
    const QByteArray report = QByteArray("waiting report\r\n").repeated(100);
    FarSide far(pty.master(), theirs.path());
    farStartsSending(far, {theirs.write(QStringLiteral("ABCR9"), report)});
    terminal.setTransferProtocol(0);

    QElapsedTimer t;
    t.start();
    while (terminal.transferStatus() <= 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(events.empty() ? 0 : events.front().code, SerialTerminal::kEventRemoteTransfer);
    EXPECT_EQ(terminal.transferProtocol(), GetParam().protocol);
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusDone);
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR9")), report);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const Event& e) { return e.code == SerialTerminal::kEventRemoteTransfer; }),
              1);
}

// A stock host prints its next text the moment its sender exits, and its
// sender's last protocol bytes may be lost: the receive ends once the batch
// is complete, within a second or two, and the host's text is ours to read.
TEST_P(TransferByProtocol, ADownloadEndsWithItsBatchAndLeavesTheHostsNextTextOnTheLine)
{
    const QByteArray first = randomBytes(30000, 11);
    const QByteArray second("short report\r\n");
    const QStringList files{theirs.write(QStringLiteral("ABCR1"), first), theirs.write(QStringLiteral("ABCR2"), second)};
    const QByteArray hostText("\r\nDownload Successful\r\nPress ENTER to continue");
    FarSide far(pty.master(), theirs.path());
    far.setHostText(hostText);
    farSends(far, files);
    terminal.setTransferProtocol(GetParam().protocol);
    terminal.setReceiveFile(QString());

    QElapsedTimer total, sinceFarExit;
    total.start();
    while (terminal.transferStatus() > 0 && total.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!far.running() && !sinceFarExit.isValid()) sinceFarExit.start();
    }
    // Our side may well end before the far side's exit is noticed.
    const qint64 afterFarExit = sinceFarExit.isValid() ? sinceFarExit.elapsed() : 0;
    ASSERT_EQ(terminal.transferStatus(), SerialTerminal::kStatusDone);
    EXPECT_LT(afterFarExit, 2000);
    EXPECT_EQ(far.wait(5000), 0); // and says its text
    EXPECT_EQ(terminal.transferProcessId(), 0);
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR1")), first);
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR2")), second);

    const QByteArray got = inputUntil(hostText);
    EXPECT_TRUE(got.contains(hostText)) << got.toStdString();
    // Nothing of ours goes on talking on the line: no ZModem header, no
    // Kermit packet.
    const QByteArray after = pty.receiveFor(500);
    EXPECT_FALSE(after.contains('\x18') || after.contains('\x01')) << after.toHex().toStdString();
}

// The far side's start raised event 8 and its whole send went through before
// the program asked to receive (a quick host): that request is the same
// transfer, told again, and no second receiver goes on the line. Once we
// have said something to the far side, a request is a new receive.
TEST_P(TransferByProtocol, AReceiveAskedForAfterTheFarSidesSendEndedIsThatSend)
{
    const QByteArray report = QByteArray("waiting report\r\n").repeated(100);
    FarSide far(pty.master(), theirs.path());
    farStartsSending(far, {theirs.write(QStringLiteral("ABCR9"), report)});
    terminal.setTransferProtocol(GetParam().protocol);
    QElapsedTimer t;
    t.start();
    while (count(SerialTerminal::kStatusDone) == 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(count(SerialTerminal::kStatusDone), 1);
    EXPECT_EQ(far.wait(5000), 0);
    pty.receiveFor(200); // the far side is gone; whatever it left unread

    events.clear();
    qint64 pid = 0;
    onEvent = [&] { pid = std::max(pid, terminal.transferProcessId()); };
    terminal.setReceiveFile(QString());
    EXPECT_GT(terminal.transferStatus(), 0) << "the asker's wait sees a transfer";
    EXPECT_EQ(waitTransferDone(5000), SerialTerminal::kStatusDone);
    EXPECT_EQ(count(SerialTerminal::kStatusFileDone), 1);
    EXPECT_EQ(count(SerialTerminal::kStatusDone), 1);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(terminal.transferProcessId(), 0);
    EXPECT_TRUE(pty.receiveFor(300).isEmpty());
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR9")), report);

    // A new exchange: the next request starts a receiver.
    terminal.output(QByteArray("D\r"));
    terminal.setReceiveFile(QString());
    t.restart();
    while (terminal.transferProcessId() == 0 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_NE(terminal.transferProcessId(), 0);
    terminal.abandonTransfer();
    EXPECT_EQ(terminal.transferStatus(), SerialTerminal::kStatusFailed);
}

INSTANTIATE_TEST_SUITE_P(Protocols, TransferByProtocol, ::testing::ValuesIn(kProtocols),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TransferFixture, FilesAssignedOneAfterAnotherGoInOneTransfer)
{
    const QString a = ours.write(QStringLiteral("up/FILE1.ABC"), "first file");
    const QString b = ours.write(QStringLiteral("up/FILE2.ABC"), "second file");
    FarSide far(pty.master(), theirs.path());
    far.receiveZModem();
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setSendFile(a);
    terminal.setSendFile(b);
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusDone);
    EXPECT_EQ(far.wait(15000), 0);
    EXPECT_EQ(theirs.read(QStringLiteral("FILE1.ABC")), "first file");
    EXPECT_EQ(theirs.read(QStringLiteral("FILE2.ABC")), "second file");
    EXPECT_EQ(count(SerialTerminal::kStatusFileDone), 2);
    EXPECT_EQ(count(SerialTerminal::kStatusDone), 1);
}

// A sender on its way out may read whatever is on its input, or flush it:
// the host's text after the receiver's closing ZFIN must never reach it.
// The stand-in sender reads its input for a second and ends well.
TEST_F(TransferFixture, TheHostsTextAfterTheReceiversZfinNeverReachesOurSender)
{
    const QString sender = ours.write(QStringLiteral("sz-finishing"), "#!/bin/sh\ntimeout 1 cat >/dev/null\nexit 0\n");
    QFile::setPermissions(sender, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    zeltwin::TransferPrograms programs;
    programs.zmodemSend = sender;
    terminal.setTransferPrograms(programs);
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setSendFile(ours.write(QStringLiteral("CLAIMS.ABC"), "claims"));
    QElapsedTimer t;
    t.start();
    while ((terminal.transferProcessId() == 0 || t.elapsed() < 300) && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_NE(terminal.transferProcessId(), 0);

    const QByteArray hostText("\r\nUpload Successful\r\nPress ENTER to continue");
    pty.send(QByteArray("**\x18" "B0800000000022d\r\x8a") + hostText);
    EXPECT_EQ(waitTransferDone(5000), SerialTerminal::kStatusDone);
    const QByteArray got = inputUntil(hostText);
    EXPECT_TRUE(got.contains(hostText)) << got.toStdString();
}

TEST_F(TransferFixture, ATransferKilledMidwayFailsAndLeavesNothingRunning)
{
    const QString path = ours.write(QStringLiteral("BIG.ABC"), randomBytes(8 << 20, 3));
    FarSide far(pty.master(), theirs.path());
    far.receiveZModem();
    qint64 killed = 0;
    onEvent = [&] {
        if (!killed && terminal.transferStatus() == SerialTerminal::kStatusRunning && terminal.fileBytes() > 0) {
            killed = terminal.transferProcessId();
            ::kill(static_cast<pid_t>(killed), SIGKILL);
        }
    };
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setSendFile(path);
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusFailed);
    ASSERT_NE(killed, 0);
    EXPECT_TRUE(processGone(killed));
    EXPECT_EQ(count(SerialTerminal::kStatusDone), 0);
    EXPECT_FALSE(terminal.lastDataSent());
    // The far receiver was told the session is cancelled.
    EXPECT_NE(far.wait(15000), 0);
}

TEST_F(TransferFixture, AFailedDownloadDeliversNoPartialFile)
{
    const QString big = theirs.write(QStringLiteral("ABCR1"), randomBytes(8 << 20, 5));
    FarSide far(pty.master(), theirs.path());
    far.sendZModem({big});
    onEvent = [&] {
        if (terminal.transferStatus() == SerialTerminal::kStatusRunning && terminal.fileBytes() > 0
            && terminal.transferProcessId())
            ::kill(static_cast<pid_t>(terminal.transferProcessId()), SIGKILL);
    };
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setReceiveFile(QString());
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusFailed);
    EXPECT_FALSE(QFileInfo::exists(downloadFolder + QStringLiteral("/ABCR1")));
}

TEST_F(TransferFixture, ProgramsThatCannotRunOrStallEndWithMinusOne)
{
    struct Case {
        const char* what;
        zeltwin::TransferPrograms programs;
        int protocol;
        bool sending;
    };
    zeltwin::TransferPrograms missing;
    missing.zmodemSend = QStringLiteral("/nonexistent/sz");
    missing.zmodemReceive = QStringLiteral("/nonexistent/rz");
    missing.kermit = QStringLiteral("/nonexistent/kermit");
    const int zmodem = SerialTerminal::kProtocolZModem;
    const int kermit = SerialTerminal::kProtocolKermit;
    const Case cases[] = {
        {"missing sz", missing, zmodem, true},
        {"missing rz", missing, zmodem, false},
        {"missing kermit", missing, kermit, true},
        {"sz without a far side", {}, zmodem, true},
        {"rz without a far side", {}, zmodem, false},
    };
    const QString path = ours.write(QStringLiteral("CLAIMS.ABC"), "claims");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        terminal.setTransferPrograms(c.programs);
        terminal.setStallSeconds(1);
        terminal.setTransferProtocol(c.protocol);
        qint64 pid = 0;
        onEvent = [&] { pid = std::max(pid, terminal.transferProcessId()); };
        if (c.sending) terminal.setSendFile(path);
        else terminal.setReceiveFile(QString());
        EXPECT_EQ(waitTransferDone(20000), SerialTerminal::kStatusFailed);
        EXPECT_TRUE(processGone(pid));
        EXPECT_EQ(count(SerialTerminal::kStatusFailed), 1);
        EXPECT_TRUE(terminal.portOpen());
        pty.receiveFor(100); // whatever the abandoned sender left on the line
    }
}

TEST_F(TransferFixture, ClosingThePortEndsARunningTransfer)
{
    const QString path = ours.write(QStringLiteral("CLAIMS.ABC"), "claims");
    terminal.setTransferProtocol(SerialTerminal::kProtocolKermit);
    terminal.setSendFile(path);
    QElapsedTimer t;
    t.start();
    while (terminal.transferProcessId() == 0 && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 pid = terminal.transferProcessId();
    ASSERT_NE(pid, 0);
    terminal.setPortOpen(false);
    EXPECT_EQ(terminal.transferStatus(), SerialTerminal::kStatusFailed);
    EXPECT_TRUE(processGone(pid));
}

TEST_F(TransferFixture, ATransferOnAClosedPortFails)
{
    terminal.setPortOpen(false);
    terminal.setSendFile(ours.write(QStringLiteral("CLAIMS.ABC"), "claims"));
    EXPECT_EQ(waitTransferDone(3000), SerialTerminal::kStatusFailed);
}

TEST_F(TransferFixture, AReportThatCannotBeStoredFailsTheDownloadAndAnEarlierOneIsKept)
{
    const QByteArray report = QByteArray("new report\r\n").repeated(50);
    ours.write(QStringLiteral("Reports/ABCR1"), "earlier report");
    ours.write(QStringLiteral("NotAFolder"), "a plain file");
    struct Case {
        const char* what;
        QString folder;
        int status;
    };
    const Case cases[] = {
        {"download folder holds an earlier report", ours.file(QStringLiteral("Reports")), SerialTerminal::kStatusDone},
        {"download folder cannot be made", ours.file(QStringLiteral("NotAFolder/Reports")), SerialTerminal::kStatusFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        downloadFolder = c.folder;
        FarSide far(pty.master(), theirs.path());
        far.sendZModem({theirs.write(QStringLiteral("ABCR1"), report)});
        terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
        terminal.setReceiveFile(QString());
        EXPECT_EQ(waitTransferDone(), c.status);
        far.wait(15000);
    }
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR1")), report);
    EXPECT_EQ(ours.read(QStringLiteral("Reports/ABCR1.old")), "earlier report");
}

// Received files wait in a staging folder under the temporary folder, most
// often another file system than the download folder: there they are copied
// over, and a copy that the disk cut short must not count as a report.
TEST_F(TransferFixture, AReportCutShortByAFullDownloadDiskFailsTheDownload)
{
    testing_support::SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    disk.fillLeaving(1);
    downloadFolder = disk.file(QStringLiteral("Reports"));
    const QByteArray report = QByteArray("a long report line of the clearinghouse\r\n").repeated(300);
    ASSERT_GT(report.size(), 2 * testing_support::SmallDisk::kPage);

    FarSide far(pty.master(), theirs.path());
    far.sendZModem({theirs.write(QStringLiteral("ABCR1"), report)});
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setReceiveFile(QString());
    EXPECT_EQ(waitTransferDone(), SerialTerminal::kStatusFailed);
    far.wait(15000);
    EXPECT_FALSE(QFileInfo::exists(disk.file(QStringLiteral("Reports/ABCR1"))));
}

// At the line's real speed an upload outlasts the stall limit many times
// over; the line is busy all the while, so the transfer goes through. The
// limit is scaled down with the file.
TEST_P(TransferByProtocol, AnUploadSlowerThanTheStallLimitGoesThroughAThrottledLine)
{
    constexpr int kLineBytesPerSecond = 960; // 9600 bit/s
    ThrottledRelay relay(pty.master(), kLineBytesPerSecond);
    ASSERT_TRUE(relay.ok());
    const QByteArray content = randomBytes(3500, 21);
    const QString path = ours.write(QStringLiteral("CLAIMS.ABC"), content);
    FarSide far(relay.farMaster(), theirs.path());
    if (GetParam().protocol == SerialTerminal::kProtocolKermit) far.receiveKermit();
    else far.receiveZModem();

    terminal.setStallSeconds(1);
    terminal.setTransferProtocol(GetParam().protocol);
    QElapsedTimer took;
    took.start();
    terminal.setSendFile(path);
    EXPECT_EQ(waitTransferDone(30000), SerialTerminal::kStatusDone);
    EXPECT_GT(took.elapsed(), 3000) << "the line carried the file at its speed";
    EXPECT_EQ(far.wait(15000), 0);
    EXPECT_EQ(theirs.read(QStringLiteral("CLAIMS.ABC")), content);
}

// On a slow line the File Transfer window shows a Kermit upload move: its
// percent rises, with the bytes gone and the speed. The program tells
// nothing of its progress: the far side's acknowledgements of its data
// packets show it (bytes handed to the line may wait in its buffers).
TEST_F(TransferFixture, AKermitUploadOverASlowLineShowsRisingPercentBytesAndSpeed)
{
    constexpr int kLineBytesPerSecond = 2400;
    ThrottledRelay relay(pty.master(), kLineBytesPerSecond);
    ASSERT_TRUE(relay.ok());
    const QByteArray content = randomBytes(9000, 22);
    const QString path = ours.write(QStringLiteral("CLAIMS.ABC"), content);
    FarSide far(relay.farMaster(), theirs.path());
    far.receiveKermit();

    struct Seen {
        int percent;
        QString bytes;
        QString rate;
    };
    std::vector<Seen> seen;
    // As a screen reader reads them: the bar's value, the labels' names.
    const auto heard = [&](const char* name) {
        return QAccessible::queryAccessibleInterface(transferWindow.findChild<QWidget*>(QLatin1String(name)));
    };
    ASSERT_NE(heard("prgTransfer")->valueInterface(), nullptr);
    onEvent = [&] {
        if (terminal.eventCode() != SerialTerminal::kEventTransfer || !transferWindow.isVisible()) return;
        const Seen now{heard("prgTransfer")->valueInterface()->currentValue().toInt(),
                       heard("lblBytes")->text(QAccessible::Name), heard("lblRate")->text(QAccessible::Name)};
        if (seen.empty() || seen.back().bytes != now.bytes) seen.push_back(now);
    };
    terminal.setTransferProtocol(SerialTerminal::kProtocolKermit);
    terminal.setSendFile(path);
    EXPECT_EQ(waitTransferDone(30000), SerialTerminal::kStatusDone);
    EXPECT_EQ(far.wait(15000), 0);
    EXPECT_EQ(theirs.read(QStringLiteral("CLAIMS.ABC")), content);

    std::string shown;
    for (const Seen& s : seen)
        shown += std::to_string(s.percent) + "% | " + s.bytes.toStdString() + " | " + s.rate.toStdString() + "\n";
    std::set<int> between;
    for (const Seen& s : seen)
        if (s.percent > 0 && s.percent < 100) between.insert(s.percent);
    EXPECT_GE(between.size(), 3u) << "the percent rises as the file goes:\n" << shown;
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].percent, seen[i - 1].percent) << shown;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().bytes, QStringLiteral("9000 of 9000 bytes (100%)")) << shown;
    // The speed of the line, give or take the protocol's own bytes.
    const QString rate = seen.back().rate;
    ASSERT_TRUE(rate.endsWith(QStringLiteral(" bytes/s"))) << shown;
    const int bytesPerSecond = rate.chopped(8).toInt();
    EXPECT_GT(bytesPerSecond, kLineBytesPerSecond / 4) << shown;
    EXPECT_LE(bytesPerSecond, kLineBytesPerSecond) << shown;
    if (qEnvironmentVariableIsSet("ZELT_SHOW_PROGRESS")) std::cout << shown;
}

// A program that could not be given the line ends at once with its own
// status; the transfer fails and the terminal says why, rather than the
// program talking to nobody until the stall limit.
TEST_F(TransferFixture, AProgramThatCouldNotBeGivenTheLineFailsAtOnceAndSaysSo)
{
    const QString program = ours.write(QStringLiteral("program"),
                                       "#!/bin/sh\nexit " + QByteArray::number(zeltwin::TransferJob::kLineNotGiven) + "\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    terminal.setTransferPrograms(zeltwin::TransferPrograms{program, program, program});
    terminal.setStallSeconds(600);
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setSendFile(ours.write(QStringLiteral("CLAIMS.ABC"), "claims"));
    EXPECT_EQ(waitTransferDone(20000), SerialTerminal::kStatusFailed);
    EXPECT_TRUE(terminal.text().contains(QStringLiteral("The transfer program could not be given the line")))
        << terminal.text().toStdString();
}

// Transfer programs tell us in words how far they got; on a German desktop
// they would tell it in German. Each starts with the C locale for its
// messages, whatever the user's settings say.
TEST_F(TransferFixture, TransferProgramsStartWithTheCLocale)
{
    const QString seen = ours.file(QStringLiteral("locale.txt"));
    const QString program = ours.write(QStringLiteral("program"), "#!/bin/sh\necho \"$LC_ALL|$LC_MESSAGES|${LANGUAGE-unset}\" > \"$SEEN\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const EnvironmentOverride env{{"SEEN", QFile::encodeName(seen)},
                                  {"LC_ALL", "de_DE.UTF-8"},
                                  {"LC_MESSAGES", "de_DE.UTF-8"},
                                  {"LANGUAGE", "de"}};
    zeltwin::TransferPrograms programs{program, program, program};
    terminal.setTransferPrograms(programs);
    const QString path = ours.write(QStringLiteral("CLAIMS.ABC"), "claims");
    struct Case {
        const char* what;
        int protocol;
        bool sending;
    };
    const Case cases[] = {{"sz", SerialTerminal::kProtocolZModem, true},
                          {"rz", SerialTerminal::kProtocolZModem, false},
                          {"kermit", SerialTerminal::kProtocolKermit, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(seen);
        terminal.setTransferProtocol(c.protocol);
        if (c.sending) terminal.setSendFile(path);
        else terminal.setReceiveFile(QString());
        waitTransferDone(5000);
        EXPECT_EQ(ours.read(QStringLiteral("locale.txt")), "C|C|unset\n");
    }
}
