// The serial line over a real pty pair: settings, input in chunks, output,
// lines, carrier from result codes, hang-up, the claim on the device.

#include "support/pump_until.h"
#include "zeltwin/line/serial_line.h"
#include "support/pty_pair.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using testing_support::PtyPair;
using zeltwin::LineSettings;
using zeltwin::SerialLine;

using testing_support::pumpUntil;
using testing_support::ReadOnlyFolder;
using testing_support::TempFolder;

namespace {

struct OpenLine : ::testing::Test {
    PtyPair pty;
    SerialLine line;
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(line.open(pty.devicePath())) << line.errorString().toStdString();
    }
};

} // namespace

TEST(LineSettingsTest, ParsesTheControlsSettingText)
{
    struct Case {
        const char* text;
        bool valid;
        int baud;
        char parity;
        int dataBits;
        int stopBits;
    };
    const Case cases[] = {
        {"9600,N,8,1", true, 9600, 'N', 8, 1},
        {"2400,e,7,2", true, 2400, 'E', 7, 2},
        {" 115200 , O , 8 , 1 ", true, 115200, 'O', 8, 1},
        {"9601,N,8,1", false, 0, 0, 0, 0},
        {"9600,X,8,1", false, 0, 0, 0, 0},
        {"9600,N,9,1", false, 0, 0, 0, 0},
        {"9600,N,8,3", false, 0, 0, 0, 0},
        {"9600,N,8", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto s = LineSettings::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(s.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(s->baud, c.baud);
        EXPECT_EQ(s->parity, c.parity);
        EXPECT_EQ(s->dataBits, c.dataBits);
        EXPECT_EQ(s->stopBits, c.stopBits);
    }
}

TEST(SerialLineOpen, RefusesMissingDevicesAndPlainFiles)
{
    SerialLine line;
    EXPECT_FALSE(line.open(QStringLiteral("/nonexistent/ttyS99")));
    EXPECT_FALSE(line.errorString().isEmpty());
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.open(QStringLiteral("/etc/hostname")));
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.write("x"));
}

TEST(SerialLineOpen, ADeviceLockedByAnotherOpenIsInUseUntilReleased)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialLine line;
    ASSERT_TRUE(pty.holdDevice());
    EXPECT_FALSE(line.open(pty.devicePath()));
    EXPECT_TRUE(line.deviceInUse());
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.errorString(), pty.devicePath() + QStringLiteral(" is in use by another program"));

    pty.releaseDevice();
    ASSERT_TRUE(line.open(pty.devicePath())) << line.errorString().toStdString();
    EXPECT_FALSE(line.deviceInUse());
    // Now ours is the lock: a second line, or another program, is kept out.
    SerialLine second;
    EXPECT_FALSE(second.open(pty.devicePath()));
    EXPECT_TRUE(second.deviceInUse());
    EXPECT_FALSE(pty.holdDevice());

    line.close();
    EXPECT_TRUE(pty.holdDevice());
    pty.releaseDevice();

    // A device that is missing is not one in use.
    EXPECT_FALSE(line.open(QStringLiteral("/nonexistent/ttyS99")));
    EXPECT_FALSE(line.deviceInUse());
}

// The lock file other serial programs look for: what an open finds in the
// lock folder decides whether it takes the device, and a taken device's
// file names us until the line closes.
TEST(SerialLineOpen, ClaimsTheDeviceByItsLockFile)
{
    enum class Found { Nothing, LiveProcess, DeadProcess, Garbage };
    struct Case {
        const char* name;
        Found found;
        bool folderReadOnly;
        bool opens;
    };
    const Case cases[] = {
        {"free", Found::Nothing, false, true},
        {"held by a live process", Found::LiveProcess, false, false},
        {"stale, of a process that is gone", Found::DeadProcess, false, true},
        {"not a process id", Found::Garbage, false, false},
        {"folder not writable", Found::Nothing, true, true},
    };
    QProcess live;
    live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(live.waitForStarted());
    QProcess dead;
    dead.start(QStringLiteral("true"), {});
    ASSERT_TRUE(dead.waitForStarted());
    const qint64 deadPid = dead.processId();
    ASSERT_TRUE(dead.waitForFinished());
    const QByteArray ours = QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n';

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        TempFolder locks;
        const QString name = QStringLiteral("LCK..") + QFileInfo(pty.devicePath()).fileName();
        QByteArray before;
        if (c.found == Found::LiveProcess) before = QByteArray::number(live.processId()).rightJustified(10, ' ') + '\n';
        if (c.found == Found::DeadProcess) before = QByteArray::number(deadPid).rightJustified(10, ' ') + '\n';
        if (c.found == Found::Garbage) before = "modem busy\n";
        if (!before.isEmpty()) locks.write(name, before);
        SerialLine line;
        line.setLockFolder(locks.path());
        {
            std::optional<ReadOnlyFolder> readOnly;
            if (c.folderReadOnly) readOnly.emplace(locks.path());
            EXPECT_EQ(line.open(pty.devicePath()), c.opens) << line.errorString().toStdString();
        }
        EXPECT_EQ(line.deviceInUse(), !c.opens);
        if (c.opens) {
            EXPECT_EQ(locks.exists(name) ? locks.read(name) : QByteArray(), c.folderReadOnly ? QByteArray() : ours);
            line.close();
            EXPECT_FALSE(locks.exists(name));
            continue;
        }
        // The holder's file is left as it was, and the refusal names it.
        EXPECT_EQ(locks.read(name), before);
        const QString holder = c.found == Found::LiveProcess
                                   ? QStringLiteral("sleep (process %1)").arg(live.processId())
                                   : locks.file(name);
        EXPECT_EQ(line.holder(), holder);
        EXPECT_EQ(line.errorString(), pty.devicePath() + QStringLiteral(" is in use by ") + holder);
    }
    live.kill();
    live.waitForFinished();
}

