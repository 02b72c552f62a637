// The serial terminal control without transfers: port, input, carrier,
// display, output, events and the far side's transfer start.

#include "support/pump_until.h"
#include "support/pty_pair.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/line/terminal_screen.h"
#include "zeltwin/line/transfer_job.h"
#include "zeltwin/line/transfer_start_detector.h"
#include "zeltwin/window/terminal_accessible.h"
#include "zeltwin/window/transfer_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using testing_support::PtyPair;
using zeltwin::Protocol;
using zeltwin::SerialTerminal;
using zeltwin::TransferStartDetector;

using testing_support::pumpUntil;

namespace {

// Each test gets a pty pair whose device end the terminal opens in SetUp, and every commEvent
// appends the terminal's event code to `events`; SetUp stops the test if the pty or the open
// fails.
struct OpenTerminal : ::testing::Test {
    PtyPair pty;
    SerialTerminal terminal;
    std::vector<int> events;
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        terminal.setCommPort(pty.devicePath());
        ASSERT_TRUE(terminal.setPortOpen(true)) << terminal.errorString().toStdString();
        // The code is read inside the handler, at emission time, so `events` keeps every code in
        // the order raised rather than only the last one.
        QObject::connect(&terminal, &SerialTerminal::commEvent, [this] { events.push_back(terminal.eventCode()); });
    }
    // The predicate is never true, so this always pumps the event loop for the full 100 ms; the
    // tests use it before checking that nothing happened.
    void settle() { pumpUntil([] { return false; }, 100); }
};

} // namespace

// With no port assigned, commPort is empty and opening fails with a non-empty error string. A path
// that does not exist is kept as given, but the port still cannot open and carrier stays low. The
// three-field setting is refused, and settings still read the four-field 9600,N,8,1.
TEST(SerialTerminalPort, WithoutAUsableDeviceThePortStaysClosed)
{
    SerialTerminal terminal;
    EXPECT_FALSE(terminal.commPort().has_value());
    EXPECT_FALSE(terminal.setPortOpen(true));
    EXPECT_FALSE(terminal.errorString().isEmpty());
    terminal.setCommPort(QStringLiteral("/nonexistent/ttyS0"));
    EXPECT_EQ(terminal.commPort(), QStringLiteral("/nonexistent/ttyS0"));
    EXPECT_FALSE(terminal.setPortOpen(true));
    EXPECT_FALSE(terminal.portOpen());
    EXPECT_FALSE(terminal.cdHolding());
    EXPECT_FALSE(terminal.setSettings(QStringLiteral("9600,N,8")));
    EXPECT_EQ(terminal.settings(), QStringLiteral("9600,N,8,1"));
}

// "Logon ID: " is 10 bytes, so the wait is for the whole text. InputLen 5 takes "Logon" and leaves
// 5 waiting. InputLen 0 takes everything left, and a read with nothing waiting gives an empty
// array.
TEST_F(OpenTerminal, InputTakesWhatWaitsUpToInputLen)
{
    EXPECT_TRUE(terminal.portOpen());
    EXPECT_EQ(terminal.inBufferCount(), 0);
    pty.send("Logon ID: ");
    ASSERT_TRUE(pumpUntil([&] { return terminal.inBufferCount() == 10; }));
    terminal.setInputLen(5);
    EXPECT_EQ(terminal.input(), "Logon");
    EXPECT_EQ(terminal.inBufferCount(), 5);
    terminal.setInputLen(0);
    EXPECT_EQ(terminal.input(), " ID: ");
    EXPECT_EQ(terminal.input(), QByteArray());
}

// With threshold 0 the "x" raises no event. The "x" is still unread when the threshold becomes 3,
// so the two bytes "yz" bring the waiting count to 3, and exactly one receive event is expected.
TEST_F(OpenTerminal, RThresholdRaisesAReceiveEvent)
{
    terminal.setRThreshold(0);
    pty.send("x");
    settle();
    EXPECT_TRUE(events.empty());
    terminal.setRThreshold(3);
    pty.send("yz");
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<int>{SerialTerminal::kEventReceive});
}

// Carrier detect is driven by the modem's result text. "CONNECT 9600" raises it, "NO CARRIER"
// drops it, and a bare "CONNECT" raises it again. Closing the master end of the pty also drops it.
TEST_F(OpenTerminal, CarrierDetectFollowsTheModem)
{
    EXPECT_FALSE(terminal.cdHolding());
    pty.send("ATDT5551234\r\r\nCONNECT 9600\r\n");
    ASSERT_TRUE(pumpUntil([&] { return terminal.cdHolding(); }));
    pty.send("\r\nNO CARRIER\r\n");
    ASSERT_TRUE(pumpUntil([&] { return !terminal.cdHolding(); }));
    pty.send("\r\nCONNECT\r\n");
    ASSERT_TRUE(pumpUntil([&] { return terminal.cdHolding(); }));
    pty.closeMaster();
    ASSERT_TRUE(pumpUntil([&] { return !terminal.cdHolding(); }));
}

