/*
 * Checks the splash, About and Contact boxes: their label texts, accessible names and access keys,
 * carriage-return handling in label text, and that About and Contact open modally over the main
 * window. Each dialog test queues a timer before triggering the menu item, so the check runs
 * inside the modal dialog's own event loop.
 */
#include "support/access_keys.h"
#include "support/accessible_names.h"
#include "window_fixture.h"
#include "zeltwin/shell/info_boxes.h"
#include "zeltwin/shell/product_info.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QString labelOf(const QWidget& w, const char* name)
{
    // Returns a marker instead of failing, so a missing label shows up in the comparison message.
    const auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Runs `act` on the first modal dialog that opens, then closes it with OK.
void onNextDialog(const std::function<void(QDialog&)>& act)
{
    // A zero-delay timer fires once the modal dialog's event loop is running, so the active modal
    // widget is the dialog just opened. Clicking OK ends that loop and lets trigger() return.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        dialog->findChild<QPushButton*>("cmdOK")->click();
    });
}

} // namespace

TEST(ProductInfo, VersionComesFromTheBuild)
{
    EXPECT_EQ(zeltwin::product::version(), "9.00");
    EXPECT_EQ(zeltwin::product::productName(), "ZeltWin V9.00");
}

TEST(InfoBoxes, SplashShowsTheProductNameBelowAnEmptyLineAndTheLegalNotice)
{
    zeltwin::Splash splash;
    splash.Display();
    EXPECT_TRUE(splash.isVisible());
    // The product label starts with a line break, which leaves an empty line above the name.
    EXPECT_EQ(labelOf(splash, "lblProduct"), "\nZeltWin V9.00");
    EXPECT_EQ(labelOf(splash, "lblCopy"), zeltwin::product::legalNotice());
}

// A screen reader announces each box as a window or a dialog, with its
// controls named; the keyboard reaches each by a key of its own.
TEST(InfoBoxes, AScreenReaderAndTheKeyboardReachEachBox)
{
    QWidget owner;
    zeltwin::Splash splash;
    zeltwin::frmAbout about(&owner);
    zeltwin::frmContact contact(&owner);
    for (QWidget* box : std::initializer_list<QWidget*>{&splash, &about, &contact}) {
        EXPECT_EQ(testing_support::accessibleNameProblems(*box).join('\n').toStdString(), "") << box->objectName().toStdString();
        EXPECT_EQ(testing_support::accessKeyProblems(*box).join('\n').toStdString(), "") << box->objectName().toStdString();
    }
}

TEST(InfoBoxes, CarriageReturnsBecomeLabelLineBreaks)
{
    // CR LF, a lone CR and a lone LF each become a single newline.
    EXPECT_EQ(zeltwin::labelText("a\r\nb\rc\nd"), "a\nb\nc\nd");
}

TEST_F(WindowFixture, AboutAndContactOpenModallyCentredOverTheWindow)
{
    writeSettings();
    auto& w = start();
    QString caption, description, product, company, address;
    QPoint centre;
    onNextDialog([&](QDialog& d) {
        caption = d.windowTitle();
        description = labelOf(d, "lblDescription");
        product = labelOf(d, "lblProduct");
        centre = d.frameGeometry().center();
    });
    item("mnuAbout")->trigger();
    EXPECT_EQ(caption, "About");
    EXPECT_EQ(description, "Electronic Claims Transmission System");
    EXPECT_EQ(product, "ZeltWin V9.00");
    // Six pixels of slack absorb the window frame and rounding of the centre point.
    EXPECT_LE((centre - w.frameGeometry().center()).manhattanLength(), 6);

    onNextDialog([&](QDialog& d) {
        company = labelOf(d, "lblCompany");
        address = labelOf(d, "lblAddress");
    });
    item("mnuTools_5")->trigger();
    EXPECT_EQ(company, zeltwin::product::companyName());
    // The postal address passes through labelText, so its carriage returns show as line breaks.
    EXPECT_EQ(address, zeltwin::labelText(zeltwin::product::postalAddress()));
}
