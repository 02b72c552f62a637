// The main window as the user resizes it, and the status panel against the
// texts it must show whole.

#include "window_fixture.h"
#include "zeltwin/line/serial_terminal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>

namespace {

// Every client pixel below the menus and the toolbar belongs to the logo
// strip or to the terminal: the strip on top, as wide as the window, the
// terminal filling the rest.
void expectStripAndTerminalFillTheWindow(const zeltwin::TapiComm& window, const char* when)
{
    QApplication::processEvents();
    const QWidget* central = window.centralWidget();
    const auto* strip = window.findChild<QFrame*>("Frame1");
    const auto* terminal = window.findChild<QWidget*>("PDQComm1");
    ASSERT_TRUE(strip && terminal);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, central->width(), strip->height())) << when;
    EXPECT_EQ(terminal->geometry(), QRect(0, strip->height(), central->width(), central->height() - strip->height()))
        << when;
}

// The panel shows its whole text in the window at its present size.
void expectPanelWhole(const zeltwin::TapiComm& window, const char* key)
{
    // The panel's new width reaches the window one layout pass later.
    QApplication::processEvents();
    QApplication::processEvents();
    const auto* panel = window.statusBar()->findChild<QLabel*>(key);
    ASSERT_TRUE(panel) << key;
    EXPECT_GE(panel->width(), panel->sizeHint().width()) << key << ": " << panel->text().toStdString();
    EXPECT_LE(panel->geometry().right(), window.statusBar()->width()) << key << " off the window";
    for (const char* other : {"Status", "Device", "Location"}) {
        const auto* beside = window.statusBar()->findChild<QLabel*>(other);
        if (beside == panel) continue;
        EXPECT_FALSE(beside->geometry().intersects(panel->geometry())) << key << " under " << other;
    }
}

TEST_F(WindowFixture, TheTerminalAndTheLogoStripFollowTheWindowsSize)
{
    writeSettings();
    zeltwin::TapiComm& w = start();
    expectStripAndTerminalFillTheWindow(w, "as opened");
    const QSize opened = w.size();

    w.resize(opened + QSize(300, 200));
    expectStripAndTerminalFillTheWindow(w, "made larger");
    EXPECT_EQ(w.findChild<QWidget*>("PDQComm1")->width(), w.centralWidget()->width());

    w.showMaximized();
    expectStripAndTerminalFillTheWindow(w, "maximised");

    w.showNormal();
    w.resize(opened - QSize(100, 100));
    expectStripAndTerminalFillTheWindow(w, "made smaller");
    EXPECT_FALSE(w.windowIcon().isNull()) << "the window shows the program's icon";
}

TEST_F(WindowFixture, TheStatusPanelShowsEveryStatusTextWhole)
{
    writeSettings();  // the connection "Zelt Dental"
    zeltwin::TapiComm& w = start();
    const QString name = w.service().Name();
    const QStringList texts = {
        "Ready", "Preparing claim file...", "Preparing statement file...", "Preparing file...",
        "Configuring modem...", "Unable to access modem", "Unable to re-dial. Modem not ready.",
        "Busy. Re-dial pending...", "Timeout preparing claims.", "Dialtone detected", "Dialing...",
        "Connected to " + name, name + " is busy", "No dialtone", "No answer", "Session Complete",
        "Unable to connect to " + name, "Unable to place call", "Hanging up...", "Sending files to " + name,
        "Receiving files from " + name, "Received 12 file(s) from " + name, "Sent 1 file to " + name,
        "File transfer failed", "Printout saved as /home/front-desk/Zelt/Printouts/Printout-20261212-191730-325-1.pdf",
        "The clearinghouse's line (" + name + ") was busy: please try again later",
        "Unable to access modem: /dev/ttyUSB0 is in use by minicom (process 81234)"};
    auto* status = w.statusBar()->findChild<QLabel*>("Status");
    ASSERT_TRUE(status);
    for (const QString& text : texts) {
        w.setPanelText("Status", text);
        expectPanelWhole(w, "Status");
    }
    // The other panels keep their place beside it.
    for (const char* key : {"Device", "Location"}) {
        const auto* panel = w.statusBar()->findChild<QLabel*>(key);
        ASSERT_TRUE(panel);
        EXPECT_GT(panel->width(), 0) << key;
        EXPECT_GE(panel->x(), status->geometry().right()) << key;
    }
    EXPECT_EQ(w.panelText("Device"), "/dev/ttyUSB0");
}