// The byte array goes out unchanged. The QString is encoded one byte per character, so é becomes
// 0xE9. The first "\r" arrives inside the first write, so receiveFor collects whatever follows
// within 50 ms.
TEST_F(OpenTerminal, OutputGoesToTheLineInTheAnsiCodePage)
{
    terminal.output(QByteArray("ABC\r\n"));
    terminal.output(QStringLiteral("caf\u00e9\r"));
    EXPECT_EQ(pty.receiveUntil("\r", 2000) + pty.receiveFor(50), QByteArray("ABC\r\ncaf\xe9\r"));
}

// Once the port is closed, output puts nothing on the line, so 50 ms of listening yields no bytes.
TEST_F(OpenTerminal, ClosingThePortStopsEverything)
{
    ASSERT_TRUE(terminal.setPortOpen(false));
    EXPECT_FALSE(terminal.portOpen());
    terminal.output(QByteArray("lost"));
    EXPECT_EQ(pty.receiveFor(50), QByteArray());
}

// With AutoProcess 0 the opening raises no event, and the bytes reach input as they came. With
// AutoProcess 1 the same bytes arrive in two pieces with a pause between, and the detector still
// joins them. Exactly one remote-transfer event is raised, the protocol switches from Kermit to
// ZModem, and the bytes stay readable through input.
TEST_F(OpenTerminal, TheFarSideStartingAZModemSendRaisesEventEightOnlyWhenAutoProcessIsOn)
{
    // The literal is split so that "B" is not taken as a further hex digit of the \x18 escape.
    const QByteArray zrqinit("rz\r**\x18" "B00000000000000\r\x8a\x11");
    terminal.setAutoProcess(0);
    pty.send(zrqinit);
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(terminal.input(), zrqinit);
    terminal.setAutoProcess(1);
    terminal.setTransferProtocol(SerialTerminal::kProtocolKermit);
    pty.send(zrqinit.left(6));
    settle();
    pty.send(zrqinit.mid(6));
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<int>{SerialTerminal::kEventRemoteTransfer});
    EXPECT_EQ(terminal.transferProtocol(), SerialTerminal::kProtocolZModem);
    EXPECT_EQ(terminal.input(), zrqinit.left(6) + zrqinit.mid(6)) << "the text stays readable";
}

// Every case is fed at every split point to a fresh detector. The second piece is fed only if the
// first found nothing. Only a sender's opening yields a protocol; a receiver's header, a closing
// residue, an ACK, a data packet or plain text yield none.
TEST(TransferStartDetectorTest, FindsEachProtocolsOpeningEvenWhenSplit)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<Protocol> expected;
    };
    const Case cases[] = {
        {"ZModem ZRQINIT", QByteArray("rz\r**\x18" "B00000000000000\r\x8a\x11"), Protocol::ZModem},
        {"ZModem ZRINIT of a receiver", QByteArray("**\x18" "B0100000023be50\r\x8a\x11"), std::nullopt},
        {"ZModem ZFIN residue", QByteArray("**\x18" "B0800000000022d\r\x8a"), std::nullopt},
        {"Kermit Send-Init", QByteArray("\x01" "5 S~/ @-#Y3~^>J)0___D\r"), Protocol::Kermit},
        {"Kermit ACK", QByteArray("\x01" "# Y@\r"), std::nullopt},
        {"Kermit data packet", QByteArray("\x01" "(!Dhello+\r"), std::nullopt},
        {"plain host text", QByteArray("** Welcome **\r\nSelect a file transfer protocol"), std::nullopt},
    };
    for (const Case& c : cases) {
        // The split runs from 0 to the full size inclusive, so both the whole-in-the-second-piece
        // and whole-in-the-first-piece cases are tried.
        for (qsizetype split = 0; split <= c.bytes.size(); ++split) {
            SCOPED_TRACE(std::string(c.what) + " split at " + std::to_string(split));
            TransferStartDetector detector;
            auto found = detector.feed(c.bytes.left(split));
            if (!found) found = detector.feed(c.bytes.mid(split));
            EXPECT_EQ(found, c.expected);
        }
    }
}