// A lasting name under /dev/serial/by-id is a link: the lock file is the
// one its device has, which other programs look for.
TEST(SerialLineOpen, ADeviceNamedByALinkIsLockedUnderItsOwnName)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TempFolder locks;
    TempFolder names;
    const QString link = names.file(QStringLiteral("usb-Acme_Modem-if00"));
    ASSERT_TRUE(QFile::link(pty.devicePath(), link));
    SerialLine line;
    line.setLockFolder(locks.path());
    ASSERT_TRUE(line.open(link)) << line.errorString().toStdString();
    EXPECT_TRUE(locks.exists(QStringLiteral("LCK..") + QFileInfo(pty.devicePath()).fileName()));
    EXPECT_FALSE(locks.exists(QStringLiteral("LCK..usb-Acme_Modem-if00")));
}

// Exclusive mode keeps other programs' opens out while the line is ours
// (root passes it, as it passes everything).
TEST_F(OpenLine, HoldsTheDeviceInExclusiveModeUntilClosed)
{
    auto exclusive = [&] {
        const int fd = ::open(QFile::encodeName(pty.devicePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return errno == EBUSY;
        int on = 0;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &on), 0);
        ::close(fd);
        return on != 0;
    };
    EXPECT_TRUE(exclusive());
    line.close();
    EXPECT_FALSE(exclusive());
}

TEST_F(OpenLine, OpensRawAtTheLineSettings)
{
    termios t {};
    // A pty's master end reads the settings of its device end.
    ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
}

TEST_F(OpenLine, ReceivesChunksInOrderWithoutLosingBytes)
{
    QSignalSpy ready(&line, &SerialLine::readyRead);
    QByteArray expected;
    for (int i = 0; i < 20; ++i) {
        const QByteArray chunk = QByteArray::number(i) + QByteArray("\r\n\x00\xff", 4);
        expected += chunk;
        ASSERT_TRUE(pty.send(chunk));
        QCoreApplication::processEvents();
    }
    QByteArray got;
    ASSERT_TRUE(pumpUntil([&] {
        got += line.read(7); // the reader takes less than arrives
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);
    EXPECT_GE(ready.count(), 1);
    EXPECT_EQ(line.bytesAvailable(), 0);
}

TEST_F(OpenLine, ReadLineTakesOneLineAndLeavesTheRest)
{
    pty.send("OK\r\nCONNECT 9600\r\nLogon ID");
    ASSERT_TRUE(pumpUntil([&] { return line.peek().endsWith("Logon ID"); }));
    EXPECT_EQ(line.readLine(), "OK\r\n");
    EXPECT_EQ(line.readLine(), "CONNECT 9600\r\n");
    EXPECT_EQ(line.readLine(), QByteArray());
    EXPECT_EQ(line.readAll(), "Logon ID");
}

TEST_F(OpenLine, SendsWhatIsWritten)
{
    QByteArray big(200000, 'z'); // more than the pty buffer takes at once
    big.prepend("ATDT5551234\r");
    ASSERT_TRUE(line.write(big));
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < big.size() && t.elapsed() < 5000) got += pty.receiveFor(50);
    EXPECT_EQ(got, big);
    EXPECT_EQ(line.bytesToWrite(), 0);
}

TEST_F(OpenLine, CarrierFollowsTheModemsResultCodesOnADeviceWithoutStatusLines)
{
    EXPECT_FALSE(line.hasModemStatusLines());
    EXPECT_FALSE(line.carrierDetect());
    pty.send("\r\nCONNECT 9600\r\n");
    ASSERT_TRUE(pumpUntil([&] { return line.carrierDetect(); }));
    pty.send("text mentioning CONNECT inside a line\r\n");
    pty.send("\r\nNO CARRIER\r\n");
    ASSERT_TRUE(pumpUntil([&] { return !line.carrierDetect(); }));
    pty.send("\r\nCONNECT\r\n");
    ASSERT_TRUE(pumpUntil([&] { return line.carrierDetect(); }));
    line.setDtr(false); // the modem ends the call when DTR falls
    EXPECT_FALSE(line.carrierDetect());
}

TEST_F(OpenLine, FarEndClosingIsAHangUp)
{
    QSignalSpy hangUp(&line, &SerialLine::hangUp);
    pty.send("CONNECT\r\nbye");
    ASSERT_TRUE(pumpUntil([&] { return line.carrierDetect(); }));
    pty.closeMaster();
    ASSERT_TRUE(pumpUntil([&] { return line.hungUp(); }));
    EXPECT_EQ(hangUp.count(), 1);
    EXPECT_FALSE(line.carrierDetect());
    EXPECT_FALSE(line.write("more"));
    EXPECT_EQ(line.readAll(), "CONNECT\r\nbye"); // what came before stays readable
}

// What was queued for the line but had not gone out is dropped: nothing
// of it follows what is written next.
TEST_F(OpenLine, DiscardedOutputNeverGoesOut)
{
    const QByteArray junk(200000, 'z'); // more than the pty takes at once
    ASSERT_TRUE(line.write(junk));
    ASSERT_GT(line.bytesToWrite(), 0);
    line.discardOutput();
    EXPECT_EQ(line.bytesToWrite(), 0);
    ASSERT_TRUE(line.write("+++"));
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (!got.endsWith("+++") && t.elapsed() < 3000) got += pty.receiveFor(50);
    EXPECT_TRUE(got.endsWith("+++"));
    EXPECT_LT(got.size(), junk.size());
    EXPECT_EQ(got.left(got.size() - 3).count('z'), got.size() - 3);
}
