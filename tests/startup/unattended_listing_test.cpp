// The unattended send prints the listing of its batch with no window and no
// terminal in sight: when the listing cannot be written (a full disk under
// its copy of the batch or under the printout), the user is told in a box,
// with the cause, and the batch is left as it was.

#include "platform/printer.h"
#include "startup_fixture.h"
#include "support/small_disk.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/window/tapi_comm.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

namespace startup_tests {
namespace {

class UnattendedListing : public StartupFixture {
protected:
    const QByteArray claims = "CLAIM ONE\r\nCLAIM TWO\r\n";
};

TEST_F(UnattendedListing, AListingThatCannotBeWrittenIsShownInABoxAndKeepsTheBatch)
{
    const QString noRoom = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const struct {
        const char* name;
        bool printoutsOnTheDisk; // else the whole program folder is
        QString said;            // how the box begins
        QString cause;           // the part of it that says why
        QString nextStep;
    } cases[] = {
        {"the copy of the sent batch", false,
         "The listing of the sent claims was not printed: the copy " + folder.file("RptFile.TMP")
             + " could not be made (",
         noRoom, "print it with Tools, Re-print Today's Report, Claim."},
        {"the printout as a PDF file", true, "Printer Error\rPlease fix printer problem then try again.\r\rThe PDF file ",
         "could not be written whole (is the disk full?)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.messages.clear();
        launcher.starts.clear();
        QDir().mkpath(folder.file("Printouts"));
        testing_support::SmallDisk disk(256 * 1024, c.printoutsOnTheDisk ? folder.file("Printouts") : folder.path());
        SKIP_WITHOUT_SMALL_DISK(disk);
        writeSettings();
        folder.write("bin/browser", "#!/bin/sh\n");
        folder.write("ECSFILE.TXT", claims);
        auto pdf = platform::SystemPrinter::pdfOnly(folder.file("Printouts"));
        printerInUse = pdf.get();
        if (c.printoutsOnTheDisk) disk.fillLeaving(0);
        // The disk fills up once the batch is prepared, before its listing.
        beforeStart = [&](zeltwin::app::ZeltApplication& program) {
            QObject::connect(&program.window(), &zeltwin::TapiComm::panelTextChanged,
                             [&](const QString&, const QString& text) {
                                 if (text == QLatin1String("Configuring modem...")) disk.fillLeaving(0);
                             });
        };

        EXPECT_FALSE(start({})); // the unattended run goes on and ends
        EXPECT_TRUE(app().sendProcedure().lastBatch().found);
        const auto box = std::find_if(prompter.messages.begin(), prompter.messages.end(),
                                      [&](const auto& m) { return m.text.startsWith(c.said); });
        ASSERT_NE(box, prompter.messages.end()) << qPrintable(prompter.messageTexts().join(" | "));
        EXPECT_TRUE(box->text.contains(c.cause)) << qPrintable(box->text);
        EXPECT_TRUE(box->text.contains(c.nextStep)) << qPrintable(box->text);
        EXPECT_NE(box->icon, platform::Icon::None);
        // The batch is as the practice left it, and its backup for the reprint.
        EXPECT_EQ(folder.read("ECSFILE.TXT"), claims);
        EXPECT_EQ(folder.read("Backup/Claims.BAK"), claims);
        EXPECT_EQ(launcher.starts.size(), 1u) << "the batch still goes to the web site";

        window().close();
        app_.reset();
        printerInUse = nullptr;
        beforeStart = {};
    }
}

} // namespace
} // namespace startup_tests