// Worked cases: a tab after "a" moves from column 1 to stop 8, leaving 7 spaces. A bare line feed
// starts "cd" at column 2 on the next line. A line of 85 'x' wraps into 80 and then 5.
TEST(TerminalScreenTest, ShowsTextAsATerminalWould)
{
    struct Case {
        const char* what;
        QByteArray written;
        QString shown;
    };
    const Case cases[] = {
        {"lines", "Logon ID\r\nPassword", QStringLiteral("Logon ID\r\nPassword")},
        {"carriage return overwrites", "hello\rJ", QStringLiteral("Jello")},
        {"backspace", "abc\bX", QStringLiteral("abX")},
        {"tab to the next stop", "a\tb", QStringLiteral("a       b")},
        {"line feed keeps the column", "ab\ncd", QStringLiteral("ab\r\n  cd")},
        {"form feed clears", "old\fnew", QStringLiteral("new")},
        {"Windows-1252", "caf\xe9", QStringLiteral("caf\u00e9")},
        {"control bytes are not shown", QByteArray("a\x01\x07\x1b" "b"), QStringLiteral("ab")},
        {"long lines wrap at 80", QByteArray(85, 'x'), QString(80, QLatin1Char('x')) + QStringLiteral("\r\nxxxxx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zeltwin::TerminalScreen screen;
        screen.write(c.written);
        EXPECT_EQ(screen.text(), c.shown);
    }
}

// Every write ends in "\r\n", yet the last piece of the split is "1999", so the text carries no
// empty line after the last one. The line count stays within kScrollBack even after 2000 lines.
TEST(TerminalScreenTest, ScrollBackIsBounded)
{
    zeltwin::TerminalScreen screen;
    for (int i = 0; i < 2000; ++i) screen.write(QByteArray::number(i) + "\r\n");
    const QStringList lines = screen.text().split(QStringLiteral("\r\n"));
    EXPECT_LE(lines.size(), zeltwin::TerminalScreen::kScrollBack);
    EXPECT_EQ(lines.last(), QStringLiteral("1999"));
}

// A screen reader gets the terminal by name, with the whole session as
// read-only text, the host's last words included.
TEST(TerminalScreenTest, AScreenReaderReadsTheWholeSession)
{
    // The terminal's accessibility is installed before any interface is queried.
    zeltwin::installTerminalAccessibility();
    SerialTerminal terminal;
    // "Logging on... " is 14 columns, so the tab pads 2 spaces to stop 16, giving three spaces
    // before "[DONE]". The trailing "\r\n" leaves no empty line in the accessible text.
    terminal.disp(QStringLiteral("Logging on... \t[DONE]\r\n"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(terminal.findChild<zeltwin::TerminalScreen*>());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Terminal);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Terminal"));
    EXPECT_TRUE(face->state().readOnly);
    QAccessibleTextInterface* text = face->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Logging on...   [DONE]"));

    terminal.disp(QStringLiteral("======= TRANSMISSION SUCCESSFUL ======="));
    // The accessible text joins lines with "\n", where text() uses "\r\n". Value gives the same
    // whole session, and the caret is at its end.
    const QString session = QStringLiteral("Logging on...   [DONE]\n======= TRANSMISSION SUCCESSFUL =======");
    EXPECT_EQ(text->text(0, text->characterCount()), session);
    EXPECT_EQ(face->text(QAccessible::Value), session);
    EXPECT_EQ(text->cursorPosition(), session.size()) << "the caret stands where the next words come";
}

// disp takes both QString and QByteArray. The trailing space of "Logging on... " does not appear
// in text(). Setting empty text clears the screen. AutoSize makes the widget exactly the screen's
// grid size, and twip geometry reads back as set.
TEST(SerialTerminalLook, DisplayTextFontAndPlace)
{
    SerialTerminal terminal;
    terminal.disp(QStringLiteral("\r\n ==== ZELT ====\r\n"));
    terminal.disp(QByteArray("Logging on... "));
    EXPECT_EQ(terminal.text(), QStringLiteral("\r\n ==== ZELT ====\r\nLogging on..."));
    terminal.setText(QString());
    EXPECT_EQ(terminal.text(), QString());

    terminal.setFontName(QStringLiteral("Terminal"));
    terminal.setFontSize(9);
    EXPECT_EQ(terminal.fontSize(), 9);
    terminal.setAutoSize(true);
    EXPECT_EQ(terminal.size(), terminal.screen()->gridSize());

    terminal.setAutoSize(false);
    terminal.setGeometryTwips(1440, 720, 9600, 4800);
    EXPECT_EQ(terminal.leftTwips(), 1440);
    EXPECT_EQ(terminal.topTwips(), 720);
    EXPECT_EQ(terminal.widthTwips(), 9600);
    EXPECT_EQ(terminal.heightTwips(), 4800);
}

namespace {

// A screen reader hears the File Transfer window as a window by its title,
// and each of its parts by what it shows: the bar by its name and the
// percent as its value.
TEST(TransferWindowTest, AScreenReaderHearsAWindowAndEachPartByWhatItShows)
{
    // With false, the protocol label reads "Kermit send". The figures give 2155 of 9000 bytes,
    // which is 23.9% truncated to 23%, and 2155 bytes over 1500 ms, which is 1436.67 truncated to
    // 1436 bytes/s.
    zeltwin::TransferWindow window;
    window.showTransfer(QStringLiteral("Kermit"), false);
    window.showFile(QStringLiteral("S3020001.ABC"));
    window.showFileSize(9000);
    window.showBytes(2155, 2155, 1500);
    // Pending events are processed so the opened window is in place before it is queried.
    window.open(QPoint(40, 40), 300);
    QApplication::processEvents();

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Window) << "not a filler";
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("File Transfer"));
    const struct {
        const char* objectName;
        QAccessible::Role role;
        const char* name;
    } parts[] = {
        {"lblProtocol", QAccessible::StaticText, "Kermit send"},
        {"lblFile", QAccessible::StaticText, "S3020001.ABC"},
        {"lblSize", QAccessible::StaticText, "Size: 9000 bytes"},
        {"prgTransfer", QAccessible::ProgressBar, "Transfer progress"},
        {"lblBytes", QAccessible::StaticText, "2155 of 9000 bytes (23%)"},
        {"lblRate", QAccessible::StaticText, "1436 bytes/s"},
    };
    QStringList heard;
    // The names come from the window's direct accessible children, so each part must be heard
    // there, not only found by object name.
    for (int i = 0; i < face->childCount(); ++i) heard << face->child(i)->text(QAccessible::Name);
    for (const auto& part : parts) {
        SCOPED_TRACE(part.objectName);
        auto* widget = window.findChild<QWidget*>(QLatin1String(part.objectName));
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* child = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), part.role);
        EXPECT_EQ(child->text(QAccessible::Name), QLatin1String(part.name));
        EXPECT_EQ(child->parent()->object(), &window) << "read as a part of the window";
        EXPECT_TRUE(heard.contains(QLatin1String(part.name))) << heard.join(QStringLiteral(" | ")).toStdString();
    }
    // The bar's accessible value is the percent out of 100, not a byte count.
    QAccessibleValueInterface* value =
        QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(QStringLiteral("prgTransfer")))->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 23);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
}

