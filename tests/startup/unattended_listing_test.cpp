// The unattended send prints the listing of its batch with no window and no
// terminal in sight: when the listing cannot be written (a full disk under
// its copy of the batch or under the printout), the user is told in a box,
// with the cause, and the batch is left as it was.

#include "platform/printer.h"
#include "startup_fixture.h"
#include "support/small_disk.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/window/tapi_comm.h"
#include "zeltwin/line/serial_terminal.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

namespace startup_tests {
namespace {

// One claim as its printed page: 60 lines, the payer, patient, date and
// amount where the listing looks for them.
QByteArray claimPage(const QByteArray& patient)
{
    QList<QByteArray> page(60);
    page[0] = QByteArray(48, ' ') + "DELTA DENTAL";
    page[8] = " " + patient;
    page[42] = " 12/01/26";
    page[54] = QByteArray(71, ' ') + "  120.00";
    return page.join("\r\n") + "\r\n";
}

class UnattendedListing : public StartupFixture {
protected:
    const QByteArray claims = claimPage("SMITH JOHN") + claimPage("JONES MARY");
};

TEST_F(UnattendedListing, AListingThatCannotBeWrittenIsShownInABoxAndKeepsTheBatch)
{
    const QString noRoom = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const struct {
        const char* name;
        bool printoutsOnTheDisk; // else the whole program folder is
        int pagesLeft;           // once the batch is prepared
        QString port;            // the printer port, if the listing goes to one
        QString said;            // how the box begins
        QString cause;           // the part of it that says why
        QString nextStep;
    } cases[] = {
        {"the copy of the sent batch", false, 0, {},
         "The listing of the sent claims was not printed: the copy " + folder.file("RptFile.TMP")
             + " could not be made (",
         noRoom, "print it with Tools, Re-print Today's Report, Claim."},
        {"the printout as a PDF file", true, 0, {},
         "Printer Error\rPlease fix printer problem then try again.\r\rThe PDF file ",
         "could not be written whole (is the disk full?)", {}},
        {"the listing file for the printer port", false, 1, "LPT1",
         "Device I/O error\r\r" + folder.file("RListing.TXT") + ": ", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        launcher.starts.clear();
        QDir().mkpath(folder.file("Printouts"));
        testing_support::SmallDisk disk(256 * 1024, c.printoutsOnTheDisk ? folder.file("Printouts") : folder.path());
        SKIP_WITHOUT_SMALL_DISK(disk);
        writeSettings([&](CService& settings) { settings.setPrinterPort(c.port); });
        folder.write("bin/browser", "#!/bin/sh\n");
        folder.write("ECSFILE.TXT", claims);
        auto pdf = platform::SystemPrinter::pdfOnly(folder.file("Printouts"));
        printerInUse = pdf.get();
        if (c.printoutsOnTheDisk) disk.fillLeaving(0);
        // The disk fills up once the batch is prepared, before its listing.
        beforeStart = [&](zeltwin::app::ZeltApplication& program) {
            QObject::connect(&program.window(), &zeltwin::TapiComm::panelTextChanged,
                             [&](const QString&, const QString& text) {
                                 if (text == QLatin1String("Configuring modem...")) disk.fillLeaving(c.pagesLeft);
                             });
        };

        EXPECT_FALSE(start({})); // the unattended run goes on and ends
        EXPECT_TRUE(app().sendProcedure().lastBatch().found);
        const auto box = std::find_if(prompter.messages.begin(), prompter.messages.end(),
                                      [&](const auto& m) { return m.text.startsWith(c.said); });
        ASSERT_NE(box, prompter.messages.end()) << prompter.messageTexts().join(" | ").toStdString() << " files: " << QDir(folder.path()).entryList().join(",").toStdString() << " free " << disk.freeBytes() << " term " << window().PDQComm1().text().toStdString();
        EXPECT_TRUE(box->text.contains(c.cause)) << qPrintable(box->text);
        EXPECT_TRUE(box->text.contains(c.nextStep)) << qPrintable(box->text);
        EXPECT_NE(box->icon, platform::Icon::None);
        // The batch is as the practice left it, and its backup for the reprint.
        EXPECT_EQ(folder.read("ECSFILE.TXT"), claims);
        EXPECT_EQ(folder.read("Backup/Claims.BAK"), claims);
        EXPECT_EQ(launcher.starts.size(), 1u) << "the batch still goes to the web site";
        EXPECT_FALSE(folder.exists("RListing.TXT")) << "a listing cut short is no printout";

        window().close();
        app_.reset();
        printerInUse = nullptr;
        beforeStart = {};
    }
}

// Where no printer exists the listing becomes a PDF file; with no window to
// say so, a box names it.
TEST_F(UnattendedListing, AListingSavedAsAPdfFileIsNamedInABox)
{
    writeSettings();
    folder.write("ECSFILE.TXT", claims);
    auto pdf = platform::SystemPrinter::pdfOnly(folder.file("Printouts"));
    printerInUse = pdf.get();
    EXPECT_FALSE(start({}));
    const QString said = "Printout saved as " + folder.file("Printouts") + "/";
    const QStringList boxes = prompter.messageTexts().filter(said);
    ASSERT_EQ(boxes.size(), 1) << prompter.messageTexts().join(" | ").toStdString();
    QFile file(boxes[0].mid(QString("Printout saved as ").size()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << boxes[0].toStdString();
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_EQ(launcher.starts.size(), 1u);
    window().close();
    app_.reset();
}

} // namespace
} // namespace startup_tests
