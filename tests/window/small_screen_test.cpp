// The windows of ZeltWin on an 800x600 screen (this test's own): each fits,
// and none is pushed off it by a long text or a part that appears.

#include "../setup/setup_fixture.h"
#include "window_fixture.h"

#include <QApplication>
#include <functional>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

namespace {

QRect smallScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(screen->geometry().size(), QSize(800, 600)) << "the test needs its 800x600 screen";
    return screen->availableGeometry();
}

// A window the user moved against
// the right edge stays whole on the screen whatever a panel has to say:
// the panel gives way, the window does not grow past the edge.
TEST_F(WindowFixture, AtEightHundredBySixHundredNoPanelTextPushesTheWindowOffTheScreen)
{
    const QRect screen = smallScreen();
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    zeltwin::TapiComm& w = start();
    QApplication::processEvents();
    w.move(w.x() + screen.right() - w.frameGeometry().right(), w.y());
    QApplication::processEvents();
    const struct {
        const char* key;
        QString text;
    } cases[] = {
        {"Status", "Printout saved as /home/front-desk/Zelt/Printouts/Printout-20261212-191730-325-1.pdf"},
        {"Status", "File sent to Zelt Dental but not confirmed: check the clearinghouse's report or web site "
                   "before sending again"},
        {"Device", "/dev/serial/by-id/usb-Conexant_USB_Modem_24680246-if00"},
        {"Location", "Front desk, second floor, outside line 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w.setPanelText(c.key, c.text);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "+" << w.frameGeometry().width() << " on " << screen.width();
        EXPECT_LE(w.minimumSizeHint().width(), screen.width()) << "the window can still be made to fit";
        const auto* clockPanel = w.findChild<QWidget*>("Time");
        ASSERT_TRUE(clockPanel);
        EXPECT_TRUE(screen.contains(QRect(clockPanel->mapToGlobal(QPoint(0, 0)), clockPanel->size())));
        EXPECT_EQ(w.panelText(c.key), c.text);
    }
}

// Each start puts the window where the last exit left it, whole on the
// screen: it neither creeps up nor hangs below the bottom.
TEST_F(WindowFixture, AtEightHundredBySixHundredTheWindowFitsAndKeepsItsPlace)
{
    const QRect screen = smallScreen();
    writeSettings();
    QPoint last;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(testing::Message() << "start " << cycle);
        zeltwin::TapiComm& w = start();
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(w.frameGeometry()))
            << w.frameGeometry().y() << "+" << w.frameGeometry().height() << " on " << screen.height();
        if (cycle > 1) {
            EXPECT_EQ(w.frameGeometry().topLeft(), last);
        }
        // The user drags it to the bottom right corner.
        w.move(w.pos() + QPoint(screen.right() - w.frameGeometry().right(), screen.bottom() - w.frameGeometry().bottom()));
        QApplication::processEvents();
        last = w.frameGeometry().topLeft();
        ASSERT_TRUE(closeWindow());
    }
}

} // namespace

namespace {

// Every setup dialog opens whole on the screen, centred over a main window
// the user left against the right edge; the claim and statement dialogs
// stay on it when the KWZelt settings appear and they grow.
class SmallScreenSetup : public setup_test::SetupFixture {};

TEST_F(SmallScreenSetup, EverySetupDialogStaysOnTheScreen)
{
    const QRect screen = smallScreen();
    mainWindow.setGeometry(QRect(230, 14, 570, 571));
    const struct {
        const char* name;
        std::function<void()> show;
        bool hasSpoolSettings;
    } cases[] = {
        {"Setup Office", [this] { dialogs().DisplayOffice(service); }, false},
        {"Setup Modem", [this] { dialogs().DisplayProperties(service); }, false},
        {"Setup Printer", [this] { dialogs().DisplayPrint(service); }, false},
        {"Setup Claims", [this] { dialogs().DisplayClaimFile(service); }, true},
        {"Setup Statements", [this] { dialogs().DisplayStatementFile(service); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expectOnScreen = [&](const QWidget& d, const char* when) {
            const QRect frame = d.frameGeometry();
            EXPECT_TRUE(screen.contains(frame)) << when << ": " << frame.x() << "," << frame.y() << " " << frame.width()
                                                << "x" << frame.height();
        };
        whileShown(c.show,
                   [&](QDialog& d) {
                       QApplication::processEvents();
                       expectOnScreen(d, "opened");
                       if (!c.hasSpoolSettings) return;
                       d.findChild<QTabWidget*>(QStringLiteral("tabSetup"))->setCurrentIndex(1);
                       setup_test::radio(d, "optFormat_5")->click();
                       QApplication::processEvents();
                       EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("fraKWZelt"))->isVisible());
                       expectOnScreen(d, "with the KWZelt settings");
                   },
                   true);
    }
}

} // namespace