// What the File Transfer window says as a file moves: its size, the share
// done in figures and on the bar, and the speed of the whole transfer.
TEST(TransferWindowTest, ShowsSizePercentBarAndSpeed)
{
    struct Case {
        qint64 size; // -1: not known
        qint64 fileBytes, totalBytes, elapsedMs;
        const char* sizeText;
        const char* bytesText;
        const char* rateText;
        int barMaximum, barValue;
    };
    // Worked cases: 61440 of 150000 bytes is 40.96%, shown as 40%. The rate uses totalBytes over
    // elapsedMs: 61440 bytes in 64 s is 960 bytes/s, and 211440 bytes in 2 s is 105720 bytes/s. In
    // both cases with zero bytes moved the rate stays blank. An unknown size gives a bar maximum
    // of 0 and a byte count without "of".
    const Case cases[] = {
        {61440, 0, 0, 0, "Size: 61440 bytes", "0 of 61440 bytes (0%)", "", 100, 0},
        {150000, 61440, 61440, 64000, "Size: 150000 bytes", "61440 of 150000 bytes (40%)", "960 bytes/s", 100, 40},
        {150000, 150000, 211440, 2000, "Size: 150000 bytes", "150000 of 150000 bytes (100%)", "105720 bytes/s", 100, 100},
        // A size the far side never gave: the bar only shows that it moves.
        {-1, 4096, 4096, 4000, "", "4096 bytes", "1024 bytes/s", 0, 0},
        // An empty file is done at once, without dividing by its size.
        {0, 0, 0, 500, "Size: 0 bytes", "0 bytes", "", 100, 0},
    };
    for (const Case& c : cases) {
        zeltwin::TransferWindow window;
        window.showTransfer(QStringLiteral("ZModem"), false);
        window.showFile(QStringLiteral("S3020001.ABC"));
        window.showFileSize(c.size);
        window.showBytes(c.fileBytes, c.totalBytes, c.elapsedMs);
        const auto text = [&](const char* name) { return window.findChild<QLabel*>(QLatin1String(name))->text(); };
        const std::string at = std::to_string(c.size) + "/" + std::to_string(c.fileBytes);
        EXPECT_EQ(text("lblSize"), QLatin1String(c.sizeText)) << at;
        EXPECT_EQ(text("lblBytes"), QLatin1String(c.bytesText)) << at;
        EXPECT_EQ(text("lblRate"), QLatin1String(c.rateText)) << at;
        const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("prgTransfer"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), c.barMaximum) << at;
        // The value is checked only on a bar with a range; a bar with maximum 0 shows only that
        // the transfer moves.
        if (c.barMaximum > 0) {
            EXPECT_EQ(bar->value(), c.barValue) << at;
        }
    }
}

} // namespace