TEST_F(WindowFixture, TheDeviceAndLocationPanelsShowTheirNamesWhole)
{
    writeSettings();
    zeltwin::TapiComm& w = start();
    const struct {
        const char* key;
        QString text;
    } cases[] = {{"Location", "Default Location"},
                 {"Device", "/dev/ttyACM0"},
                 {"Device", "/dev/serial/by-id/usb-Conexant_USB_Modem_24680246-if00"}};
    for (const auto& c : cases) {
        w.setPanelText(c.key, c.text);
        expectPanelWhole(w, c.key);
        expectPanelWhole(w, "Status");
    }
}

} // namespace

namespace {

// A text longer than its panel's share of the screen neither widens the
// window past the screen nor pushes the clock or the Prepare Claims picture
// off it: the panel shows its start and end and the whole in its tooltip.
TEST_F(WindowFixture, ALongPanelTextIsCutInTheMiddleNotTheWindowWidened)
{
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    zeltwin::TapiComm& w = start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString pdf = "Printout saved as /home/front-desk/Zelt/Printouts/2026/December/Listings/"
                        "Printout-20261212-191730-325-1.pdf";
    const QString device = "/dev/serial/by-id/usb-Conexant_Systems__Rockwell__Inc._USB_Modem_24680246-if00-port0";
    const struct {
        const char* key;
        QString text;
        const char* start;
        const char* end;
    } cases[] = {{"Status", pdf, "Printout", "1.pdf"}, {"Device", device, "/dev/", "port0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        w.setPanelText(c.key, c.text);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_LE(w.frameGeometry().width(), screen.width());
        const auto* panel = w.statusBar()->findChild<QLabel*>(c.key);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->text().startsWith(c.start)) << panel->text().toStdString();
        EXPECT_TRUE(panel->text().endsWith(c.end)) << panel->text().toStdString();
        EXPECT_TRUE(panel->text().contains(QChar(0x2026))) << panel->text().toStdString();
        EXPECT_EQ(panel->toolTip(), c.text);
        EXPECT_EQ(w.panelText(c.key), c.text);
        for (const char* name : {"Time", "picPrep"}) {
            const auto* shown = w.findChild<QWidget*>(name);
            ASSERT_TRUE(shown) << name;
            const QRect onScreen(shown->mapToGlobal(QPoint(0, 0)), shown->size());
            EXPECT_TRUE(screen.contains(onScreen)) << name;
        }
    }
    // A text that fits is shown whole, without a tooltip.
    w.setPanelText("Status", "Ready");
    const auto* status = w.statusBar()->findChild<QLabel*>("Status");
    EXPECT_EQ(status->text(), "Ready");
    EXPECT_TRUE(status->toolTip().isEmpty());
}

} // namespace

namespace {

// The File Transfer window opens over the terminal, never over the toolbar
// (with its Hang Up button) or the menus.
TEST_F(WindowFixture, TheTransferWindowOpensOverTheTerminal)
{
    writeSettings();
    zeltwin::TapiComm& w = start();
    QApplication::processEvents();
    PreparedBatch batch;
    batch.uploadFileSpec = folder.file("out/S3020001.ABC");
    w.setCallBatch(batch);
    w.UploadFile();
    const zeltwin::SerialTerminal& terminal = w.PDQComm1();
    const QPoint corner(terminal.transferWindowLeft() / 15, terminal.transferWindowTop() / 15);
    const QRect transfer(corner, QSize(terminal.transferWindowWidth() / 15, 100));
    const QRect onScreen(terminal.mapToGlobal(QPoint(0, 0)), terminal.size());
    EXPECT_TRUE(onScreen.contains(corner)) << corner.x() << "," << corner.y();
    for (const char* name : {"Toolbar1", "menubar"}) {
        const auto* above = w.findChild<QWidget*>(name);
        ASSERT_TRUE(above) << name;
        EXPECT_FALSE(QRect(above->mapToGlobal(QPoint(0, 0)), above->size()).intersects(transfer)) << name;
    }
    // A window of the main window's own, not one above every window: the
    // main window's questions (Hang Up's first) open above it.
    const auto* transferWindow = w.findChild<QWidget*>(QStringLiteral("frmTransfer"));
    ASSERT_NE(transferWindow, nullptr);
    EXPECT_TRUE(transferWindow->isWindow());
    EXPECT_FALSE(transferWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
