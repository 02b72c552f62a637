// The printer dialog: printer list and port box, what OK stores, and the
// test page by both routes.
#include "setup_fixture.h"
#include "zeltwin/setup/frm_setup_print.h"

#include <QComboBox>
#include <QLabel>
#include <QFile>

using namespace setup_test;
using platform::Answer;

namespace {

// Tests rely on the order of the installed printers: index 1 is Inkjet, index 2 is Dot Matrix, and
// Laser is the first, which the dialog falls back to.
class PrinterDialog : public SetupFixture {
protected:
    PrinterDialog() { printer.installed = {QStringLiteral("Laser"), QStringLiteral("Inkjet"), QStringLiteral("Dot Matrix")}; }
    void display(const std::function<void(QDialog&)>& act)
    {
        // The dialog is modal, so act runs from inside the DisplayPrint call.
        whileShown([this] { dialogs().DisplayPrint(service); }, act);
    }
    static QComboBox* list(const QDialog& d) { return child<QComboBox>(d, QStringLiteral("cmbPrinter")); }
    // The port route of the test page needs this file in the program folder; without it, only a
    // message follows.
    void installBatchFile() { folder.write(QStringLiteral("doscopy.bat"), "#!/bin/sh\n"); }
};

// The stored printer is found in the list and OK changes nothing, so the settings stay clean.
TEST_F(PrinterDialog, InstalledPrinterIsSelectedAndUnchangedOkStoresNothing)
{
    service.setPrinter(QStringLiteral("Inkjet"));
    display([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup Printer"));
        EXPECT_EQ(list(d)->count(), 3);
        EXPECT_EQ(list(d)->currentText(), QStringLiteral("Inkjet"));
        EXPECT_TRUE(list(d)->isEnabled());
        click(d, "cmdOK");
    });
    EXPECT_FALSE(service.Dirty());
}

// A stored printer that is not installed makes the list select its first entry, Laser; OK then
// stores Laser and an empty port, which marks the settings dirty.
TEST_F(PrinterDialog, PrinterNotInstalledStoresTheFirstOne)
{
    service.setPrinter(QStringLiteral("Gone"));
    display([](QDialog& d) {
        EXPECT_EQ(list(d)->currentText(), QStringLiteral("Laser"));
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    EXPECT_EQ(service.Printer(), QStringLiteral("Laser"));
    EXPECT_EQ(service.PrinterPort(), QString());
}

// A stored port disables the list and leaves it with no selection (index -1); clearing the port
// enables the list again and selects the first printer, not the stored Inkjet.
TEST_F(PrinterDialog, PortDisablesTheListAndClearingItChoosesAPrinterAgain)
{
    service.setPrinter(QStringLiteral("Inkjet"));
    service.setPrinterPort(QStringLiteral("/dev/usb/lp0"));
    display([](QDialog& d) {
        EXPECT_EQ(edit(d, "Text1")->text(), QStringLiteral("/dev/usb/lp0"));
        EXPECT_FALSE(list(d)->isEnabled());
        EXPECT_EQ(list(d)->currentIndex(), -1);
        edit(d, "Text1")->clear();
        EXPECT_TRUE(list(d)->isEnabled());
        EXPECT_EQ(list(d)->currentText(), QStringLiteral("Laser"));
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.Printer(), QStringLiteral("Laser"));
    EXPECT_EQ(service.PrinterPort(), QString());
}

// Typing a port key by key clears the list selection, yet OK keeps Inkjet as the stored printer
// beside the new port.
TEST_F(PrinterDialog, TypedPortIsStoredAsTypedAndKeepsTheChosenPrinter)
{
    service.setPrinter(QStringLiteral("Inkjet"));
    display([](QDialog& d) {
        type(edit(d, "Text1"), QStringLiteral("/dev/lp0"));
        EXPECT_EQ(list(d)->currentIndex(), -1);
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.PrinterPort(), QStringLiteral("/dev/lp0")) << "a device path keeps its case";
    EXPECT_EQ(service.Printer(), QStringLiteral("Inkjet"));
    EXPECT_TRUE(service.Dirty());
}

// The appended name becomes index 3 of the list; each refused entry keeps the dialog open, and the
// final Cancel leaves the stored printer untouched.
TEST_F(PrinterDialog, PrinterOrPortTheSettingsFileCannotHoldIsRefusedByName)
{
    printer.installed << QStringLiteral("Drucker \u65e5");
    service.setPrinter(QStringLiteral("Inkjet"));
    display([this](QDialog& d) {
        list(d)->setCurrentIndex(3);
        // expectRefused clicks OK and checks the one message, its icon and that the focus is back
        // on the offending control.
        expectRefused(d, list(d), QStringLiteral("Printer"), QStringLiteral("\u65e5"));
        edit(d, "Text1")->setText(QStringLiteral("/dev/\u5370"));
        expectRefused(d, edit(d, "Text1"), QStringLiteral("Printer Port"), QStringLiteral("\u5370"));
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(service.Printer(), QStringLiteral("Inkjet"));
}

// On the port route, the page text, with its CRLF line ends and closing form feed, is written to
// RListing.TXT in the program folder; the batch file is then started with that file and the port
// as its two arguments.
TEST_F(PrinterDialog, PortTestPageWritesTheListingFileAndStartsTheBatchFile)
{
    installBatchFile();
    service.setPrinterPort(QStringLiteral("office-queue"));
    display([](QDialog& d) {
        click(d, "cmdTest");
        click(d, "cmdCancel");
    });
    EXPECT_EQ(folder.read(QStringLiteral("RListing.TXT")),
              QByteArray("\r\n\r\n           Your printer is setup correctly\f\r\n"));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, folder.file(QStringLiteral("doscopy.bat")));
    EXPECT_EQ(launcher.started[0].arguments,
              (QStringList{folder.file(QStringLiteral("RListing.TXT")), QStringLiteral("office-queue")}));
    // The only message is the OK/Cancel question asked before printing; a successful print adds no
    // message of its own.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("A test page will print if your printer is setup correctly"));
    EXPECT_EQ(prompter.messages[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Information);
    // A test page, even one that prints, stores nothing.
    EXPECT_FALSE(service.Dirty());
}

TEST_F(PrinterDialog, PortTestPageWithoutTheBatchFileSaysSo)
{
    service.setPrinterPort(QStringLiteral("/dev/lp0"));
    display([](QDialog& d) {
        click(d, "cmdTest");
        click(d, "cmdCancel");
    });
    // Without the batch file, nothing is launched and the last message names the missing file.
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_EQ(prompter.messageTexts().last(), QStringLiteral("A required file (doscopy.bat) is missing from your system."));
}

// The page goes to the printer chosen in the list, Dot Matrix, while the stored setting is already
// Laser again by the time cmdTest returns.
TEST_F(PrinterDialog, PrinterTestPageLendsThePrinterSettingAndGivesItBack)
{
    service.setPrinter(QStringLiteral("Laser"));
    display([this](QDialog& d) {
        list(d)->setCurrentIndex(2);
        click(d, "cmdTest");
        EXPECT_EQ(service.Printer(), QStringLiteral("Laser"));
        click(d, "cmdCancel");
    });
    // printer.current records where the page went: the list choice, not the stored printer.
    EXPECT_EQ(printer.current, QStringLiteral("Dot Matrix"));
    EXPECT_EQ(printer.font().family, QStringLiteral("Courier New"));
    const auto sent = printer.sentDocuments();
    ASSERT_EQ(sent.size(), 1u);
    // The page holds two empty lines and then the indented text.
    EXPECT_EQ(sent[0].page(0), (QStringList{QString(), QString(), QStringLiteral("        Your printer is setup correctly")}));
    EXPECT_EQ(service.Printer(), QStringLiteral("Laser"));
    EXPECT_FALSE(service.Dirty());
}

// Each case expects two messages, the question first and then the error box; the stored printer
// stays Inkjet in both.
TEST_F(PrinterDialog, PrinterTestPageFailuresShowThePrinterErrorBox)
{
    struct Case {
        bool removed;
        bool failPrinting;
        const char* text;
    };
    const Case cases[] = {
        {true, false, "The printer you specified cannot be found."},
        {false, true, "Error: out of paper"},
    };
    for (const Case& c : cases) {
        prompter.messages.clear();
        // With 1, printing fails after the first line; with -1, it never fails.
        printer.failAfterLines = c.failPrinting ? 1 : -1;
        service.setPrinter(QStringLiteral("Inkjet"));
        display([&](QDialog& d) {
            list(d)->setCurrentIndex(1);
            // Removing the printer after it is selected leaves it in the dialog's list but gone
            // from the printer, which gives the "cannot be found" route.
            if (c.removed) printer.installed.removeAll(QStringLiteral("Inkjet"));
            click(d, "cmdTest");
            click(d, "cmdCancel");
        });
        ASSERT_EQ(prompter.messages.size(), 2u) << c.text;
        EXPECT_EQ(prompter.messages[1].text, QString::fromLatin1(c.text));
        EXPECT_EQ(prompter.messages[1].title, QStringLiteral("Printer Error"));
        EXPECT_EQ(prompter.messages[1].icon, platform::Icon::Information);
        EXPECT_EQ(service.Printer(), QStringLiteral("Inkjet"));
        // This resets the list for the next case; Inkjet stays at index 1.
        printer.installed = {QStringLiteral("Laser"), QStringLiteral("Inkjet")};
    }
}

TEST_F(PrinterDialog, WithoutAnyPrinterTheListSaysWhereToSetOneUpAndTheTestPageGoesToPdf)
{
    printer.installed.clear();
    printer.current.clear(); // what a printer without printers answers: output goes to PDF
    display([this](QDialog& d) {
        const auto* hint = child<QLabel>(d, QStringLiteral("lblNoPrinter"));
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_TRUE(hint->text().contains(QStringLiteral("CUPS")));
        EXPECT_TRUE(hint->text().contains(QStringLiteral("PDF")));
        // heightForWidth gives the height that the word-wrapped text needs at the label's width,
        // so a smaller height means lines are cut off.
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the hint is cut";
        click(d, "cmdTest");
        click(d, "cmdCancel");
    });
    // Nothing promises a print: the question and the page say it is a PDF
    // file, and the user is told where it went.
    EXPECT_EQ(prompter.messageTexts(),
              (QStringList{QStringLiteral("No printer is set up: the test page will be saved as a PDF file."),
                           QStringLiteral("The test page was saved as /printouts/Printout.pdf")}));
    const auto sent = printer.sentDocuments();
    ASSERT_EQ(sent.size(), 1u);
    // An empty printer name on the sent document means the page went to PDF.
    EXPECT_EQ(sent[0].printer, QString());
    EXPECT_EQ(sent[0].page(0).last(),
              QStringLiteral("        Test page: no printer is set up, so it was saved as a PDF file"));

    // With printers, no hint.
    printer.installed = {QStringLiteral("Laser")};
    // Opened again with one printer installed, the dialog hides the hint.
    display([](QDialog& d) {
        EXPECT_FALSE(child<QLabel>(d, QStringLiteral("lblNoPrinter"))->isVisible());
        click(d, "cmdCancel");
    });
}

TEST_F(PrinterDialog, CancelledTestPagePrintsNothing)
{
    installBatchFile();
    service.setPrinterPort(QStringLiteral("/dev/lp0"));
    // Cancel answers the test-page question, so neither the listing file nor the batch file
    // follows.
    prompter.answerMessages({Answer::Cancel});
    display([](QDialog& d) {
        click(d, "cmdTest");
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(folder.exists(QStringLiteral("RListing.TXT")));
    EXPECT_TRUE(launcher.started.empty());
}

} // namespace
